#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing), then
# configures and builds into ./build. Sourced by demo.sh and test.sh.
set -euo pipefail

VORGLIMBO_PACKAGES=(
    cmake g++ make pkg-config
    libglew-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri   # GL through Mesa, headless
    libgtest-dev                                                      # tests
    glslang-tools                                                     # GLSL validation in tests
    libpng-dev libjpeg-dev                                            # ffgl-render's pictures
    ffmpeg                                                            # ffgl-render's video, and its tests
)

install_missing_packages() {
    local missing=()
    for package in "${VORGLIMBO_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    if ((${#missing[@]} == 0)); then
        return
    fi
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

build_project() {
    local root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build" -j"$(nproc)"
}

install_missing_packages
build_project
