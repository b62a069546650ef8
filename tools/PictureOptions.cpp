/*
 * Reads the size and progress arguments strictly: a number counts only when digits fill its whole
 * range.
 */
#include "PictureOptions.h"

#include <charconv>
#include <cstring>

namespace plimsek {
namespace {

// Digits only: from_chars alone would take a sign.
template <typename Number> bool ParseDigits(const char* first, const char* last, Number& value) {
    if (first == last || *first < '0' || *first > '9') return false;
    const auto [end, error] = std::from_chars(first, last, value);
    // "12a" parses as 12 but stops before the end; a number too large sets the error.
    return error == std::errc() && end == last;
}

} // namespace

bool ParsePictureSize(const char* text, int& width, int& height) {
    const char* end = text + std::strlen(text);
    const char* x = std::strchr(text, 'x');
    if (x == nullptr) return false;
    int w = 0;
    int h = 0;
    // "10x20x30" fails here, since the height's range is "20x30".
    if (!ParseDigits(text, x, w) || !ParseDigits(x + 1, end, h)) return false;
    if (w < 1 || w > MaxPictureSide || h < 1 || h > MaxPictureSide) return false;
    // Stored only once both sides pass, so failure leaves the caller's size unchanged.
    width = w;
    height = h;
    return true;
}

bool ParseProgress(const char* text, std::int32_t& progress) {
    return ParseDigits(text, text + std::strlen(text), progress);
}

} // namespace plimsek
