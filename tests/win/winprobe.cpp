// What the Windows tests look at and do from inside wine, where X11 tools
// cannot reach: wine keeps its own idea of a window's place and size, and of
// what a control shows.
//
//   winprobe resize WIDTH HEIGHT   moves the main window to (10, 10) at that size,
//                                  then prints where it is: "LEFT TOP WIDTH HEIGHT"
//   winprobe dialog CAPTION        the visible top-level window of that caption:
//                                  "owner HWND" (0 for none), "focus ID" (0
//                                  while none of its controls has the keyboard
//                                  focus), then for each control
//                                  "ID CLASS ENABLED TEXT", UTF-8
//   winprobe savers                the screen savers the Screen Saver settings
//                                  list: each *.scr in the system folder as
//                                  "FILE NAME", NAME its string 1 as they show it
//   winprobe shortcut LINK         the program a shortcut (.lnk) starts
//   winprobe programs              each running Plimsek.exe, by its main
//                                  window's class: its process id, a line each

#include "MainWindowClass.h"
#include "Text.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using plimsek::Utf8FromWide;

// Asked of the control itself: GetWindowTextW on another process's window
// gives only its caption, never what an edit box holds.
std::wstring TextOf(HWND window) {
    std::wstring text(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0) + 1, L'\0');
    text.resize(
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    return text;
}

int Resize(int width, int height) {
    const HWND window = FindWindowW(plimsek::MainWindowClass, L"Tandrel");
    if (window == nullptr) {
        std::fprintf(stderr, "winprobe: no main window\n");
        return 1;
    }
    // Handled by the window's own thread before the call returns, as a
    // user's resize would be.
    if (!SetWindowPos(window, nullptr, 10, 10, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
        return 1;
    RECT now = {};
    GetWindowRect(window, &now);
    std::printf("%ld %ld %ld %ld\n", now.left, now.top, now.right - now.left, now.bottom - now.top);
    return 0;
}

int Dialog(const std::wstring& caption) {
    HWND dialog = nullptr;
    while ((dialog = FindWindowExW(nullptr, dialog, nullptr, caption.c_str())) != nullptr)
        if (IsWindowVisible(dialog)) break;
    if (dialog == nullptr) return 1;
    std::printf("owner %llu\n", static_cast<unsigned long long>(
                                    reinterpret_cast<std::uintptr_t>(GetWindow(dialog, GW_OWNER))));
    // Keys reach the dialog once the window system has given one of its controls the focus.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &thread);
    const bool focused = thread.hwndFocus != nullptr && IsChild(dialog, thread.hwndFocus);
    std::printf("focus %d\n", focused ? GetDlgCtrlID(thread.hwndFocus) : 0);
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        wchar_t kind[64] = {};
        GetClassNameW(control, kind, 64);
        std::printf("%d %s %d %s\n", GetDlgCtrlID(control), Utf8FromWide(kind).c_str(),
                    IsWindowEnabled(control) ? 1 : 0, Utf8FromWide(TextOf(control)).c_str());
    }
    return 0;
}

int Savers() {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring folder = std::wstring(system) + L"\\";
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"*.scr").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        // As the settings read a saver's name: from its resources, never running it.
        const HMODULE saver =
            LoadLibraryExW((folder + found.cFileName).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        wchar_t name[256] = {};
        if (saver != nullptr) {
            LoadStringW(saver, 1, name, 256);
            FreeLibrary(saver);
        }
        std::printf("%s %s\n", Utf8FromWide(found.cFileName).c_str(), Utf8FromWide(name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return 0;
}

int Shortcut(const std::wstring& link) {
    CoInitialize(nullptr);
    IShellLinkW* shortcut = nullptr;
    IPersistFile* file = nullptr;
    wchar_t target[MAX_PATH] = {};
    const bool read =
        SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shortcut))) &&
        SUCCEEDED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
        SUCCEEDED(shortcut->GetPath(target, MAX_PATH, nullptr, 0));
    if (file != nullptr) file->Release();
    if (shortcut != nullptr) shortcut->Release();
    CoUninitialize();
    if (!read) return 1;
    std::printf("%s\n", Utf8FromWide(target).c_str());
    return 0;
}

int Programs() {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, plimsek::MainWindowClass, nullptr)) !=
           nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        std::printf("%lu\n", process);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (argc == 4 && command == L"resize") return Resize(_wtoi(argv[2]), _wtoi(argv[3]));
    if (argc == 3 && command == L"dialog") return Dialog(argv[2]);
    if (argc == 2 && command == L"savers") return Savers();
    if (argc == 3 && command == L"shortcut") return Shortcut(argv[2]);
    if (argc == 2 && command == L"programs") return Programs();
    std::fprintf(stderr, "usage: winprobe resize WIDTH HEIGHT | dialog CAPTION | savers | "
                         "shortcut LINK | programs\n");
    return 2;
}
