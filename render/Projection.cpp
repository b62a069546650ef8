#include "Projection.h"

#include <algorithm>

namespace plimsek {

OrthoBox ProjectionFor(int width, int height) {
    // A window being built can report an empty side; a box of one pixel keeps
    // the matrix finite until the real size arrives.
    const long double w = std::max(width, 1);
    const long double h = std::max(height, 1);
    if (w > h) {
        const auto x = static_cast<double>(5 * w / h);
        return {-x, x, -5, 5, -5, 5};
    }
    const auto y = static_cast<double>(5 * h / w);
    return {-5, 5, -y, y, -5, 5};
}

} // namespace plimsek
