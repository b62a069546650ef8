/*
 * Sets up an OpenGL context on an in-memory surface and copies the finished frame out as pixels.
 * The constructor goes through display, API, configuration, surface and context in that order,
 * each needing the one before, and stops at the first failure with the reason in Error. It does
 * not throw, so a caller has to look at Failure() before drawing or calling ReadRgba. The
 * destructor copes with a setup that stopped at any step.
 */
#include "OffscreenFrame.h"

#include <EGL/eglext.h>
#include <GL/gl.h>

namespace plimsek {

OffscreenFrame::OffscreenFrame(int width, int height) : Width(width), Height(height) {
    // This is an EGL extension function, so its address is asked for at run time.
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        Error = "EGL has no platform displays";
        return;
    }
    Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (Display == EGL_NO_DISPLAY || !eglInitialize(Display, nullptr, nullptr)) {
        // Marks the display as unusable, so that the destructor returns at once instead of working
        // on one that was not initialised.
        Display = EGL_NO_DISPLAY;
        Error = "no offscreen OpenGL (Mesa's surfaceless EGL platform)";
        return;
    }
    // Immediate-mode line strips need desktop OpenGL, not OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        Error = "EGL offers no desktop OpenGL";
        return;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // The call can succeed and still match nothing, hence the test of the count as well.
    if (!eglChooseConfig(Display, configAttributes, &config, 1, &configs) || configs < 1) {
        Error = "no offscreen OpenGL configuration with 8-bit colour";
        return;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    Surface = eglCreatePbufferSurface(Display, config, surfaceAttributes);
    if (Surface == EGL_NO_SURFACE) {
        Error = "cannot make an offscreen frame of that size";
        return;
    }
    // Makes a context for the API bound above, so eglBindAPI has to come first.
    Context = eglCreateContext(Display, config, EGL_NO_CONTEXT, nullptr);
    if (Context == EGL_NO_CONTEXT || !eglMakeCurrent(Display, Surface, Surface, Context))
        Error = "cannot make an offscreen OpenGL context";
}

OffscreenFrame::~OffscreenFrame() {
    if (Display == EGL_NO_DISPLAY) return;
    // Lets go of the context and surface first: EGL puts off destroying them while they are
    // current.
    eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (Context != EGL_NO_CONTEXT) eglDestroyContext(Display, Context);
    if (Surface != EGL_NO_SURFACE) eglDestroySurface(Display, Surface);
    eglTerminate(Display);
}

std::vector<unsigned char> OffscreenFrame::ReadRgba() const {
    // Widened before multiplying, so the buffer size is not worked out in int. A 1024 by 768 frame
    // has rows of 4,096 bytes and 3,145,728 bytes in all.
    const std::size_t row = static_cast<std::size_t>(Width) * 4;
    std::vector<unsigned char> topDown(row * Height);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL counts rows from the bottom; reading them one by one into place
    // spares a second copy of a large frame.
    for (int y = 0; y < Height; ++y)
        glReadPixels(0, Height - 1 - y, Width, 1, GL_RGBA, GL_UNSIGNED_BYTE, &topDown[row * y]);
    return topDown;
}

} // namespace plimsek
