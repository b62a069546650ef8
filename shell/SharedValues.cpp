#include "SharedValues.h"

#include <stdexcept>

namespace plimsek {

std::u16string DrawingFileName;
std::u16string HelpFileName;
bool QuitRequested = false;
bool ReloadRequested = false;
std::int32_t DrawProgress = 0;

namespace {

[[maybe_unused]] bool IsWellFormedUtf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xDC00 && c <= 0xDFFF) return false; // a trail without its lead
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

} // namespace

std::filesystem::path DrawingPath() {
#ifdef _WIN32
    // Windows' own names are UTF-16 units of any order, taken as they are:
    // a conversion would refuse what the file system holds.
    return std::filesystem::path(std::wstring(DrawingFileName.begin(), DrawingFileName.end()));
#else
    if (!IsWellFormedUtf16(DrawingFileName)) throw std::runtime_error("Invalid filename");
    return std::filesystem::path(DrawingFileName);
#endif
}

} // namespace plimsek
