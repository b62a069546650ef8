#pragma once

#include "PictureOptions.h"

#include <string>

namespace plimsek {

// Runs plimsek-picture in this process's place to draw `file` as `options`
// ask: the picture is the only part of plimsek-inspect that needs Qt and the
// OpenGL driver, and loading them costs every other run more than the reading
// itself. The program is run by its full path, never looked up in PATH:
// beside plimsek-inspect in the build tree, and in Plimsek's own folder once
// installed, found by the path between the two install folders. Returns only
// when it could not be started, with the reason.
std::string RunPictureProgram(const PictureOptions& options, const char* file);

} // namespace plimsek
