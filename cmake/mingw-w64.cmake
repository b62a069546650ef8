# Cross-build for Windows with Debian's MinGW-w64 (the POSIX threads flavour,
# which has std::thread): 64-bit, or 32-bit through mingw-w64-i686.cmake, which
# sets plimsek_mingw_arch and includes this file. The runtime is linked in
# statically so the .exe runs on its own, under wine or on Windows, without the
# MinGW DLLs. A release build leaves the symbols out: a third of the size.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake (scripts/build-windows)
if(NOT DEFINED plimsek_mingw_arch)
    set(plimsek_mingw_arch x86_64)
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${plimsek_mingw_arch})
set(CMAKE_CXX_COMPILER ${plimsek_mingw_arch}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${plimsek_mingw_arch}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${plimsek_mingw_arch}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
