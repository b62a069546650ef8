#pragma once

namespace plimsek {

// Viewport and projection for a frame of width x height pixels on the current
// OpenGL context: the shorter side spans -5..5, the longer one in proportion.
void SetFrameView(int width, int height);

// The same frame in a width x height part of a larger drawable, its lower left
// corner at (left, bottom) in OpenGL's window coordinates: a screen saver that
// covers every monitor draws the animation on one of them.
void SetFrameView(int left, int bottom, int width, int height);

} // namespace plimsek
