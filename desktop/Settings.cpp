#include "Settings.h"

#include "ProgramDir.h"
#include "ProgramFolder.h"
#include "SettingNames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <chrono>
#include <memory>

namespace plimsek {

namespace {

// The registry ignores the case of value names; an INI file does not, so the
// read and the write must find each other's value whatever its spelling.
QStringList KeysNamed(const QSettings& settings, const QString& name) {
    QStringList found;
    for (const QString& key : settings.childKeys())
        if (key.compare(name, Qt::CaseInsensitive) == 0) found.append(key);
    return found;
}

// Several spellings can only come from a hand-edited file; the one this
// program writes wins, otherwise the first in the store's order.
QString PreferredKey(const QStringList& keys) {
    return keys.contains(QLatin1String(DrawingSettingWriteName))
               ? QString::fromLatin1(DrawingSettingWriteName)
               : keys.first();
}

QByteArray FileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An invalid value is what QSettings makes of a typed value it cannot decode,
// such as a damaged @Variant(...): data, but not text. Qt's own marker for a
// value without a type (@Invalid()) reads the same and so counts as data too.
bool HoldsNoData(const QVariant& value) {
    return value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty();
}

// The user's own store alone. QSettings made for an organisation and an
// application would also read the organisation's file and the system-wide
// ones (/etc/xdg, HKEY_LOCAL_MACHINE) and give their values where the user's
// has none, which the exit would then copy into it; a file named outright is
// the only one read. Named so, it also stays where it is when the native
// format's folders are pointed elsewhere (see the drawing chooser).
std::unique_ptr<QSettings> UsersSettings() {
#ifdef Q_OS_WIN
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                SettingsOrganisation, SettingsSection);
    settings->setFallbacksEnabled(false);
    return settings;
#else
    return std::make_unique<QSettings>(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
            QLatin1String(SettingsOrganisation) + QLatin1Char('/') +
            QLatin1String(SettingsSection) + QLatin1String(".conf"),
        QSettings::NativeFormat);
#endif
}

#ifndef Q_OS_WIN
// QSettings writes under a lock file and waits for it without end: one held
// by a live process (a copy stopped as it wrote, any other program holding
// it) held the exit as long, and the drawing was lost if the session ended
// meanwhile. A lock is taken over once it is 30 s old: one left by a run
// killed as it took the lock (which leaves it empty) also held the exit that
// long. A lock in use is locked by its holder with flock(), which QLockFile
// checks before it removes one, so a lock nobody holds is taken over almost
// at once and given back at once for QSettings to take; one still held after
// a few seconds (QLockFile counts them on the monotonic clock) is removed, and
// the write goes ahead by the atomic replace, the last writer winning as two
// copies exiting together already do.
constexpr std::chrono::seconds MostLockWait{3};

void TakeOverLock(const QString& settingsFile) {
    const QString name = settingsFile + QLatin1String(".lock");
    QLockFile lock(name);
    lock.setStaleLockTime(std::chrono::milliseconds(100));
    if (lock.tryLock(MostLockWait))
        lock.unlock();
    else if (lock.error() == QLockFile::LockFailedError)
        QFile::remove(name);
}

// QSaveFile writes the new file beside the old one under the old one's name
// and six random characters, then renames it over it; a run killed in between
// leaves it for good. No write takes a minute, so an older one is such a
// leftover; a younger one may be another copy's write under way.
void RemoveLeftTemporaries(const QString& settingsFile) {
    const QFileInfo settings(settingsFile);
    static const QRegularExpression random(QStringLiteral("^[A-Za-z0-9]{6}$"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QString prefix = settings.fileName() + QLatin1Char('.');
    const QFileInfoList found = settings.dir().entryInfoList(
        {prefix + QLatin1String("??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& file : found)
        if (random.match(file.fileName().mid(prefix.size())).hasMatch() &&
            file.lastModified().toUTC() < before)
            QFile::remove(file.filePath());
}
#endif

} // namespace

QString ReadDrawingFileName() {
    const std::unique_ptr<QSettings> store = UsersSettings();
    const QSettings& settings = *store;
    // A file that is there but cannot be opened (a folder in its place, one the
    // user may not read) is a failed read, not a first run with its default:
    // told as the registry's failed read is, the remembered drawing unknown.
    if (settings.status() == QSettings::AccessError)
        throw SettingsError(std::string("Failed to get data for '") + DrawingSettingReadName + "'");
    const QStringList keys = KeysNamed(settings, DrawingSettingReadName);
    if (keys.isEmpty()) return ProgramDir + QStringView(DefaultDrawingName).toString();

    const QVariant value = settings.value(PreferredKey(keys));
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        const qsizetype nul = text.indexOf(QChar(0));
        return nul < 0 ? text : text.left(nul);
    }
    if (HoldsNoData(value)) return QString();
    throw SettingsError(std::string("Invalid data type for '") + DrawingSettingReadName + "'");
}

void WriteDrawingFileName(const QString& fileName) {
    const std::unique_ptr<QSettings> store = UsersSettings();
    QSettings& settings = *store;
    // Never fall back to writing in place: a crash halfway would lose the old value.
    settings.setAtomicSyncRequired(true);

#ifndef Q_OS_WIN
    // The registry makes its own keys; a settings file needs its folder, and
    // telling that failure apart from a failed save gives the user the cause.
    if (!QDir().mkpath(QFileInfo(settings.fileName()).absolutePath()))
        throw SettingsError(std::string("Failed to create key ") + SettingsSection);
#endif

    // QSettings reports the first error it met, so a hand-edited file it could
    // not fully parse would make the save that replaces it look failed; there,
    // whether the file on disk changed tells.
    const bool badlyFormed = settings.status() == QSettings::FormatError;
    const QByteArray formerFile = badlyFormed ? FileContents(settings.fileName()) : QByteArray();

    for (const QString& key : KeysNamed(settings, DrawingSettingWriteName))
        if (key != QLatin1String(DrawingSettingWriteName)) settings.remove(key);
    settings.setValue(DrawingSettingWriteName, fileName);
#ifndef Q_OS_WIN
    RemoveLeftTemporaries(settings.fileName());
    TakeOverLock(settings.fileName());
#endif
    settings.sync();
    const bool saved = badlyFormed ? settings.status() == QSettings::FormatError &&
                                         FileContents(settings.fileName()) != formerFile
                                   : settings.status() == QSettings::NoError;
    if (!saved)
        throw SettingsError(std::string("Failed to set data for '") + DrawingSettingWriteName +
                            "'");
}

} // namespace plimsek
