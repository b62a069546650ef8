// What the Windows tests do to the program from inside wine, where X11 tools
// cannot reach: wine keeps its own idea of a window's place and size, so a
// resize must come through Win32 to count.
//
//   winprobe resize WIDTH HEIGHT   moves the main window to (10, 10) at that size,
//                                  then prints where it is: "LEFT TOP WIDTH HEIGHT"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "resize") != 0) {
        std::fprintf(stderr, "usage: winprobe resize WIDTH HEIGHT\n");
        return 2;
    }
    const HWND window = FindWindowW(L"TfrmGL", L"Tandrel");
    if (window == nullptr) {
        std::fprintf(stderr, "winprobe: no main window\n");
        return 1;
    }
    // Handled by the window's own thread before the call returns, as a
    // user's resize would be.
    if (!SetWindowPos(window, nullptr, 10, 10, std::atoi(argv[2]), std::atoi(argv[3]),
                      SWP_NOZORDER | SWP_NOACTIVATE))
        return 1;
    RECT now = {};
    GetWindowRect(window, &now);
    std::printf("%ld %ld %ld %ld\n", now.left, now.top, now.right - now.left, now.bottom - now.top);
    return 0;
}
