# Cross-build for 32-bit Windows, as mingw-w64.cmake does for 64-bit.
#   cmake -S . -B build-windows/i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake (scripts/build-windows)
set(plimsek_mingw_arch i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# Doubles in SSE2 registers, as on x86-64, not in the x87 unit's 80 bits: the
# converter then rounds every coordinate as the other builds do and writes the
# same file. Every Windows since 8 requires SSE2.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
