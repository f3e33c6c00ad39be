#!/usr/bin/env bash
# Builds the second configuration into ./build-sanitize: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer on everything, and the fuzz targets. Installs what it needs.
#   scripts/build-sanitized.sh [TARGET...]     (default: everything)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/packages.sh"
install_package_groups build sanitizer
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORGLIMBO_FUZZ=ON >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$root/build-sanitize" -j"$(nproc)" "${targets[@]}"
