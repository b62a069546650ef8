#pragma once

#include <cstdint>
#include <string>

namespace plimsek {

struct PictureOptions {
    std::string output;
    int width = 1024;
    int height = 768;
    // The last entry drawn, as DrawProgress counts; below 0 for the whole drawing.
    std::int32_t progress = -1;
};

// Reads "WxH" with both sides between 1 and MaxPictureSide.
bool ParsePictureSize(const char* text, int& width, int& height);
inline constexpr int MaxPictureSide = 16384;

// Writes the frame the screen shows of the drawing now in the tables, as a PNG
// file, without any display. Returns why it could not, or nothing.
std::string WritePicture(const PictureOptions& options);

} // namespace plimsek
