#pragma once

#include <QString>

#include <filesystem>
#include <stdexcept>

namespace plimsek {

class TFormA;

// Values the information dialog hands to the main window. The dialog only
// sets them; the next animation tick acts on them.
extern TFormA* FormA;
extern QString DrawingFileName;
extern QString HelpFileName;
extern bool QuitRequested;   // never cleared once set
extern bool ReloadRequested; // cleared by the tick that reloads

// DrawingFileName as the loader takes it. A name that has no form on this
// system (a lone surrogate from a hand-edited setting: file names here are
// UTF-8) is a bad name, told as one rather than in a library's words.
inline std::filesystem::path DrawingPath() {
#ifndef Q_OS_WIN
    if (!DrawingFileName.isValidUtf16()) throw std::runtime_error("Invalid filename");
#endif
    return std::filesystem::path(DrawingFileName.toStdU16String());
}

} // namespace plimsek
