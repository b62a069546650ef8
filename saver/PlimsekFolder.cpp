#include "PlimsekFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace plimsek {

QString PlimsekFolder() {
    // The real path, so a link to the display mode still finds the drawing.
    const QString here = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
    const bool inBuildTree =
        !here.isEmpty() && here == QDir(QStringLiteral(SAVER_BUILD_DIR)).canonicalPath();
    const QString folder = inBuildTree ? QStringLiteral(PLIMSEK_BUILD_DIR)
                                       : QDir(here).filePath(QStringLiteral(PLIMSEK_FROM_SAVER));
    return QDir::toNativeSeparators(QDir::cleanPath(folder)) + QDir::separator();
}

} // namespace plimsek
