#pragma once

#include <filesystem>

namespace plimsek {

// Fills the display's tables with what it shows of `drawing`: the file as it
// stands when the display shows it well so, or else its conversion, made in
// memory, as plimsek-convert --show would use it. Writes no file. Throws
// IoError or convert::ConvertError with the message the user sees.
void LoadShownDrawing(const std::filesystem::path& drawing);

} // namespace plimsek
