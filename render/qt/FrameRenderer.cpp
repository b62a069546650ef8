#include "FrameRenderer.h"

#include "KeptPicture.h"

#include <QOpenGLContext>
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

void CopyFrameToScreen() {
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);
    CopyToScreen(glXGetCurrentDisplay(), glXGetCurrentDrawable(), 0, 0, view[0] + view[2],
                 view[1] + view[3]);
}
#else
bool PresentsByCopy(QOpenGLContext*) {
    return false;
}
void CopyFrameToScreen() {}
#endif

} // namespace

void KeepPictureOf(QOpenGLContext* context, KeptPicture& picture) {
    if (context == nullptr || QOpenGLContext::currentContext() != context) return;
    picture.KeepInWindow(PresentsByCopy(context));
}

void FormPaint(QOpenGLContext* context, QSurface* surface, KeptPicture& picture) {
    if (context == nullptr || !context->isValid() || surface == nullptr) return;
    // The window keeps its context current; another one (a test's, a tool's)
    // may have taken over since.
    if (QOpenGLContext::currentContext() != context && !context->makeCurrent(surface)) return;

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
    CopyFrameToScreen();
}

} // namespace plimsek
