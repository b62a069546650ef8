#pragma once

#include <string>

namespace plimsek {

// The drawing Plimsek is to show of `file`: the file itself, by its full name,
// where the display shows it well as it stands, otherwise its conversion, kept
// in the user's drawings folder. Throws the converter's errors (IoError,
// ConvertError) and DrawingsFolderError.
std::wstring DrawingToShow(const std::wstring& file);

} // namespace plimsek
