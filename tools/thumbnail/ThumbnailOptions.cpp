/*
 * Turns the command line into options in one pass, the optional size first, then exactly two
 * names; the paths are stored only after both pass their checks.
 */
#include "ThumbnailOptions.h"

#include "FileUri.h"

#include <charconv>
#include <cstring>
#include <optional>

namespace plimsek {

namespace {

bool ParseSize(const char* text, int& size) {
    const char* end = text + std::strlen(text);
    int value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    // "256px" stops short of the end, "" and "99999999999" give an error, and "-5" parses but
    // falls below 1.
    if (error != std::errc() || stop != end || value < 1 || value > LargestThumbnail) return false;
    size = value;
    return true;
}

} // namespace

std::string ParseThumbnailOptions(int argc, const char* const* argv, ThumbnailOptions& options) {
    int next = 1;
    if (next < argc && std::strcmp(argv[next], "-s") == 0) {
        if (next + 1 >= argc || !ParseSize(argv[next + 1], options.size))
            return "-s wants a size from 1 to " + std::to_string(LargestThumbnail) + " pixels";
        next += 2;
    }
    // With "-s 128 a.dxf b.png", argc is 5 and next is 3, which leaves two.
    if (argc - next != 2) return "wants an input drawing and an output file";
    const std::optional<std::filesystem::path> input = LocalFileFrom(argv[next]);
    if (!input) return std::string(argv[next]) + " is no local file";
    if (argv[next + 1][0] == '\0') return "wants an output file";
    options.input = *input;
    options.output = argv[next + 1];
    return {};
}

} // namespace plimsek
