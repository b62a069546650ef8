#include "Scaling.h"

#include <QGuiApplication>

#include <cmath>

namespace plimsek {

namespace {
int RoundHalfAway(double value) {
    return static_cast<int>(std::lround(value));
}
} // namespace

void UseWholeDevicePixels() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Floor);
}

int DialogLineHeight(qreal logicalDpi) {
    const int fontPixels = RoundHalfAway(DesignDialogFontPixels * logicalDpi / 120.0);
    return RoundHalfAway(fontPixels * double(DesignLineHeight) / DesignDialogFontPixels);
}

int ScaleLength(int designLength, int lineHeight) {
    return RoundHalfAway(double(designLength) * lineHeight / DesignLineHeight);
}

QRect ScaleRect(const QRect& design, int lineHeight) {
    const int left = ScaleLength(design.left(), lineHeight);
    const int top = ScaleLength(design.top(), lineHeight);
    // QRect's right() is inclusive; the framework's right edge is left + width.
    const int right = ScaleLength(design.left() + design.width(), lineHeight);
    const int bottom = ScaleLength(design.top() + design.height(), lineHeight);
    return QRect(left, top, right - left, bottom - top);
}

} // namespace plimsek
