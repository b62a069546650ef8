#pragma once

#include <EGL/egl.h>

#include <string>
#include <vector>

namespace plimsek {

// An OpenGL context drawing into memory through Mesa's surfaceless EGL
// platform: no display, no window system, so pictures can be made over ssh
// and in CI. It renders with the same rasteriser as the window does under a
// software-rendered desktop. Current from construction to destruction.
class OffscreenFrame {
public:
    OffscreenFrame(int width, int height);
    ~OffscreenFrame();
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;

    // Empty when the context is ready; otherwise why it is not.
    const std::string& Failure() const { return Error; }

    // The frame as RGBA rows, top row first, as a picture file wants them.
    std::vector<unsigned char> ReadRgba() const;

private:
    int Width;
    int Height;
    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLSurface Surface = EGL_NO_SURFACE;
    EGLContext Context = EGL_NO_CONTEXT;
    std::string Error;
};

} // namespace plimsek
