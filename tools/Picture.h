#pragma once

#include "PictureOptions.h"

#include <string>

namespace plimsek {

// Writes the frame the screen shows of the drawing now in the tables, as a PNG
// file, without any display. Returns why it could not, or nothing.
std::string WritePicture(const PictureOptions& options);

} // namespace plimsek
