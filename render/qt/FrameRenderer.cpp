#include "FrameRenderer.h"

#include "KeptPicture.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtGui/qopenglcontext_platform.h>

#include <cstring>

#if QT_CONFIG(xcb_glx_plugin)
// After Qt's headers: Xlib's macros would break them.
#include <GL/glx.h>
#endif

namespace plimsek {

namespace {

#if QT_CONFIG(xcb_glx_plugin)
using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);
// The same for every GLX context of the process.
CopySubBuffer CopyToScreen = nullptr;

// A GLX window's back buffer copied to the screen stays as it was, so the
// picture can be kept there, and a frame costs no more than what it adds.
bool PresentsByCopy(QOpenGLContext* context) {
    if (context->nativeInterface<QNativeInterface::QGLXContext>() == nullptr) return false;
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr) return false;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions == nullptr || std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr)
        return false;
    CopyToScreen = reinterpret_cast<CopySubBuffer>(
        glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    return CopyToScreen != nullptr;
}

// Only what the frame changed goes to the screen: the copy is the display
// server's work, and a whole window of it at every tick costs many times
// what the tick drew.
void CopyFrameToScreen(const KeptPicture& picture) {
    const KeptPicture::PixelBox& box = picture.Changed();
    if (box.width <= 0 || box.height <= 0) return;
    CopyToScreen(glXGetCurrentDisplay(), glXGetCurrentDrawable(), box.left, box.bottom, box.width,
                 box.height);
}
#else
bool PresentsByCopy(QOpenGLContext*) {
    return false;
}
void CopyFrameToScreen(const KeptPicture&) {}
#endif

} // namespace

void KeepPictureOf(QOpenGLContext* context, KeptPicture& picture) {
    if (context == nullptr || QOpenGLContext::currentContext() != context) return;
    picture.KeepInWindow(PresentsByCopy(context));
}

void FormPaint(QOpenGLContext* context, QSurface* surface, KeptPicture& picture) {
    if (context == nullptr || !context->isValid() || surface == nullptr) return;
    // Made current on the surface for every frame, even when it already is:
    // Wayland's Qt sets up a decorated window's buffer only in makeCurrent, and
    // the decoration may have come after the context was first made current.
    if (!context->makeCurrent(surface)) return;
    // Wayland's Qt draws a decorated window into a frame buffer of its own and
    // leaves that one bound when the decoration goes (a window the shell makes
    // full screen): the frames would go nowhere. So there the window's buffer as
    // it is now is bound for each frame; elsewhere what is bound is left alone.
    static const bool onWayland =
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    QOpenGLFunctions* gl = context->functions();
    if (onWayland && gl->hasOpenGLFeature(QOpenGLFunctions::Framebuffers))
        gl->glBindFramebuffer(GL_FRAMEBUFFER, context->defaultFramebufferObject());

    if (!picture.Keeps()) {
        picture.Paint();
        context->swapBuffers(surface);
        return;
    }
    // A back buffer that is only ever copied to the screen is never told of
    // the window's new size (the driver looks again at a swap): one black
    // frame swapped has it take the size up, and the whole frame follows.
    if (picture.SizeChanged()) {
        glClear(GL_COLOR_BUFFER_BIT);
        context->swapBuffers(surface);
        if (!context->makeCurrent(surface)) return;
    }
    picture.Paint();
    CopyFrameToScreen(picture);
}

} // namespace plimsek
