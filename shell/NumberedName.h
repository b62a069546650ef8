#pragma once

#include <string>

namespace plimsek {

// The name a drawing called `fileName` is kept under in the user's drawings
// folder: the name itself with ".dxf" added where it lacks it (in any case of
// letters), so the chooser lists it, and from `number` 2 on "NAME (2).dxf" and
// so on. Both front ends' helpers keep drawings by it, in UTF-16 as their
// names are.
inline std::u16string NumberedName(const std::u16string& fileName, int number) {
    constexpr std::u16string_view dxf = u".dxf";
    bool hasExtension = fileName.size() >= dxf.size();
    for (std::size_t i = 0; hasExtension && i < dxf.size(); ++i) {
        const char16_t c = fileName[fileName.size() - dxf.size() + i];
        hasExtension = (c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c) == dxf[i];
    }
    const std::u16string stem =
        hasExtension ? fileName.substr(0, fileName.size() - dxf.size()) : fileName;
    const std::u16string extension =
        hasExtension ? fileName.substr(fileName.size() - dxf.size()) : std::u16string(dxf);
    if (number <= 1) return stem + extension;
    const std::string digits = std::to_string(number);
    return stem + u" (" + std::u16string(digits.begin(), digits.end()) + u")" + extension;
}

} // namespace plimsek
