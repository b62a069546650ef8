// What the Windows tests look at and do from inside wine, where X11 tools
// cannot reach: wine keeps its own idea of a window's place and size, and of
// what a control shows.
//
//   winprobe resize WIDTH HEIGHT   moves the main window to (10, 10) at that size,
//                                  then prints where it is: "LEFT TOP WIDTH HEIGHT"
//   winprobe monitor display|dpi   moves the main window to (10, 10), keeping its
//                                  size, then tells it the screen changed, as
//                                  Windows does after a new mode (display) or
//                                  density (dpi), and prints where it is then
//   winprobe awareness CLASS       the DPI awareness of the window of that class:
//                                  "unaware", "system", "permonitor" or "permonitorv2"
//   winprobe dialog CAPTION        the visible top-level window of that caption:
//                                  "owner HWND" (0 for none), "focus ID" (0
//                                  while none of its controls has the keyboard
//                                  focus), then for each control
//                                  "ID CLASS ENABLED TEXT", UTF-8
//   winprobe savers                the screen savers the Screen Saver settings
//                                  list: each *.scr in the system folder as
//                                  "FILE NAME", NAME its string 1 as they show it
//   winprobe shortcut LINK         the program a shortcut (.lnk) starts
//   winprobe run COMMAND_LINE      runs that command line as it stands (an NSIS
//                                  uninstaller's "_?=FOLDER" may not be quoted)
//                                  and ends with its exit status
//   winprobe process CAPTION       "PID PARENT" of the process of the visible
//                                  top-level window of that caption, PARENT the
//                                  process that started it
//   winprobe hold FILE             opens FILE sharing nothing, as another program
//                                  may, prints "held" and keeps it until ended
//   winprobe version FILE          a program's version resource: "fixed A.B.C.D"
//                                  (the file version of its fixed part), then
//                                  "NAME VALUE" for each text of its first
//                                  language, as Explorer's Details show them
//   winprobe programs              each running Plimsek.exe, by its main
//                                  window's class: its process id, a line each

#include "MainWindowClass.h"
#include "Text.h"

#include <windows.h>

#include <shlobj.h>
#include <tlhelp32.h>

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

int Monitor(const std::wstring& change) {
    const HWND window = FindWindowW(plimsek::MainWindowClass, L"Tandrel");
    if (window == nullptr) {
        std::fprintf(stderr, "winprobe: no main window\n");
        return 1;
    }
    // A move alone is no resize: the window stays there.
    if (!SetWindowPos(window, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
        return 1;
    RECT now = {};
    GetWindowRect(window, &now);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (change == L"display") {
        SendMessageW(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(width, height));
    } else {
        // The rectangle Windows suggests: the window's own, scaled.
        RECT suggested{now.left, now.top, now.left + (now.right - now.left) * 5 / 4,
                       now.top + (now.bottom - now.top) * 5 / 4};
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(120, 120),
                     reinterpret_cast<LPARAM>(&suggested));
    }
    GetWindowRect(window, &now);
    std::printf("%ld %ld %ld %ld\n", now.left, now.top, now.right - now.left, now.bottom - now.top);
    return 0;
}

int Awareness(const std::wstring& windowClass) {
    const HWND window = FindWindowW(windowClass.c_str(), nullptr);
    if (window == nullptr) return 1;
    const DPI_AWARENESS_CONTEXT context = GetWindowDpiAwarenessContext(window);
    if (AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        std::printf("permonitorv2\n");
    else if (AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE))
        std::printf("permonitor\n");
    else if (AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_SYSTEM_AWARE))
        std::printf("system\n");
    else
        std::printf("unaware\n");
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

int Run(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "winprobe: cannot run it: error %lu\n", GetLastError());
        return 255;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 255;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

int Process(const std::wstring& caption) {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, nullptr, caption.c_str())) != nullptr)
        if (IsWindowVisible(window)) break;
    if (window == nullptr) return 1;
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    const HANDLE processes = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE) return 1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(processes, &entry); more;
         more = Process32NextW(processes, &entry))
        if (entry.th32ProcessID == id) parent = entry.th32ParentProcessID;
    CloseHandle(processes);
    std::printf("%lu %lu\n", id, parent);
    return 0;
}

int Hold(const std::wstring& file) {
    const HANDLE held =
        CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "winprobe: cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}

int Version(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) {
        std::fprintf(stderr, "winprobe: no version resource: error %lu\n", GetLastError());
        return 1;
    }
    std::string block(size, '\0');
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return 1;
    void* found = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", &found, &length) &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(found);
        std::printf("fixed %d.%d.%d.%d\n", HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                    LOWORD(fixed->dwFileVersionLS));
    }
    struct Translation {
        WORD language;
        WORD codePage;
    };
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &found, &length) ||
        length < sizeof(Translation))
        return 1;
    const auto* first = static_cast<const Translation*>(found);
    wchar_t table[32] = {};
    swprintf(table, 32, L"%04x%04x", first->language, first->codePage);
    for (const wchar_t* name :
         {L"ProductName", L"CompanyName", L"FileDescription", L"FileVersion", L"ProductVersion",
          L"LegalCopyright", L"OriginalFilename", L"InternalName"}) {
        const std::wstring query = L"\\StringFileInfo\\" + std::wstring(table) + L"\\" + name;
        if (VerQueryValueW(block.data(), query.c_str(), &found, &length) && length > 0)
            std::printf("%s %s\n", Utf8FromWide(name).c_str(),
                        Utf8FromWide(static_cast<const wchar_t*>(found)).c_str());
    }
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
    if (argc == 3 && command == L"monitor") return Monitor(argv[2]);
    if (argc == 3 && command == L"awareness") return Awareness(argv[2]);
    if (argc == 3 && command == L"dialog") return Dialog(argv[2]);
    if (argc == 2 && command == L"savers") return Savers();
    if (argc == 3 && command == L"shortcut") return Shortcut(argv[2]);
    if (argc == 3 && command == L"run") return Run(argv[2]);
    if (argc == 3 && command == L"process") return Process(argv[2]);
    if (argc == 3 && command == L"hold") return Hold(argv[2]);
    if (argc == 3 && command == L"version") return Version(argv[2]);
    if (argc == 2 && command == L"programs") return Programs();
    std::fprintf(stderr, "usage: winprobe resize WIDTH HEIGHT | monitor display|dpi | "
                         "awareness CLASS | dialog CAPTION | savers | "
                         "shortcut LINK | run COMMAND_LINE | process CAPTION | hold FILE | "
                         "version FILE | programs\n");
    return 2;
}
