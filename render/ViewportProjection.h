#pragma once

namespace plimsek {

// Fits the drawing to a client area of width x height device pixels on the
// current context: the viewport covers it, the shorter side spans -5..5 and
// the model-view matrix is left as the identity. Allocates nothing.
void SetViewportAndProjection(int width, int height);

} // namespace plimsek
