#pragma once

#include <QString>

#include <cstdio>
#include <filesystem>

namespace plimsek {

// The drawing Plimsek is to show of `file`: the file itself where the display
// shows it well as it stands, otherwise its conversion, kept in the user's
// drawings folder. What was done goes to `report` unless it is null. Throws the
// converter's errors (IoError, ConvertError) and DrawingsFolderError.
QString DrawingToShow(const std::filesystem::path& file, std::FILE* report);

} // namespace plimsek
