#include "ThumbnailImage.h"

#include "DrawOrder.h"
#include "Tables.h"

#include <algorithm>
#include <cmath>

namespace plimsek {

namespace {

// The screen's own frame: its shorter side spans 10 table units (-100...100
// in the file), drawn in lines three pixels wide.
constexpr double ScreenPixelsPerUnit = 1080.0 / 10.0;
constexpr double ScreenStrokePixels = 3.0;

struct Extent {
    double left = 0, right = 0, bottom = 0, top = 0;
    bool empty = true;
    bool finite = true;

    void add(const Point3& p) {
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        if (empty) {
            left = right = p.x;
            bottom = top = p.y;
            empty = false;
            return;
        }
        left = std::min<double>(left, p.x);
        right = std::max<double>(right, p.x);
        bottom = std::min<double>(bottom, p.y);
        top = std::max<double>(top, p.y);
    }
};

// The entries a finished frame draws, as the frame walks them: a strip ends
// at each separator, and a strip of one point draws nothing.
template <typename PerStrip> void ForEachStrip(PerStrip perStrip) {
    const std::int32_t last =
        std::clamp<std::int32_t>(DrawOrderTerminator(), -1, DrawPointsSize - 1);
    std::int32_t first = 0;
    for (std::int32_t k = 0; k <= last + 1; ++k) {
        if (k <= last && !IsSeparator(DrawPoints[k])) continue;
        if (k - first >= 2) perStrip(first, k);
        first = k + 1;
    }
}

} // namespace

double StrokeWidth(double pixelsPerUnit) {
    return std::clamp(ScreenStrokePixels * pixelsPerUnit / ScreenPixelsPerUnit, 1.0,
                      ScreenStrokePixels);
}

GrayPicture DrawThumbnail(int size) {
    Extent extent;
    ForEachStrip([&](std::int32_t first, std::int32_t end) {
        for (std::int32_t k = first; k < end; ++k)
            extent.add(DrawPoints[k]);
    });
    const double span = std::max(extent.right - extent.left, extent.top - extent.bottom);
    // The display's rules and the converter keep every point within +-5;
    // a point that is no number would make no pixel, so no picture is made.
    if (extent.empty || !extent.finite || !(span > 0)) return {};

    // Half the widest stroke and a pixel keep the outermost lines whole.
    const double margin = std::ceil(ScreenStrokePixels / 2) + 1;
    const double inner = std::max(1.0, size - 2 * margin);
    const double scale = inner / span;
    const int width = std::clamp(
        static_cast<int>(std::ceil((extent.right - extent.left) * scale + 2 * margin)), 1, size);
    const int height = std::clamp(
        static_cast<int>(std::ceil((extent.top - extent.bottom) * scale + 2 * margin)), 1, size);
    // Centred in the picture, y up as on the screen.
    const double offsetX = (width - (extent.right - extent.left) * scale) / 2;
    const double offsetY = (height - (extent.top - extent.bottom) * scale) / 2;

    GrayPicture picture(width, height);
    const double strokeWidth = StrokeWidth(scale);
    const auto pixelX = [&](const Point3& p) { return offsetX + (p.x - extent.left) * scale; };
    const auto pixelY = [&](const Point3& p) { return offsetY + (extent.top - p.y) * scale; };
    ForEachStrip([&](std::int32_t first, std::int32_t end) {
        for (std::int32_t k = first + 1; k < end; ++k)
            picture.DrawLine(pixelX(DrawPoints[k - 1]), pixelY(DrawPoints[k - 1]),
                             pixelX(DrawPoints[k]), pixelY(DrawPoints[k]), strokeWidth);
    });
    return picture;
}

} // namespace plimsek
