#pragma once

#include <filesystem>
#include <string>

namespace plimsek {

// Values the information dialog hands to the main window. The dialog only
// sets them; the next animation tick acts on them. The names are UTF-16, as
// every front end's file names are (Qt's strings, Windows' wide characters).
extern std::u16string DrawingFileName;
extern std::u16string HelpFileName;
extern bool QuitRequested;   // never cleared once set
extern bool ReloadRequested; // cleared by the tick that reloads

// DrawingFileName as the loader takes it. A name that has no form on this
// system (a lone surrogate from a hand-edited setting, where file names are
// UTF-8) is a bad name, told as one rather than in a library's words.
std::filesystem::path DrawingPath();

} // namespace plimsek
