#pragma once

#include <cstdint>

namespace plimsek {

// The width of every stroke, in pixels.
inline constexpr float LineWidth = 3.0f;

// Draws DrawPoints 0..DrawProgress as white three-pixel line strips on opaque black,
// a new strip after every separator, into whatever OpenGL framebuffer is
// bound. Every frame on every front end comes from here, whole or in pieces
// (KeptPicture), so the picture shows exactly what the screen does.
// Allocates nothing.
void DrawFrame();

// The strips of entries first..last alone, in the colour and width the frame
// has set, over what is already drawn. A strip cut at `first` goes on from
// that entry, so the segment that joins it to the entries before is drawn.
void DrawStrips(std::int32_t first, std::int32_t last);

// The last entry a frame of DrawProgress includes: a drawing's counted
// entries can run past the table, the frame never does.
std::int32_t LastDrawnEntry();

} // namespace plimsek
