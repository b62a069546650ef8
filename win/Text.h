#pragma once

#include <string>
#include <string_view>

namespace plimsek {

// Windows' wide characters are UTF-16, as the core's names are: the two
// string types hold the same code units.
inline std::wstring WideOf(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

inline std::u16string Utf16Of(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// An error's message as the core writes it (UTF-8), for a wide-character call.
std::wstring WideFromUtf8(std::string_view text);
// And back: a message made of wide-character text, as errors carry it.
std::string Utf8FromWide(std::wstring_view text);

} // namespace plimsek
