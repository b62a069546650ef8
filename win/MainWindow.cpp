#include "MainWindow.h"

#include "About.h"
#include "ErrorBox.h"
#include "KeyRule.h"
#include "LoadDrawing.h"
#include "MainWindowClass.h"
#include "Pointer.h"
#include "ProgramDir.h"
#include "ProgramFolder.h"
#include "Settings.h"
#include "SharedValues.h"
#include "Text.h"
#include "WindowTitles.h"

namespace plimsek {

TfrmGL* frmGL = nullptr;

namespace {

bool ControlDown() {
    return GetKeyState(VK_CONTROL) < 0;
}

MainWindowKey KeyOf(WORD key) {
    switch (key) {
    case VK_ESCAPE:
        return MainWindowKey::Escape;
    case VK_TAB:
        return MainWindowKey::Tab;
    default:
        return MainWindowKey::Other;
    }
}

} // namespace

TfrmGL::TfrmGL() {
    AnimationSurface::RegisterWindowClass(MainWindowClass, FormProcedure<TfrmGL>);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Borderless, at its design size in the middle of the screen until
    // FormCreate places it.
    Window = CreateWindowExW(0, MainWindowClass, WideOf(MainWindowTitle).c_str(),
                             WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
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
    Timer1.Start(Window);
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

void TfrmGL::FormCreate() {
    ProgramDir = ProgramDirOf(ModuleFileName());
    // A failed read or load is shown and creation goes on, so that a drawing
    // chosen later in the dialog still has a full-screen context to show on.
    const bool nameRead = RunHandler([] { DrawingFileName = Utf16Of(ReadDrawingFileName()); });
    // The pointer stays for a read that failed: nothing is shown to hide it
    // for, and the user may need it to answer what comes next.
    if (nameRead) {
        HideApplicationPointer();
        RunHandler([] { LoadDrawing(DrawingPath()); });
    }
    Surface.Create(Window);
    PlaceFullScreen();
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
    if (!Surface.HasContext()) return;
    RECT client = {};
    GetClientRect(Window, &client);
    Surface.Fit(client, client.bottom);
    InvalidateRect(Window, nullptr, FALSE);
}

void TfrmGL::FormPaint() {
    // Draws nothing before the context exists (a tick behind an error box of
    // FormCreate) and after it is gone.
    Surface.Paint();
}

void TfrmGL::FormKeyDown(WORD key) {
    FollowKeyRule(
        KeyOf(key), ControlDown(), [this] { Close(); }, [this] { ShowInformationDialog(); });
}

void TfrmGL::ShowInformationDialog() {
    if (FormA == nullptr) return; // made after this window, gone before it
    // The dialog's clicks are handlers too: a failure shows in the error box.
    FormA->HandlerGuard = [](const std::function<void()>& handler) { RunHandler(handler); };
    FormA->ShowPlimsekButton();
    HelpFileName = Utf16Of(ProgramDir + WideOf(HelpDocumentName));
    FormA->SetTitle(WideOf(InformationTitle));
    FormA->ShowModal(Window);
}

void TfrmGL::FormClick() {}

void TfrmGL::FormDestroy() {
    if (Destroyed) return; // once, whichever way the program ends
    Destroyed = true;
    Timer1.Stop();
    Surface.Destroy();
    RestoreApplicationPointer();
    RunHandler([] { WriteDrawingFileName(WideOf(DrawingFileName)); });
}

void TfrmGL::ReportFailure(const std::string& message) {
    ShowErrorBox(message);
}

LRESULT TfrmGL::Dispatch(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_SIZE:
        if (Built && w != SIZE_MINIMIZED) RunHandler([this] { FormResize(); });
        return 0;
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
        // The screen took another size or density: the window follows it as
        // it follows a resize, full screen rather than where the system suggests.
        if (Built) RunHandler([this] { FormResize(); });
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
