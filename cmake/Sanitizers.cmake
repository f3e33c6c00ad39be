# Second build configuration: the same code under AddressSanitizer and
# UndefinedBehaviorSanitizer, and optionally with libFuzzer's coverage instrumentation
# (clang only) for the fuzz targets in tests/fuzz.
#
#   VORGLIMBO_SANITIZE=ON  every target, plug-in included, built with -fsanitize=address,undefined;
#                          any report ends the process with an error.
#   VORGLIMBO_FUZZ=ON      also instruments the code for coverage and builds the fuzz targets.
option(VORGLIMBO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VORGLIMBO_FUZZ "Build the libFuzzer targets (clang; implies VORGLIMBO_SANITIZE)" OFF)

if(VORGLIMBO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VORGLIMBO_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    set(VORGLIMBO_SANITIZE ON CACHE BOOL "" FORCE)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(VORGLIMBO_SANITIZE)
    # Line tables only: reports keep file and line. -O1 keeps the host's checks quick; the
    # test sources are built at -O0 (tests/CMakeLists.txt), which halves their build time.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
                        -O1 -gline-tables-only)
    add_link_options(-fsanitize=address,undefined)
    # The plug-in leaves the sanitizer runtime to the executable that loads it, so its
    # __asan_/__ubsan_ references are undefined at link time on purpose.
    set(VORGLIMBO_PLUGIN_ALLOWS_UNDEFINED ON)
endif()
