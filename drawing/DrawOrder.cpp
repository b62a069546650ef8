#include "DrawOrder.h"

#include "Tables.h"

#include <algorithm>

namespace plimsek {

namespace {

constexpr int DrawnPolylines = 100;

enum class SizeClass { Long, Medium, Short };

bool InClass(std::int64_t length, SizeClass sizeClass) {
    switch (sizeClass) {
    case SizeClass::Long:
        return length > 50;
    case SizeClass::Medium:
        return length > 10 && length <= 50;
    case SizeClass::Short:
        return length > 0 && length <= 10;
    }
    return false;
}

// Walks the three passes and returns the number of entries they take. Ranges
// are clipped to SourcePoints and the total to DrawPoints less its terminator,
// whatever PolylineEnds holds, so no table is ever indexed out of bounds.
std::int32_t WalkPasses(bool copy) {
    std::int32_t j = 0;
    for (SizeClass sizeClass : {SizeClass::Long, SizeClass::Medium, SizeClass::Short}) {
        for (int i = 1; i <= DrawnPolylines; ++i) {
            const std::int64_t first = PolylineEnds[i - 1];
            const std::int64_t last = PolylineEnds[i];
            if (!InClass(last - first, sizeClass)) continue;
            const std::int64_t begin = std::clamp<std::int64_t>(first, 0, SourcePointsSize);
            const std::int64_t end = std::clamp<std::int64_t>(last, 0, SourcePointsSize);
            for (std::int64_t k = begin; k < end && j < DrawPointsSize - 1; ++k, ++j)
                if (copy) DrawPoints[j] = SourcePoints[k];
        }
    }
    return j;
}

} // namespace

void BuildDrawOrder() {
    const std::int32_t j = WalkPasses(true);
    DrawPoints[j] = Point3{};
    ++DrawPointsVersion;
}

std::int32_t DrawOrderTerminator() {
    return WalkPasses(false);
}

} // namespace plimsek
