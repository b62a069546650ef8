#include "Picture.h"

#include "AnimationPosition.h"
#include "DrawOrder.h"
#include "FrameView.h"
#include "KeptPicture.h"
#include "OffscreenFrame.h"

#include <QImage>
#include <QString>

#include <charconv>
#include <cstring>

namespace plimsek {
namespace {

bool ParseSide(const char* first, const char* last, int& side) {
    if (first == last || *first < '0' || *first > '9') return false;
    const auto [end, error] = std::from_chars(first, last, side);
    return error == std::errc() && end == last && side >= 1 && side <= MaxPictureSide;
}

} // namespace

bool ParsePictureSize(const char* text, int& width, int& height) {
    const char* end = text + std::strlen(text);
    const char* x = std::strchr(text, 'x');
    if (x == nullptr) return false;
    int w = 0;
    int h = 0;
    if (!ParseSide(text, x, w) || !ParseSide(x + 1, end, h)) return false;
    width = w;
    height = h;
    return true;
}

std::string WritePicture(const PictureOptions& options) {
    OffscreenFrame frame(options.width, options.height);
    if (!frame.Failure().empty()) return frame.Failure();

    SetFrameView(options.width, options.height);
    DrawProgress = options.progress < 0 ? DrawOrderTerminator() : options.progress;
    // Through the same kept picture as the windows draw on, so the picture is
    // their frame in every detail.
    KeptPicture picture;
    picture.KeepInWindow(true); // a pbuffer keeps what is drawn on it
    picture.Paint();

    const std::vector<unsigned char> pixels = frame.ReadRgba();
    const QImage image(pixels.data(), options.width, options.height, options.width * 4,
                       QImage::Format_RGBA8888);
    // Opaque, as the screen is: the frame's clear colour has zero alpha.
    const QImage opaque = image.convertToFormat(QImage::Format_RGB888);
    if (!opaque.save(QString::fromLocal8Bit(options.output.c_str()), "PNG"))
        return "cannot write " + options.output;
    return {};
}

} // namespace plimsek
