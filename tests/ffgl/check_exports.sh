#!/usr/bin/env bash
# The plug-in exports plugMain and SetLogCallback and nothing else, and needs nothing from
# outside but the C and C++ runtimes, GL and GLEW. A sanitized build ("sanitized" as the
# second argument) also leaves the sanitizer runtime to the executable that loads it.
set -euo pipefail
plugin="$1"
build="${2:-plain}"

exported=$(nm -D --defined-only "$plugin" | awk '{print $3}' | sort | tr '\n' ' ')
if [[ "$exported" != "SetLogCallback plugMain " ]]; then
    echo "exported symbols: $exported(expected: SetLogCallback plugMain)"
    exit 1
fi

# Runtime symbols carry a version (GLIBC_, GLIBCXX_, CXXABI_, GCC_); GL entry points start
# with gl, GLEW's with __glew or glew; the rest are weak hooks of the C runtime.
foreign=$(nm -D --undefined-only "$plugin" | awk '{print $NF}' |
    grep -vE '@(GLIBC|GLIBCXX|CXXABI|GCC)_' |
    grep -vE '^(__glew[A-Z]|glew[A-Z]|gl[A-Z])' |
    grep -vE '^(_ITM_deregisterTMCloneTable|_ITM_registerTMCloneTable|__gmon_start__)$' || true)
if [[ "$build" == sanitized ]]; then
    foreign=$(grep -vE '^(__asan_|__ubsan_|__sanitizer_|__sancov_|__lsan_)' <<<"$foreign" || true)
fi
if [[ -n "$foreign" ]]; then
    echo "undefined symbols beyond the runtimes, GL and GLEW:"
    echo "$foreign"
    exit 1
fi
