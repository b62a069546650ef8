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
    constexpr int fontPixels = DialogDesign::DialogFontPixels;
    const int pixels = RoundHalfAway(fontPixels * logicalDpi / DialogDesign::Dpi);
    return RoundHalfAway(pixels * double(DialogDesign::LineHeight) / fontPixels);
}

QRect ScaleRect(DesignBox design, int lineHeight) {
    const DesignBox scaled = ScaleDesignBox(design, lineHeight);
    return QRect(scaled.left, scaled.top, scaled.width, scaled.height);
}

} // namespace plimsek
