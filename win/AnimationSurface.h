#pragma once

#include "KeptPicture.h"

#include <windows.h>

namespace plimsek {

// The animation's frames on one window through WGL: the window's device
// context and the OpenGL rendering context made on it, current from Create to
// Destroy, and the frame fitted to a rectangle of the window. The main window
// and the screen saver's window both draw through it.
class AnimationSurface {
public:
    AnimationSurface() = default;
    ~AnimationSurface() { Destroy(); }
    AnimationSurface(const AnimationSurface&) = delete;
    AnimationSurface& operator=(const AnimationSurface&) = delete;

    // Draw-to-window, OpenGL and double-buffered, nothing else asked for.
    static void ApplyPixelFormat(HDC dc);

    // The class of a window the animation is drawn on, registered once: a
    // device context of its own for the rendering context to be made and kept
    // on, a black background, and the program's icon (resource "Plimsek").
    static void RegisterWindowClass(const wchar_t* name, WNDPROC procedure);

    // On a window of such a class. What the pixel format and the context calls give is not looked
    // at: without a context nothing is drawn, and the window itself still runs.
    void Create(HWND window);
    void Destroy();
    bool HasContext() const { return GLContext != nullptr; }

    // The frame fills `area`, in the client coordinates of a client area
    // `clientHeight` pixels high; the rest of the window stays black.
    void Fit(const RECT& area, int clientHeight);
    // One frame of the animation as it stands, presented at once.
    void Paint();

private:
    HWND Window = nullptr;
    HDC WinDC = nullptr;
    HGLRC GLContext = nullptr;
    KeptPicture Picture; // what Paint draws the frame with
};

} // namespace plimsek
