#pragma once

namespace plimsek {

// Draws DrawPoints 0..DrawProgress as white three-pixel line strips on black,
// a new strip after every separator, into whatever OpenGL context is current.
// The window's frame and plimsek-inspect's picture both come from here, so the
// picture shows exactly what the screen does. Allocates nothing.
void DrawFrame();

} // namespace plimsek
