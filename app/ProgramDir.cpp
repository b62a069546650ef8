#include "ProgramDir.h"

#include <QCoreApplication>
#include <QDir>

namespace plimsek {

QString ProgramDir;

QString ProgramDirOf(const QString& executablePath, QChar separator) {
    // Positions count from 1 as in the original walk; the first character is
    // kept even when it is not a separator, so a bare name gives one letter.
    qsizetype position = executablePath.size();
    while (position > 1 && executablePath.at(position - 1) != separator)
        --position;
    return executablePath.left(position);
}

QString ComputeProgramDir() {
    return ProgramDirOf(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()),
                        QDir::separator());
}

} // namespace plimsek
