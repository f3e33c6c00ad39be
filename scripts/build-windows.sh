#!/usr/bin/env bash
# Cross-builds the plug-in for 64-bit Windows: build-win/VorGlimbo.dll, and beside it
# ffgl-render.exe, the headless host for running it under Wine.
#
# Installs what is missing (scripts/packages.sh windows-build: Debian's MinGW-w64 cross
# compiler and dpkg-dev), enables Debian's source packages, fetches GLEW, libpng, zlib and
# libjpeg-turbo as Debian's source packages and builds them for Windows as static libraries
# into build-win/deps (nothing of them is kept in the repository), then configures and
# builds through cmake/mingw-w64-x86_64.cmake.
#
#   bash scripts/build-windows.sh [BUILD_DIR]     (default build-win)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(mkdir -p "${1:-$root/build-win}" && cd "${1:-$root/build-win}" && pwd)"
deps="$build/deps"
prefix="$deps/prefix"
triple=x86_64-w64-mingw32
cc="$triple-gcc-posix"
ar="$triple-ar"
jobs=$(($(nproc) < 2 ? $(nproc) : 2))

as_root() {
    if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Other builds on the machine may hold the dpkg lock for a while: wait for it.
apt_get() {
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# Source packages come from the same Debian mirror as the binary ones: their deb-src
# entries go into a file of their own, leaving the machine's sources files as they are.
# The security archive is left out: a mirror of it need not carry sources (this one does
# not), and the main archive's version of a source package is all a static build needs.
enable_source_packages() {
    if apt-cache showsrc glew 2>/dev/null | grep -q '^Package: glew$'; then
        return
    fi
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f $file && $file != */vorglimbo-deb-src.sources ]] || continue
        # One stanza per blank-line separated paragraph.
        awk -v RS= -v ORS='\n\n' '/URIs:[^\n]*debian/ && !/debian-security/ {
            sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file"
    done | as_root tee /etc/apt/sources.list.d/vorglimbo-deb-src.sources >/dev/null
    # One-line style sources (older machines).
    if [[ -f /etc/apt/sources.list ]]; then
        sed -n '/debian-security/d; s/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list |
            as_root tee /etc/apt/sources.list.d/vorglimbo-deb-src.list >/dev/null
    fi
    echo "Enabled Debian source packages"
    apt_get update -qq
}

# Unpacks Debian's source package (with Debian's patches) under deps/src once; prints
# the unpacked folder.
fetch_source() {
    local package="$1" folder
    mkdir -p "$deps/src/$package"
    folder="$(find "$deps/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
    if [[ -z $folder ]]; then
        (cd "$deps/src/$package" &&
            apt-get -o APT::Sandbox::User=root source -qq "$package" >/dev/null 2>&1) ||
            { echo "apt-get source $package failed" >&2; exit 1; }
        folder="$(find "$deps/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
    fi
    echo "$folder"
}

# Compiles C files (relative to a source folder) into lib/<archive>.
# static_library ARCHIVE SOURCE_DIR "CFLAGS" FILE...
static_library() {
    local archive="$1" source="$2" cflags="$3"
    shift 3
    local objects="$deps/obj/${archive%.a}"
    rm -rf "$objects"
    mkdir -p "$objects" "$prefix/lib"
    # shellcheck disable=SC2016 # expanded by the inner shell, once per file
    (cd "$source" && printf '%s\n' "$@" | CC="$cc" CFLAGS="-O2 $cflags" OBJECTS="$objects" xargs -P "$jobs" -I{} \
        sh -c '$CC $CFLAGS -c "$1" -o "$OBJECTS/$(basename "$1" .c).o"' compile {})
    rm -f "$prefix/lib/$archive"
    "$ar" rcs "$prefix/lib/$archive" "$objects"/*.o
}

build_glew() {
    local source
    source="$(fetch_source glew)"
    [[ -f $source/src/glew.c ]] || { echo "no src/glew.c in $source" >&2; exit 1; }
    echo "GLEW for Windows from $(basename "$source")"
    mkdir -p "$prefix/include/GL" "$prefix/lib/cmake/GLEW"
    cp "$source/include/GL/glew.h" "$source/include/GL/wglew.h" "$prefix/include/GL/"
    static_library libglew32s.a "$source" "-DGLEW_STATIC -DGLEW_NO_GLU -I$source/include" src/glew.c
    # A config package, so that find_package(GLEW) hands out GLEW::GLEW with GLEW_STATIC
    # defined for everyone who includes glew.h.
    cat >"$prefix/lib/cmake/GLEW/GLEWConfig.cmake" <<'EOF'
# GLEW built for Windows from Debian's source package, as a static library.
get_filename_component(_glew_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET GLEW::GLEW)
    add_library(GLEW::GLEW STATIC IMPORTED)
    set_target_properties(GLEW::GLEW PROPERTIES
        IMPORTED_LOCATION "${_glew_prefix}/lib/libglew32s.a"
        INTERFACE_INCLUDE_DIRECTORIES "${_glew_prefix}/include"
        INTERFACE_COMPILE_DEFINITIONS GLEW_STATIC
        INTERFACE_LINK_LIBRARIES opengl32)
endif()
set(GLEW_FOUND TRUE)
EOF
}

build_zlib() {
    local source
    source="$(fetch_source zlib)"
    echo "zlib for Windows from $(basename "$source")"
    cp "$source/zlib.h" "$source/zconf.h" "$prefix/include/"
    static_library libz.a "$source" "" \
        adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c \
        infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c
}

build_libpng() {
    local source
    source="$(fetch_source libpng1.6)"
    echo "libpng for Windows from $(basename "$source")"
    cp "$source/scripts/pnglibconf.h.prebuilt" "$source/pnglibconf.h"
    cp "$source/png.h" "$source/pngconf.h" "$source/pnglibconf.h" "$prefix/include/"
    static_library libpng16.a "$source" "-I$prefix/include" \
        png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c \
        pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c
}

# libjpeg-turbo through its own CMake build and the same toolchain; without its SIMD code,
# which would need nasm.
build_libjpeg() {
    local source
    source="$(fetch_source libjpeg-turbo)"
    echo "libjpeg for Windows from $(basename "$source")"
    cmake -S "$source" -B "$deps/obj/libjpeg-turbo" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
        -DWITH_JAVA=OFF >/dev/null
    cmake --build "$deps/obj/libjpeg-turbo" -j"$jobs" --target jpeg-static >/dev/null
    cp "$source/jpeglib.h" "$source/jmorecfg.h" "$source/jerror.h" "$deps/obj/libjpeg-turbo/jconfig.h" \
        "$prefix/include/"
    cp "$deps/obj/libjpeg-turbo/libjpeg.a" "$prefix/lib/"
}

source "$root/scripts/packages.sh"
install_package_groups windows-build
enable_source_packages

# The libraries are built once per build folder; delete deps/ to build them again.
if [[ ! -f $deps/built ]]; then
    mkdir -p "$prefix/include"
    build_glew
    build_zlib
    build_libpng
    build_libjpeg
    touch "$deps/built"
fi

cmake -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DVORGLIMBO_WINDOWS_DEPS="$prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF >/dev/null
targets=(VorGlimbo)
if [[ -f $root/host/CMakeLists.txt ]]; then
    targets+=(ffgl-render)
fi
cmake --build "$build" -j"$jobs" --target "${targets[@]}"
echo "Built $build/VorGlimbo.dll"
