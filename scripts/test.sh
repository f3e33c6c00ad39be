#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Every source follows .clang-format; a file that does not fails here, before the long runs.
bash "$root/scripts/format.sh" --check
source "$root/scripts/setup.sh"
# The Windows plug-in, cross-built and checked under Wine against the Linux build's frames.
bash "$root/scripts/windows-checks.sh"
(cd "$root/build" && ctest --output-on-failure -j2 "$@")
# Everything again under AddressSanitizer and UndefinedBehaviorSanitizer, with short fuzz runs.
bash "$root/scripts/sanitized-checks.sh"
