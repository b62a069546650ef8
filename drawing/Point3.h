#pragma once

namespace plimsek {

// One table entry in drawing units (file units / 20). z is always 0; the
// entry (0, 0, 0) is the separator that ends a polyline.
struct Point3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

inline bool IsSeparator(const Point3& p) {
    return p.x == 0 && p.y == 0 && p.z == 0;
}

} // namespace plimsek
