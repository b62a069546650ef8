#pragma once

namespace plimsek {

// The orthographic box for a client area of width x height pixels: the shorter
// side spans -5..5, the longer one is extended in proportion, origin at the centre.
struct OrthoBox {
    double left, right, bottom, top, nearZ, farZ;
};

OrthoBox ProjectionFor(int width, int height);

} // namespace plimsek
