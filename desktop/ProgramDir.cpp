#include "ProgramDir.h"

namespace plimsek {

QString ProgramDir;

QString ProgramDirOf(const QString& executablePath, QChar separator) {
    // The walk never passes the first character, so it is kept even when it
    // is not a separator: a bare name gives one letter.
    qsizetype position = executablePath.size();
    while (position > 1 && executablePath.at(position - 1) != separator)
        --position;
    return executablePath.left(position);
}

} // namespace plimsek
