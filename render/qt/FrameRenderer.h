#pragma once

class QOpenGLContext;
class QSurface;

namespace plimsek {

// Draws DrawPoints 0..DrawProgress as white three-pixel line strips on black,
// a new strip after every separator, and presents the frame on the surface.
// Does nothing without a rendering context. Allocates nothing.
void FormPaint(QOpenGLContext* context, QSurface* surface);

} // namespace plimsek
