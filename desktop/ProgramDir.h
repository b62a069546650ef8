#pragma once

#include <QString>

namespace plimsek {

// The program's folder, ending with the path separator.
extern QString ProgramDir;

// The folder part of an executable's full file name, separator included; a
// name without any separator gives its first character.
QString ProgramDirOf(const QString& executablePath, QChar separator);

} // namespace plimsek
