#include "AnimationSurface.h"

#include "FrameView.h"

namespace plimsek {

void AnimationSurface::ApplyPixelFormat(HDC dc) {
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &descriptor), &descriptor);
}

void AnimationSurface::RegisterWindowClass(const wchar_t* name, WNDPROC procedure) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (GetClassInfoExW(instance, name, &windowClass)) return;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    // For the taskbar, the task switcher and Explorer.
    windowClass.hIcon = LoadIconW(instance, L"Plimsek");
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

void AnimationSurface::Create(HWND window) {
    Window = window;
    WinDC = GetDC(Window);
    ApplyPixelFormat(WinDC);
    GLContext = wglCreateContext(WinDC);
    if (GLContext != nullptr) wglMakeCurrent(WinDC, GLContext);
    // After a swap the back buffer holds anything, unless the format says it
    // swaps by copy, which these flags do not ask for: every frame is whole.
    Picture.KeepInWindow(false);
}

void AnimationSurface::Destroy() {
    if (Window == nullptr) return;
    wglMakeCurrent(nullptr, nullptr);
    if (GLContext != nullptr) wglDeleteContext(GLContext);
    GLContext = nullptr;
    if (WinDC != nullptr) ReleaseDC(Window, WinDC);
    WinDC = nullptr;
    Window = nullptr;
}

void AnimationSurface::Fit(const RECT& area, int clientHeight) {
    if (GLContext == nullptr) return;
    // OpenGL counts rows from the bottom of the window.
    SetFrameView(area.left, clientHeight - area.bottom, area.right - area.left,
                 area.bottom - area.top);
}

void AnimationSurface::Paint() {
    if (GLContext == nullptr) return;
    Picture.Paint();
    SwapBuffers(WinDC);
}

} // namespace plimsek
