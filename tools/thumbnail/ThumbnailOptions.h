#pragma once

#include <filesystem>
#include <string>

namespace plimsek {

// The largest picture asked for: freedesktop's largest thumbnails are 1024
// pixels, and a bound keeps a mistyped size from taking the machine's memory.
inline constexpr int LargestThumbnail = 4096;

struct ThumbnailOptions {
    int size = 256; // pixels of the picture's larger side
    std::filesystem::path input;
    std::filesystem::path output;
};

// Reads `[-s SIZE] INPUT OUTPUT`, INPUT a path or a file:// URI. Returns why
// the command line is wrong, or nothing.
std::string ParseThumbnailOptions(int argc, const char* const* argv, ThumbnailOptions& options);

} // namespace plimsek
