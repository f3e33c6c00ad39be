#!/usr/bin/env bash
# The whole test suite in the sanitized configuration (./build-sanitize), each fuzz target's
# short fixed run included. Any sanitizer report fails its test. Arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build-sanitized.sh"
cd "$root/build-sanitize"
ctest --output-on-failure -j2 "$@"
