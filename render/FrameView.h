#pragma once

namespace plimsek {

// Viewport and projection for a frame of width x height pixels on the current
// OpenGL context: the shorter side spans -5..5, the longer one in proportion.
void SetFrameView(int width, int height);

} // namespace plimsek
