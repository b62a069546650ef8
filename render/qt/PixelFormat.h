#pragma once

#include <QSurfaceFormat>

namespace plimsek {

// What every window the animation is drawn on asks for: double-buffered, a
// compatibility profile for immediate-mode line strips, no depth or stencil.
QSurfaceFormat AnimationPixelFormat();

} // namespace plimsek
