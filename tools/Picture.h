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
// Eight times a 1024-pixel screen each way; a larger frame would only take
// gigabytes of memory.
inline constexpr int MaxPictureSide = 8192;

// Writes the frame the screen shows of the drawing now in the tables, as a PNG
// file, without any display. Returns why it could not, or nothing.
std::string WritePicture(const PictureOptions& options);

} // namespace plimsek
