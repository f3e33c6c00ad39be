#!/usr/bin/env bash
# The Debian packages the project needs, in groups, and the one installer that every
# script uses for them.
#   bash scripts/packages.sh GROUP...     installs what is missing of those groups
#   source scripts/packages.sh            defines the lists and the two functions below
# Groups:
#   build           the build and the tests (scripts/setup.sh)
#   sanitizer       the sanitized build and the fuzz targets (scripts/build-sanitized.sh)
#   format          clang-format (scripts/format.sh)
#   windows-build   the MinGW cross-build (scripts/build-windows.sh)
#   windows-checks  the Windows programs under Wine (scripts/windows-checks.sh)
#   package         the Windows release zip (scripts/package-windows.sh)
#   street-clip     Debian's street clip with people walking (scripts/street-demo.sh)

# What the build and the tests need.
VORGLIMBO_PACKAGES=(
    cmake g++ make pkg-config
    libglew-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri   # GL through Mesa, headless
    libgtest-dev                                                      # tests
    glslang-tools                                                     # GLSL validation in tests
    libpng-dev libjpeg-dev                                            # ffgl-render's pictures
    ffmpeg                                                            # ffgl-render's video, and its tests
    libglfw3-dev libimgui-dev xvfb xdotool                            # ffgl-render play's window, and its test
)

# ... and the sanitized build and the fuzz targets: clang with its sanitizer and libFuzzer
# runtimes, llvm for readable report stacks.
VORGLIMBO_SANITIZER_PACKAGES=(clang libclang-rt-14-dev llvm)

VORGLIMBO_FORMAT_PACKAGES=(clang-format)

# The cross compiler; dpkg-dev and xz-utils unpack Debian's source packages of GLEW, libpng,
# zlib and libjpeg-turbo, which the cross-build compiles for Windows.
VORGLIMBO_WINDOWS_BUILD_PACKAGES=(g++-mingw-w64-x86-64-posix cmake make dpkg-dev xz-utils)

# Wine on a virtual X server with Mesa, and the Linux side's frame comparison.
VORGLIMBO_WINDOWS_CHECK_PACKAGES=(wine wine64 xvfb libgl1 libgl1-mesa-dri zip unzip g++ libpng-dev)

VORGLIMBO_PACKAGE_PACKAGES=(zip)

# A real clip for the "Background" mask source: a static camera on a street with people
# walking (examples/data/vtest.avi of the OpenCV documentation).
VORGLIMBO_STREET_CLIP_PACKAGES=(opencv-doc)

# install_missing_packages [--no-install-recommends] PACKAGE...: installs, from Debian, those
# of the packages that are not installed yet (as root, or through sudo), refreshing the
# package lists first.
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

# install_package_groups GROUP...: installs what is missing of the named groups.
install_package_groups() {
    local group
    for group in "$@"; do
        case "$group" in
            build) install_missing_packages "${VORGLIMBO_PACKAGES[@]}" ;;
            sanitizer) install_missing_packages "${VORGLIMBO_SANITIZER_PACKAGES[@]}" ;;
            format) install_missing_packages "${VORGLIMBO_FORMAT_PACKAGES[@]}" ;;
            windows-build)
                install_missing_packages --no-install-recommends "${VORGLIMBO_WINDOWS_BUILD_PACKAGES[@]}" ;;
            windows-checks)
                install_missing_packages --no-install-recommends "${VORGLIMBO_WINDOWS_CHECK_PACKAGES[@]}" ;;
            package) install_missing_packages "${VORGLIMBO_PACKAGE_PACKAGES[@]}" ;;
            street-clip) install_missing_packages --no-install-recommends "${VORGLIMBO_STREET_CLIP_PACKAGES[@]}" ;;
            *)
                echo "unknown package group: $group (build, sanitizer, format, windows-build," \
                    "windows-checks, package, street-clip)" >&2
                return 2
                ;;
        esac || return
    done
}

# Run rather than sourced: install the groups named on the command line.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -euo pipefail
    if (($# == 0)); then
        echo "usage: scripts/packages.sh GROUP... (build, sanitizer, format, windows-build, windows-checks, package, street-clip)" >&2
        exit 2
    fi
    install_package_groups "$@"
fi
