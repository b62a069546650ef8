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
    // Qt's own scaling settings would scale every window as a whole, the 70
    // and 30 pixels and the picture too (QT_SCALE_FACTOR=1.5 put the dialog at
    // 105, 105), and the last one would undo the rounding below. The program
    // reads no environment; these are not left for Qt to read either.
    for (const char* setting :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        qunsetenv(setting);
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
