/*
 * Holds the program's folder, and cuts a path to the length ProgramDirLength gives.
 */
#include "ProgramDir.h"

#include "ProgramFolder.h"

namespace plimsek {

QString ProgramDir;

QString ProgramDirOf(const QString& executablePath, QChar separator) {
    return executablePath.left(static_cast<qsizetype>(ProgramDirLength(executablePath, separator)));
}

} // namespace plimsek
