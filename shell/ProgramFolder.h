#pragma once

#include <cstddef>
#include <string_view>

namespace plimsek {

// What the program folder holds beside the program: the drawing shown when
// none is remembered, and the help document the dialog's Help opens.
inline constexpr std::u16string_view DefaultDrawingName = u"1.dxf";
inline constexpr std::u16string_view HelpDocumentName = u"vudezuvuzev.rtf";

// How much of an executable's full file name is its folder, the separator
// included: walking left from the last character while it is not the
// separator, never past the first character, which is so kept even when it
// is not a separator (a bare name gives one letter). Any string of the front
// ends serves (QString, std::wstring).
template <typename Text, typename Char>
std::size_t ProgramDirLength(const Text& executablePath, Char separator) {
    std::size_t position = static_cast<std::size_t>(executablePath.size());
    while (position > 1 && executablePath[position - 1] != separator)
        --position;
    return position;
}

} // namespace plimsek
