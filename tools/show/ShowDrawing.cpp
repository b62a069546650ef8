#include "ShowDrawing.h"

#include "Convert.h"
#include "DrawingsFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

namespace plimsek {

namespace {

// The setting holds text; a name whose bytes are no text in the locale would
// come back as another name, so such a drawing is shown from a copy instead.
bool NameSurvivesTheSetting(const std::filesystem::path& file) {
    const QByteArray bytes = QByteArray::fromStdString(file.native());
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// QTemporaryFile makes a file for its owner alone, and the conversion keeps
// the mode of the file it replaces: the kept drawing is an ordinary document,
// as open as the umask lets a new file be.
bool AsNewDocument(const QTemporaryFile& file) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(file.handle(), 0666 & ~mask) == 0;
}

QString Converted(const std::filesystem::path& file, std::FILE* report) {
    const QString folder = DrawingsFolder();
    // Hidden, so the chooser never lists a drawing that is still being written.
    QTemporaryFile converted(folder + "/.converting-XXXXXX.dxf");
    if (!converted.open() || !AsNewDocument(converted))
        throw DrawingsFolderError("Cannot write into the folder " + folder.toStdString() + ": " +
                                  converted.errorString().toStdString());
    converted.close();
    const std::filesystem::path into = QFile::encodeName(converted.fileName()).toStdString();
    const convert::ConvertReport done = convert::ConvertDrawing(file, into);
    const QString kept =
        KeepConverted(converted.fileName(), folder, QFile::decodeName(file.filename().c_str()));
    if (report != nullptr)
        std::fprintf(report, "%sconverted into %s\n", done.Describe().c_str(),
                     QFile::encodeName(kept).constData());
    return kept;
}

} // namespace

QString DrawingToShow(const std::filesystem::path& file, std::FILE* report) {
    if (NameSurvivesTheSetting(file) && convert::ShowsAsItStands(file)) {
        const QString drawing = QFileInfo(QFile::decodeName(file.c_str())).absoluteFilePath();
        if (report != nullptr)
            std::fprintf(report, "%s shows as it stands: not converted\n",
                         QFile::encodeName(drawing).constData());
        return drawing;
    }
    return Converted(file, report);
}

} // namespace plimsek
