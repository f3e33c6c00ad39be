#!/usr/bin/env bash
# What the build and the tests need.
VORGLIMBO_PACKAGES=(
    cmake g++ make pkg-config
    libglew-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri   # GL through Mesa, headless
    libgtest-dev                                                      # tests
    glslang-tools                                                     # GLSL validation in tests
    libpng-dev libjpeg-dev                                            # ffgl-render's pictures
    ffmpeg                                                            # ffgl-render's video, and its tests
)

# ... and the sanitized build and the fuzz targets: clang with its sanitizer and libFuzzer
# runtimes, llvm for readable report stacks.
VORGLIMBO_SANITIZER_PACKAGES=(clang libclang-rt-14-dev llvm)

# install_missing_packages [--no-install-recommends] PACKAGE...: installs, from Debian, those
# of the packages that are not installed yet (as root, or through sudo). Sourced by the
# other scripts.
install_missing_packages() {
    local options=()
    if [[ "${1:-}" == --no-install-recommends ]]; then
        options+=("$1")
        shift
    fi
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    ((${#missing[@]} == 0)) && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq &&
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
            install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
}
