#include "FrameRenderer.h"

#include "FrameDrawing.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace plimsek {

void FormPaint(QOpenGLContext* context, QSurface* surface) {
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

    DrawFrame();
    context->swapBuffers(surface);
}

} // namespace plimsek
