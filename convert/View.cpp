#include "View.h"

#include <cmath>

namespace plimsek::convert {

std::optional<View> ViewNamed(std::string_view name) {
    if (name == "top") return View::Top;
    if (name == "front") return View::Front;
    if (name == "right") return View::Right;
    if (name == "iso") return View::Iso;
    return std::nullopt;
}

Transform ViewTransform(View view) {
    // Each of ux, uy, uz is where the world's axis goes: its right, up and
    // towards-the-viewer parts.
    switch (view) {
    case View::Top:
        return {};
    case View::Front:
        return {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {}};
    case View::Right:
        return {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {}};
    case View::Iso: {
        // Right (1, 1, 0) / sqrt 2, up (-1, 1, 2) / sqrt 6, towards the viewer (1, -1, 1) / sqrt 3.
        const double r = 1 / std::sqrt(2.0), u = 1 / std::sqrt(6.0), t = 1 / std::sqrt(3.0);
        return {{r, -u, t}, {r, u, -t}, {0, 2 * u, t}, {}};
    }
    }
    return {};
}

} // namespace plimsek::convert
