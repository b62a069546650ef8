#include "ThumbnailImage.h"

#include "DrawOrder.h"
#include "Tables.h"

#include <QPainter>
#include <QPen>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace plimsek {

namespace {

// The screen's own frame: its shorter side spans 10 table units (-100...100
// in the file), drawn in lines three pixels wide.
constexpr double ScreenPixelsPerUnit = 1080.0 / 10.0;
constexpr double ScreenStrokePixels = 3.0;

// One strip at a time, in place: no table of the drawing's size is built.
QPointF StripPoints[DrawPointsSize];

struct Extent {
    double left = 0, right = 0, bottom = 0, top = 0;
    bool empty = true;

    void add(const Point3& p) {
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

QImage DrawThumbnail(int size) {
    Extent extent;
    ForEachStrip([&](std::int32_t first, std::int32_t end) {
        for (std::int32_t k = first; k < end; ++k)
            extent.add(DrawPoints[k]);
    });
    const double span = std::max(extent.right - extent.left, extent.top - extent.bottom);
    if (extent.empty || !(span > 0)) return {};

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

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, StrokeWidth(scale), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    ForEachStrip([&](std::int32_t first, std::int32_t end) {
        int n = 0;
        for (std::int32_t k = first; k < end; ++k, ++n)
            StripPoints[n] = QPointF(offsetX + (DrawPoints[k].x - extent.left) * scale,
                                     offsetY + (extent.top - DrawPoints[k].y) * scale);
        painter.drawPolyline(StripPoints, n);
    });
    painter.end();
    return image;
}

} // namespace plimsek
