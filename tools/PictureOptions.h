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

// Eight times a 1024-pixel screen each way; a larger frame would only take
// gigabytes of memory.
inline constexpr int MaxPictureSide = 8192;

// Reads "WxH" with both sides between 1 and MaxPictureSide.
bool ParsePictureSize(const char* text, int& width, int& height);
// Reads a draw order entry: decimal digits only, up to INT32_MAX.
bool ParseProgress(const char* text, std::int32_t& progress);

} // namespace plimsek
