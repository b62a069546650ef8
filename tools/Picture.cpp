#include "Picture.h"

#include "DrawOrder.h"
#include "FrameView.h"
#include "KeptPicture.h"
#include "OffscreenFrame.h"
#include "SharedValues.h"

#include <QImage>
#include <QString>

namespace plimsek {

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
