// A stand-in for the preview window of Windows' Screen Saver settings, for the
// tests under wine: a window of its own, into which it starts the screen saver
// with the switch given (its "#" the window's number, as "/p #" or "/p:#"),
// and then answers what it sees, one line on stdin for each request, one line
// on stdout for each answer, which starts with the request's first word.
// "ready HWND" first.
//
//   saver_host SAVER SWITCH WIDTH HEIGHT
//
//   child          "child HWND LEFT TOP WIDTH HEIGHT CLASS": its child window,
//                  placed in its client area; "child none" without one
//   resize W H     the client area made W x H; "resize"
//   destroy        the window destroyed; "destroy ended STATUS" once the saver
//                  has ended, "destroy running" if it still runs 10 s later
//   saver          "saver running" or "saver ended STATUS"
//   exit           end, the saver left as it is

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

constexpr UINT Request = WM_APP;

HWND Host = nullptr;
PROCESS_INFORMATION Saver{};

void Tell(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string SaverState(DWORD waited) {
    if (WaitForSingleObject(Saver.hProcess, waited) != WAIT_OBJECT_0) return "running";
    DWORD status = 0;
    GetExitCodeProcess(Saver.hProcess, &status);
    return "ended " + std::to_string(status);
}

std::string Child() {
    const HWND child = Host != nullptr ? GetWindow(Host, GW_CHILD) : nullptr;
    if (child == nullptr) return "child none";
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, Host, reinterpret_cast<POINT*>(&r), 2);
    char kind[64] = {};
    GetClassNameA(child, kind, sizeof kind);
    return "child " + std::to_string(reinterpret_cast<std::uintptr_t>(child)) + " " +
           std::to_string(r.left) + " " + std::to_string(r.top) + " " +
           std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top) + " " + kind;
}

void Answer(const std::string& line) {
    int width = 0;
    int height = 0;
    if (line == "child") {
        Tell(Child());
    } else if (std::sscanf(line.c_str(), "resize %d %d", &width, &height) == 2) {
        SetWindowPos(Host, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        Tell("resize");
    } else if (line == "destroy") {
        DestroyWindow(Host);
        Host = nullptr;
        Tell("destroy " + SaverState(10000));
    } else if (line == "saver") {
        Tell("saver " + SaverState(0));
    } else if (line == "exit") {
        PostQuitMessage(0);

    } else {
        Tell("error unknown request " + line);
    }
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5) {
        std::fputs("usage: saver_host SAVER SWITCH WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW kind{};
    kind.lpfnWndProc = HostProc;
    kind.hInstance = instance;
    kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Grey, so that what the saver draws stands out from its host.
    kind.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    kind.lpszClassName = L"PlimsekPreviewHost";
    RegisterClassW(&kind);
    Host = CreateWindowExW(0, kind.lpszClassName, L"Preview host",
                           WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, _wtoi(argv[3]),
                           _wtoi(argv[4]), nullptr, nullptr, instance, nullptr);

    std::wstring switches = argv[2];
    const std::wstring number = std::to_wstring(reinterpret_cast<std::uintptr_t>(Host));
    for (std::size_t at; (at = switches.find(L'#')) != std::wstring::npos;)
        switches.replace(at, 1, number);
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" " + switches;
    STARTUPINFOW start{};
    start.cb = sizeof start;
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &start, &Saver)) {
        std::fprintf(stderr, "saver_host: cannot start the saver (%lu)\n", GetLastError());
        return 1;
    }

    const DWORD thread = GetCurrentThreadId();
    std::thread([thread] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            PostThreadMessageW(thread, Request, 0, reinterpret_cast<LPARAM>(new std::string(line)));
        }
        PostThreadMessageW(thread, Request, 0, reinterpret_cast<LPARAM>(new std::string("exit")));
    }).detach();
    Tell("ready " + std::to_string(reinterpret_cast<std::uintptr_t>(Host)));

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == nullptr && message.message == Request) {
            const auto* line = reinterpret_cast<std::string*>(message.lParam);
            Answer(*line);
            delete line;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
