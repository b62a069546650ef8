#include "GrayPicture.h"

#include <algorithm>
#include <cmath>

#include <png.h>

namespace plimsek {

namespace {

// Long lines are drawn as pieces of at most this many pixels, so that the
// pixels looked at stay near the line instead of filling a diagonal's whole
// box. The pieces' round ends overlap within the line: the brighter kept,
// the picture is the same as the whole line's.
constexpr double PieceLength = 8;

} // namespace

void GrayPicture::DrawLine(double x0, double y0, double x1, double y1, double lineWidth) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    const int pieces = std::max(1, static_cast<int>(std::ceil(length / PieceLength)));
    for (int i = 0; i < pieces; ++i) {
        const double a = double(i) / pieces, b = double(i + 1) / pieces;
        DrawPiece(x0 + a * (x1 - x0), y0 + a * (y1 - y0), x0 + b * (x1 - x0), y0 + b * (y1 - y0),
                  lineWidth);
    }
}

void GrayPicture::DrawPiece(double x0, double y0, double x1, double y1, double lineWidth) {
    // A pixel is lit by how far its centre lies inside the line's outline,
    // over a pixel's width: a box filter, which is what antialiasing needs
    // at these sizes.
    const double reach = lineWidth / 2 + 0.5;
    const int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - reach)));
    const int right = std::min(width - 1, static_cast<int>(std::ceil(std::max(x0, x1) + reach)));
    const int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - reach)));
    const int bottom = std::min(height - 1, static_cast<int>(std::ceil(std::max(y0, y1) + reach)));
    const double dx = x1 - x0, dy = y1 - y0;
    const double lengthSquared = dx * dx + dy * dy;
    for (int y = top; y <= bottom; ++y) {
        std::uint8_t* row = pixels.data() + std::size_t(y) * std::size_t(width);
        const double py = y + 0.5 - y0;
        for (int x = left; x <= right; ++x) {
            const double px = x + 0.5 - x0;
            // The nearest point of the segment, as a share of its length.
            const double t =
                lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx, ey = py - t * dy;
            const double cover = reach - std::sqrt(ex * ex + ey * ey);
            if (cover <= 0) continue;
            const auto value = static_cast<std::uint8_t>(std::lround(255 * std::min(cover, 1.0)));
            row[x] = std::max(row[x], value);
        }
    }
}

std::string EncodePng(const GrayPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_GRAY;
    // White lines on black compress well at any level: the time matters more.
    image.flags = PNG_IMAGE_FLAG_FAST;
    // Room for the largest PNG the picture can make, so that it is encoded once.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), 0,
                                   nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

} // namespace plimsek
