#include "SaverWindow.h"

#include "ErrorBox.h"
#include "LoadDrawing.h"
#include "Pointer.h"
#include "Settings.h"
#include "SharedValues.h"
#include "Text.h"
#include "WindowTitles.h"

#include <windowsx.h>

#include <cstdlib>
#include <string>

namespace plimsek {

namespace {

constexpr wchar_t ClassName[] = L"PlimsekSaver";

// Nobody may be asked to answer a box while the screen is saved; a debugger
// or DebugView shows why the screen stays black.
void Report(const std::string& message) {
    OutputDebugStringW((L"Plimsek.scr: " + WideFromUtf8(message) + L"\n").c_str());
}

// The loader's messages do not say which file they are about.
void ReportLoad(const std::string& message) {
    Report(Utf8FromWide(WideOf(DrawingFileName)) + ": " + message);
}

RECT VirtualScreen() {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
            top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

} // namespace

SaverWindow::SaverWindow(HWND host) : Host(host) {
    AnimationSurface::RegisterWindowClass(ClassName, FormProcedure<SaverWindow>);
    const DWORD style = FullScreen() ? WS_POPUP : WS_CHILD;
    const DWORD extended = FullScreen() ? WS_EX_TOPMOST : 0;
    CreateWindowExW(extended, ClassName, WideOf(SaverWindowTitle).c_str(),
                    style | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0, Host, nullptr,
                    GetModuleHandleW(nullptr), this);
    if (Window == nullptr) return;
    RunHandler([this] { FormCreate(); }, Report);
    Timer1.Start(Window);
    if (!FullScreen()) SetTimer(Window, Timer2, HostCheckInterval, nullptr);
    ShowWindow(Window, SW_SHOW);
    if (FullScreen()) SetForegroundWindow(Window);
}

SaverWindow::~SaverWindow() {
    if (Window != nullptr) DestroyWindow(Window);
}

void SaverWindow::FormCreate() {
    const bool nameRead =
        RunHandler([] { DrawingFileName = Utf16Of(ReadDrawingFileName()); }, Report);
    if (FullScreen()) HideApplicationPointer();
    if (nameRead) RunHandler([] { LoadDrawing(DrawingPath()); }, ReportLoad);
    Surface.Create(Window);
    Place();
    FormResize();
}

void SaverWindow::Place() {
    RECT area = VirtualScreen();
    if (!FullScreen()) GetClientRect(Host, &area);
    RECT now = {};
    GetWindowRect(Window, &now);
    MapWindowPoints(HWND_DESKTOP, GetParent(Window), reinterpret_cast<POINT*>(&now), 2);
    if (EqualRect(&now, &area)) return;
    SetWindowPos(Window, nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT SaverWindow::AnimationArea() const {
    RECT client = {};
    GetClientRect(Window, &client);
    if (!FullScreen()) return client;
    // The primary monitor, whose top left corner is the origin of the screen.
    const RECT screen = VirtualScreen();
    return {-screen.left, -screen.top, -screen.left + GetSystemMetrics(SM_CXSCREEN),
            -screen.top + GetSystemMetrics(SM_CYSCREEN)};
}

void SaverWindow::FormResize() {
    if (!Surface.HasContext()) return;
    RECT client = {};
    GetClientRect(Window, &client);
    Surface.Fit(AnimationArea(), client.bottom);
    InvalidateRect(Window, nullptr, FALSE);
}

void SaverWindow::FormPaint() {
    Surface.Paint();
}

void SaverWindow::FormMouseMove(POINT where) {
    // A window that appears under the pointer is told of it, and a mouse on a
    // desk trembles: only a move beyond a few pixels is a hand on it.
    if (!PointerOrigin) {
        PointerOrigin = where;
        return;
    }
    if (std::abs(where.x - PointerOrigin->x) > MoveThreshold ||
        std::abs(where.y - PointerOrigin->y) > MoveThreshold)
        Close();
}

void SaverWindow::Timer2Timer() {
    // A host in another process may go without its children being told.
    if (!IsWindow(Host)) {
        Close();
        return;
    }
    Place();
}

void SaverWindow::Close() {
    DestroyWindow(Window);
}

void SaverWindow::FormDestroy() {
    if (Destroyed) return;
    Destroyed = true;
    Timer1.Stop();
    KillTimer(Window, Timer2);
    Surface.Destroy();
    if (FullScreen()) RestoreApplicationPointer();
}

void SaverWindow::ReportFailure(const std::string& message) {
    Report(message);
}

LRESULT SaverWindow::Dispatch(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_TIMER:
        if (w == Timer2) Timer2Timer();
        return 0;
    case WM_SIZE:
        FormResize();
        return 0;
    case WM_DISPLAYCHANGE:
        if (FullScreen()) {
            Place();
            FormResize();
        }
        return 0;
    case WM_DESTROY:
        FormDestroy();
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        Window = nullptr;
        return 0;
    default:
        break;
    }
    // The preview takes no input: the host's user is busy with the host.
    if (!FullScreen()) return DefWindowProcW(Window, message, w, l);
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        Close();
        return 0;
    case WM_MOUSEMOVE:
        FormMouseMove({GET_X_LPARAM(l), GET_Y_LPARAM(l)});
        return 0;
    case WM_ACTIVATEAPP:
        // Another program has come to the front: the user is back.
        if (!w) Close();
        return 0;
    case WM_SYSCOMMAND:
        // No second screen saver over this one.
        if ((w & 0xFFF0) == SC_SCREENSAVE) return 0;
        break;
    default:
        break;
    }
    return DefWindowProcW(Window, message, w, l);
}

} // namespace plimsek
