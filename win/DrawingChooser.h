#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace plimsek {

// OpenDialog1: the system's file-open chooser with its one filter, "dxf"
// (*.dxf), opening in the preset file's folder with its name filled in. Any
// name is taken, whether the file or its folder exists or not: a missing file
// is reported by the reload that follows. Gives the chosen full name, or
// nothing when the user cancels.
std::optional<std::wstring> ChooseDrawing(HWND owner, const std::wstring& preset);

} // namespace plimsek
