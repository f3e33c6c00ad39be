#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing), then
# configures and builds into ./build. Sourced by demo.sh and test.sh.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

build_project() {
    local root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build" -j"$(nproc)"
}

install_package_groups build
build_project
