// libFuzzer entry: any bytes as the user's settings file, then the read the
// main window makes at start-up. The read must never crash, and whatever it
// gives must be one of what the file allows: the text stored under the name
// (whatever its spelling's case), the default name, an empty name for a value
// that holds no data, or the one wrong-type error.
//
// The oracle takes the stored values from a QSettings of its own on the same
// file, opened by path: Qt's parser is trusted, our choice of key, the type
// rules and the cut at NUL are what is checked.

#include "ProgramDir.h"
#include "Settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plimsek;

namespace {

const QString DefaultName = QStringLiteral("/opt/plimsek/1.dxf");
const QString WrongType = QStringLiteral("Invalid data type for 'Filename'");

QString SettingsFile;

// The run's config home, taken away as the process ends normally; after a
// finding it stays, with the input in it.
struct ConfigHome {
    QString path;
    ~ConfigHome() {
        if (!path.isEmpty()) QDir(path).removeRecursively();
    }
} Home;

[[noreturn]] void Fail(const char* what, const QString& result) {
    std::fprintf(stderr, "settings read: %s; got \"%s\"\n", what, qPrintable(result));
    std::abort();
}

// Each input is written fresh under a clock of its own: QSettings trusts its
// cache of a file while size and modification time stay the same, and two
// inputs of one length within a clock tick would otherwise read the first.
void WriteSettingsFile(const std::uint8_t* data, std::size_t size) {
    static long long stamp = 1'000'000'000;
    const int fd =
        ::open(SettingsFile.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) std::abort();
        written += std::size_t(n);
    }
    const timespec times[2] = {{++stamp, 0}, {stamp, 0}};
    if (::futimens(fd, times) != 0) std::abort();
    ::close(fd);
}

// What each value stored under any spelling of the name allows the read to give.
struct Allowed {
    bool defaultName = true;
    bool empty = false;
    bool wrongType = false;
    QStringList texts;
};

Allowed AllowedResults(const QByteArray& bytes) {
    Allowed allowed;
    const QSettings stored(SettingsFile, QSettings::IniFormat);
    for (const QString& key : stored.childKeys()) {
        if (key.compare(QLatin1String("filename"), Qt::CaseInsensitive) != 0) continue;
        allowed.defaultName = false;
        const QVariant value = stored.value(key);
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            const qsizetype nul = text.indexOf(QChar(0));
            allowed.texts.append(nul < 0 ? text : text.left(nul));
        } else if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty()) {
            allowed.empty = true;
        } else if (!value.isValid() && bytes.contains("@Invalid()")) {
            // Qt's marker for a value without a type: no data, or data of no
            // kind, so an empty name and the error are both fair readings.
            // Otherwise an invalid value is a typed one Qt could not decode,
            // which is data of a kind other than text.
            allowed.empty = true;
            allowed.wrongType = true;
        } else {
            allowed.wrongType = true;
        }
    }
    return allowed;
}

} // namespace

// A damaged @Variant may declare a length of many gigabytes, and Qt asks for
// the whole block before it reads a byte. An ordinary build gets the address
// space untouched, or null from malloc, and the read fails as for any damaged
// value. The sanitizer's allocator would write the block's shadow (an eighth
// of it) or stop the run instead: above a gigabyte it answers null here.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A config home of the run's own, set before Qt first looks it up, so the
    // user's settings are never read or written; no system-wide folders either.
    char home[] = "/tmp/fuzz_settingsread.XXXXXX";
    if (!::mkdtemp(home)) std::abort();
    ::setenv("XDG_CONFIG_HOME", home, 1);
    ::setenv("XDG_CONFIG_DIRS", home, 1);
    Home.path = QString::fromLocal8Bit(home);
    ProgramDir = QStringLiteral("/opt/plimsek/");
    const QString folder = QString::fromLocal8Bit(home) + QStringLiteral("/Velmar");
    if (!QDir().mkpath(folder)) std::abort();
    SettingsFile = folder + QStringLiteral("/Plimsek.conf");
    const QSettings program(QSettings::NativeFormat, QSettings::UserScope, "Velmar", "Plimsek");
    if (program.fileName() != SettingsFile) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteSettingsFile(data, size);
    QString result;
    bool failed = false;
    try {
        result = ReadDrawingFileName();
    } catch (const SettingsError& error) {
        failed = true;
        result = QString::fromStdString(error.what());
    }

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Allowed allowed = AllowedResults(bytes);
    if (failed) {
        if (result != WrongType) Fail("an error other than the wrong type", result);
        if (!allowed.wrongType)
            Fail("the wrong-type error for a file that holds only text", result);
        return 0;
    }
    if (allowed.defaultName) {
        if (result != DefaultName) Fail("not the default name for a file without the name", result);
        return 0;
    }
    if (allowed.texts.contains(result)) return 0;
    if (result.isEmpty()) {
        if (allowed.empty) return 0;
        if (allowed.wrongType) Fail("an empty name for a value of a kind other than text", result);
    }
    Fail("a name that is not stored under any spelling of the name", result);
}
