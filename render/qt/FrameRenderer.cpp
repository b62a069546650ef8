#include "FrameRenderer.h"

#include "FrameDrawing.h"

#include <QOpenGLContext>

namespace plimsek {

void FormPaint(QOpenGLContext* context, QSurface* surface) {
    if (context == nullptr || !context->isValid() || surface == nullptr) return;
    // The window keeps its context current; another one (a test's, a tool's)
    // may have taken over since.
    if (QOpenGLContext::currentContext() != context && !context->makeCurrent(surface)) return;

    DrawFrame();
    context->swapBuffers(surface);
}

} // namespace plimsek
