#include "DrawingsFolder.h"

#include "NumberedName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace plimsek {

namespace {

// Far more than anyone converts of one name; a bound all the same, so a folder
// that refuses every new name ends with a message instead of a long search.
constexpr int MostNumbers = 9999;

std::string Local(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

std::filesystem::path PathOf(const QString& name) {
    return std::filesystem::path(name.toLocal8Bit().toStdString());
}

// Renames `from` to `to` unless something, even a dangling link, has that
// name: an error code, EEXIST when the name is taken. Qt's rename checks the
// name first and then renames over it, so a conversion of the same name made in
// between, or a dangling link, would be replaced. link() is how file systems
// without RENAME_NOREPLACE say the same.
int RenameUnlessTaken(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

// Only a regular file can hold the same drawing; anything else (a folder, a
// FIFO that would block the read) is another thing of that name.
bool SameContents(const QString& a, const QString& b) {
    if (!QFileInfo(b).isFile()) return false;
    QFile first(a);
    QFile second(b);
    if (first.size() != second.size()) return false;
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    return first.readAll() == second.readAll();
}

} // namespace

QString DrawingsFolder() {
    // The XDG rule, which Qt's own lookup does not keep: a relative path is no
    // setting, or the drawings would land wherever the file manager happens to run.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base =
        QDir::isAbsolutePath(dataHome) ? dataHome : QDir::homePath() + "/.local/share";
    const QString folder = QDir::cleanPath(base + "/Plimsek/drawings");
    std::error_code error;
    std::filesystem::create_directories(PathOf(folder), error);
    if (error)
        throw DrawingsFolderError("Cannot make the folder " + Local(folder) + ": " +
                                  error.message());
    return folder;
}

void RemoveStaleConversions(const QString& folder) {
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    // ".converting-XXXXXX.dxf" and the converter's own ".plimsek-convert-XXXXXX".
    const QStringList names = {QString(ConvertingPrefix) + "??????.dxf",
                               QStringLiteral(".plimsek-convert-??????")};
    const QFileInfoList found =
        QDir(folder).entryInfoList(names, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& file : found)
        if (file.lastModified().toUTC() < before) QFile::remove(file.absoluteFilePath());
}

QString NumberedName(const QString& fileName, int number) {
    return QString::fromStdU16String(plimsek::NumberedName(fileName.toStdU16String(), number));
}

QString KeepConverted(const QString& converted, const QString& folder, const QString& fileName) {
    for (int number = 1; number <= MostNumbers; ++number) {
        const QString candidate = folder + '/' + NumberedName(fileName, number);
        const int error = RenameUnlessTaken(PathOf(converted), PathOf(candidate));
        if (error == 0) return candidate;
        if (error != EEXIST)
            throw DrawingsFolderError("Cannot keep the converted drawing as " + Local(candidate) +
                                      ": " + std::generic_category().message(error));
        if (SameContents(converted, candidate)) {
            QFile::remove(converted);
            return candidate;
        }
    }
    throw DrawingsFolderError("Too many drawings named " + Local(fileName) + " in " +
                              Local(folder));
}

} // namespace plimsek
