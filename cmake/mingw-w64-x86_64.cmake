# Cross-compiles for 64-bit Windows with Debian's MinGW-w64, the -posix thread variant
# (its libstdc++ has std::thread and std::mutex, on top of winpthread).
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DVORGLIMBO_WINDOWS_DEPS=/path/to/prefix
#
# VORGLIMBO_WINDOWS_DEPS is a prefix (include/, lib/) holding the Windows builds of GLEW
# (static, with a GLEW config package), libpng, zlib and libjpeg; scripts/build-windows.sh
# makes it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORGLIMBO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORGLIMBO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORGLIMBO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VORGLIMBO_MINGW_TRIPLE}-windres)

# try_compile projects read this file again without the cache: pass the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORGLIMBO_WINDOWS_DEPS)

# Libraries, headers and packages come only from the cross sysroot and the prefix, never
# from the build machine's /usr; programs (cmake -P, glslang) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${VORGLIMBO_MINGW_TRIPLE} ${VORGLIMBO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread go inside every binary: the user copies VorGlimbo.dll
# alone into a host's folder, where none of MinGW's runtime DLLs can be expected.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()
