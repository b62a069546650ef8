/*
 * Fills a fresh QSurfaceFormat on each call and returns it by value, so callers share no format
 * object.
 */
#include "PixelFormat.h"

namespace plimsek {

QSurfaceFormat AnimationPixelFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    return format;
}

} // namespace plimsek
