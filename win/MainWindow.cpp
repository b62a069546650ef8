#include "MainWindow.h"

#include "About.h"
#include "AnimationClock.h"
#include "ErrorBox.h"
#include "FrameView.h"
#include "LoadDrawing.h"
#include "Pointer.h"
#include "ProgramDir.h"
#include "Settings.h"
#include "SharedValues.h"
#include "Text.h"

namespace plimsek {

TfrmGL* frmGL = nullptr;

namespace {

constexpr wchar_t ClassName[] = L"TfrmGL";

void RegisterWindowClass() {
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        // A device context of its own, which the rendering context is made on
        // and kept on for the window's life.
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = TfrmGL::WindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        // The program's own (Plimsek.rc), for the taskbar and the task switcher.
        windowClass.hIcon = LoadIconW(windowClass.hInstance, L"Plimsek");
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = ClassName;
        return RegisterClassExW(&windowClass);
    }();
    (void)registered;
}

bool ControlDown() {
    return GetKeyState(VK_CONTROL) < 0;
}

} // namespace

TfrmGL::TfrmGL() {
    RegisterWindowClass();
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Borderless, at its design size in the middle of the screen until
    // FormCreate places it.
    Window = CreateWindowExW(0, ClassName, L"Tandrel", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                             (screenWidth - DesignWidth) / 2, (screenHeight - DesignHeight) / 2,
                             DesignWidth, DesignHeight, nullptr, nullptr, GetModuleHandleW(nullptr),
                             this);
    if (Window == nullptr) {
        Destroyed = true; // nothing was taken, and nothing read may be written over
        return;
    }
    Built = true;

    // The timer runs from the window's creation: its ticks arrive in the
    // message loop of any error box FormCreate shows, as in every other.
    SetTimer(Window, Timer1, Interval, nullptr);
    RunHandler([this] { FormCreate(); });
}

TfrmGL::~TfrmGL() {
    FormDestroy();
    DestroyWindow(Window);
}

void TfrmGL::Show() {
    ShowWindow(Window, SW_SHOW);
    UpdateWindow(Window);
}

void TfrmGL::Close() {
    PostQuitMessage(0);
}

void TfrmGL::ApplyPixelFormat(HDC dc) {
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &descriptor), &descriptor);
}

void TfrmGL::FormCreate() {
    ProgramDir = ProgramDirOf(ModuleFileName());
    // A failed read or load is shown and creation goes on, so that a drawing
    // chosen later in the dialog still has a full-screen context to show on.
    const bool nameRead = RunHandler([] { DrawingFileName = Utf16Of(ReadDrawingFileName()); });
    HideApplicationPointer();
    if (nameRead) RunHandler([] { LoadDrawing(DrawingPath()); });
    MakeRenderingContext();
    PlaceFullScreen();
}

void TfrmGL::MakeRenderingContext() {
    // Without a context nothing is drawn; the program itself still runs.
    WinDC = GetDC(Window);
    ApplyPixelFormat(WinDC);
    GLContext = wglCreateContext(WinDC);
    if (GLContext != nullptr) wglMakeCurrent(WinDC, GLContext);
    // After a swap the back buffer holds anything, unless the format says it
    // swaps by copy, which these flags do not ask for: every frame is whole.
    Picture.KeepInWindow(false);
}

void TfrmGL::PlaceFullScreen() {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    RECT now = {};
    GetWindowRect(Window, &now);
    if (now.left == 0 && now.top == 0 && now.right == width && now.bottom == height) return;
    SetWindowPos(Window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmGL::FormResize() {
    PlaceFullScreen();
    if (GLContext == nullptr) return;
    RECT client = {};
    GetClientRect(Window, &client);
    SetFrameView(client.right - client.left, client.bottom - client.top);
    InvalidateRect(Window, nullptr, FALSE);
}

void TfrmGL::FormPaint() {
    // Before the context exists (a tick behind an error box of FormCreate) and
    // after it is gone there is nothing to draw on.
    if (GLContext == nullptr) return;
    Picture.Paint();
    SwapBuffers(WinDC);
}

void TfrmGL::FormKeyDown(WORD key) {
    if (key == VK_ESCAPE) {
        Close();
        return;
    }
    // Tab without Ctrl is keyboard navigation, which this window has none of.
    if (key == VK_TAB && !ControlDown()) return;
    ShowInformationDialog();
}

void TfrmGL::ShowInformationDialog() {
    if (FormA == nullptr) return; // made after this window, gone before it
    // The dialog's clicks are handlers too: a failure shows in the error box.
    FormA->HandlerGuard = [](const std::function<void()>& handler) { RunHandler(handler); };
    FormA->ShowPlimsekButton();
    HelpFileName = Utf16Of(ProgramDir + L"vudezuvuzev.rtf");
    FormA->SetTitle(L"Хранитель экрана <Quillory>");
    // The ordinary pointer over the dialog and over this window behind it,
    // for as long as the dialog is shown.
    const ArrowPointer pointer;
    FormA->ShowModal(Window);
}

void TfrmGL::FormClick() {}

void TfrmGL::FormDestroy() {
    if (Destroyed) return; // once, whichever way the program ends
    Destroyed = true;
    KillTimer(Window, Timer1);
    wglMakeCurrent(nullptr, nullptr);
    if (GLContext != nullptr) wglDeleteContext(GLContext);
    GLContext = nullptr;
    if (WinDC != nullptr) ReleaseDC(Window, WinDC);
    WinDC = nullptr;
    RestoreApplicationPointer();
    RunHandler([] { WriteDrawingFileName(WideOf(DrawingFileName)); });
}

void TfrmGL::SetTimerInterval(int milliseconds) {
    const auto interval = static_cast<UINT>(milliseconds);
    if (interval == Interval) return;
    Interval = interval;
    // Setting an existing timer again restarts its countdown with the new interval.
    SetTimer(Window, Timer1, Interval, nullptr);
}

LRESULT CALLBACK TfrmGL::WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TfrmGL*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        self->Window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TfrmGL*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self != nullptr ? self->Dispatch(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT TfrmGL::Dispatch(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_TIMER:
        if (w == Timer1) RunHandler([this] { Timer1Timer(*this); });
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(Window, &paint);
        RunHandler([this] { FormPaint(); });
        EndPaint(Window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        // The frame covers every pixel; without a context the black background shows.
        if (GLContext != nullptr) return 1;
        break;
    case WM_SIZE:
        if (Built && w != SIZE_MINIMIZED) RunHandler([this] { FormResize(); });
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: // Alt and F10 come this way
        RunHandler([this, w] { FormKeyDown(static_cast<WORD>(w)); });
        return 0;
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        return 0; // no menu to open, no Alt+F4 to close by
    case WM_LBUTTONUP:
        RunHandler([this] { FormClick(); });
        return 0;
    case WM_SETCURSOR:
        SetCursor(ApplicationPointer());
        return TRUE;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ENDSESSION:
        // The session ends the process once this returns, before the window
        // is destroyed; nobody is left to answer an error box.
        if (w) RunHandler([this] { FormDestroy(); }, [](const std::string&) {});
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Window, message, w, l);
}

} // namespace plimsek
