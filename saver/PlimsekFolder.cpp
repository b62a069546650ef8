#include "PlimsekFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace plimsek {

QString PlimsekFolder() {
    // The real path, so a link to the display mode still finds the drawing.
    const QDir here(QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
    // Installed, Plimsek's folder is where the install put it; the build tree
    // has none there, but its own beside the display mode's.
    const QString installed = here.filePath(QStringLiteral(PLIMSEK_FROM_SAVER));
    const QString built = here.filePath(QStringLiteral(PLIMSEK_FROM_BUILT_SAVER));
    const QString folder =
        !QFileInfo(installed).isDir() && QFileInfo(built).isDir() ? built : installed;
    return QDir::toNativeSeparators(QDir::cleanPath(folder)) + QDir::separator();
}

} // namespace plimsek
