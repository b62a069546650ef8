#pragma once

#include <QString>

#include <filesystem>

namespace plimsek {

class TFormA;

// Values the information dialog hands to the main window. The dialog only
// sets them; the next animation tick acts on them.
extern TFormA* FormA;
extern QString DrawingFileName;
extern QString HelpFileName;
extern bool QuitRequested;   // never cleared once set
extern bool ReloadRequested; // cleared by the tick that reloads

// DrawingFileName as the loader takes it.
inline std::filesystem::path DrawingPath() {
    return std::filesystem::path(DrawingFileName.toStdU16String());
}

} // namespace plimsek
