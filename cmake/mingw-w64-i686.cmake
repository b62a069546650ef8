# Cross-build for 32-bit Windows, as mingw-w64.cmake does for 64-bit.
#   cmake -S . -B build-windows/i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake (scripts/build-windows)
set(plimsek_mingw_arch i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
