#pragma once

class QOpenGLContext;
class QSurface;

namespace plimsek {

class KeptPicture;

// Sets `picture` up for `context`, which must be current: kept in the
// window's back buffer where the frame can be put on the screen by a copy
// that leaves the back buffer as it is (GLX's copy of a sub-buffer), else
// not kept: every frame drawn whole and swapped.
void KeepPictureOf(QOpenGLContext* context, KeptPicture& picture);

// Draws DrawPoints 0..DrawProgress as white three-pixel line strips on black,
// a new strip after every separator, and presents the frame on the surface.
// Does nothing without a rendering context. Allocates nothing.
void FormPaint(QOpenGLContext* context, QSurface* surface, KeptPicture& picture);

} // namespace plimsek
