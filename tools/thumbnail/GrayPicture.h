#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plimsek {

// A picture of white lines on black, one byte of brightness a pixel, row by
// row from the top: all a thumbnail needs. A file manager's thumbnailer runs
// for every file it lists, and starting Qt for its painter took more than
// twice as long as all the rest of a run (7 of 10 ms on a parts drawing).
struct GrayPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height, black at first

    GrayPicture() = default;
    GrayPicture(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), 0) {}
    bool empty() const { return pixels.empty(); }

    // A line of `width` pixels from (x0, y0) to (x1, y1), round at its ends, so
    // that the segments of a strip meet in round joins; antialiased, each pixel
    // as bright as the share of it the line covers, the brighter kept where
    // lines cross. Coordinates are pixels; (0, 0) is the top left corner.
    void DrawLine(double x0, double y0, double x1, double y1, double width);

private:
    void DrawPiece(double x0, double y0, double x1, double y1, double width);
};

// The picture as a PNG file's bytes (8-bit grey); empty if libpng fails.
std::string EncodePng(const GrayPicture& picture);

} // namespace plimsek
