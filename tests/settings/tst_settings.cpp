// The remembered drawing against a real settings file. XDG_CONFIG_HOME points
// into a temporary folder before Qt first looks it up, so the user's own
// settings are never touched and the file under test is the one the program
// itself would use.

#include "ProgramDir.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#endif

using namespace plimsek;

namespace {

// Runs any callable and turns a SettingsError into its text, so a test can compare the message as
// plain data. No error gives a null string, which compares equal to the "" in the rows; an
// exception of another type passes through.
QString ErrorOf(const auto& action) {
    try {
        action();
    } catch (const SettingsError& error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

// Runs `action` as a user who may not read what the owner forbids: root may
// read anything, so as root this thread's file system checks are made for
// another user (setfsuid), who is let into the settings home for the purpose.
QString AsUserWhoMayNotRead(const std::function<QString()>& action, const QString& home) {
#ifdef Q_OS_LINUX
    // For an ordinary user the permission bits already hold, so the action runs unchanged.
    if (::geteuid() != 0) return action();
    // A QTemporaryDir is open to its owner alone. The other user needs read and enter rights on
    // both folders, or the read would fail on the way in and not at the file the test is about.
    const QFile::Permissions open =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    const QStringList folders{home, home + "/Velmar"};
    for (const QString& folder : folders)
        QFile::setPermissions(folder, open);
    ::setfsuid(65534);
    // setfsuid changes the calling thread only, so the action must do its file access on this
    // thread. It should also return normally, as it does when wrapped in ErrorOf, because the
    // identity is put back on the next line.
    const QString result = action();
    ::setfsuid(0);
    for (const QString& folder : folders)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return result;
#else
    return action();
#endif
}

} // namespace

// QTest runs the private slots in the order they are declared, calls init() before each test
// function and again before each data row, and pairs a test with the rows of the function of the
// same name plus "_data". A new test therefore has to be declared among the private slots.
class TestSettings : public QObject {
    Q_OBJECT

public:
    // Takes paths, not the folders themselves: the QTemporaryDir objects stay in main and must
    // outlive the test.
    TestSettings(QString configHome, QString configDirs)
        : configHome_(std::move(configHome)), configDirs_(std::move(configDirs)) {}

private slots:
    void initTestCase();
    void init();

    void programDirOf_data();
    void programDirOf();

    void firstRunGivesDefaultAndWritesNothing();
    void roundTrip_data();
    void roundTrip();
    void handWrittenValue_data();
    void handWrittenValue();
    void unreadableFileFailsTheRead_data();
    void unreadableFileFailsTheRead();
    void otherStoresAreNeitherReadNorCopied_data();
    void otherStoresAreNeitherReadNorCopied();
    void writeLeavesOneSpellingAndOtherValues();
    void badlyFormedFileIsReplaced();
    void failedWrite_data();
    void failedWrite();
    void exitsAtOnceLeaveOneWholeFile();
    void lockHeldByALiveProcessDelaysTheWriteOnly();
    void leftTemporaries_data();
    void leftTemporaries();

private:
    // QSettings makes the organisation a folder and the application a file in it; initTestCase
    // checks that this path is the one it really uses.
    QString folder() const { return configHome_ + "/Velmar"; }
    QString file() const { return folder() + "/Plimsek.conf"; }
    void writeFile(const QByteArray& content) const { writeFileAt(file(), content); }
    // Gives an empty array both for an empty file and for one that cannot be opened, so a missing
    // file never matches expected content.
    QByteArray readFile() const;
    // Another store QSettings knows of, by where it lies: "home/..." under
    // XDG_CONFIG_HOME, "dirs/..." under XDG_CONFIG_DIRS.
    QString otherStore(const QString& where) const;
    static void writeFileAt(const QString& path, const QByteArray& content);

    QString configHome_;
    QString configDirs_;
};

// Sets the global folder from which the default drawing is made, so that the tests can expect
// /opt/plimsek/1.dxf. The check after it stops the run early if QSettings would look anywhere but
// in the temporary home.
void TestSettings::initTestCase() {
    ProgramDir = "/opt/plimsek/";
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Velmar", "Plimsek");
    QCOMPARE(settings.fileName(), file());
}

// Gives each test and each row empty stores. Most of these removals usually find nothing, so only
// the last step, which has to leave an existing empty folder, is checked.
void TestSettings::init() {
    QFile::remove(folder()); // a failed-write case may leave a file in its place
    QDir(folder()).removeRecursively();
    QFile::remove(configHome_ + "/Velmar.conf");
    QVERIFY(QDir(configDirs_).removeRecursively() && QDir().mkpath(configDirs_));
}

// Splits at the first slash: "dirs/Velmar/Plimsek.conf" gives the place "dirs" and the rest
// "Velmar/Plimsek.conf", which is put under configDirs_. Any place other than "home" means
// configDirs_.
QString TestSettings::otherStore(const QString& where) const {
    const QString place = where.section('/', 0, 0);
    return (place == "home" ? configHome_ : configDirs_) + '/' + where.section('/', 1);
}

void TestSettings::writeFileAt(const QString& path, const QByteArray& content) {
    // Makes the parent folders as needed, so callers can write straight after init() has removed
    // them. A failed check in here returns from this helper only, though the test is marked as
    // failed.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(content), content.size());
    // The bytes must be out before the time is set; otherwise closing the file would write them
    // and date it anew.
    QVERIFY(out.flush());
    // QSettings keeps files it has read in a cache that it trusts while size
    // and modification time stay the same; two rows of equal length written
    // within one clock tick would otherwise read the first row's values.
    static QDateTime stamp = QDateTime::currentDateTimeUtc().addDays(-1);
    // The stamp lives across tests, so each file written here is dated one second after the one
    // before. Starting a day back also keeps these dates apart from those of the program's own
    // writes, which carry the present time.
    stamp = stamp.addSecs(1);
    QVERIFY(out.setFileTime(stamp, QFileDevice::FileModificationTime));
}

QByteArray TestSettings::readFile() const {
    QFile in(file());
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void TestSettings::programDirOf_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");

    QTest::newRow("windows") << R"(C:\Apps\Saver\prog.exe)" << QChar('\\') << R"(C:\Apps\Saver\)";
    QTest::newRow("linux") << "/usr/lib/plimsek/Plimsek" << QChar('/') << "/usr/lib/plimsek/";
    // With no separator found, the result is the first character of the path and not an empty
    // string: "prog.exe" gives "p".
    QTest::newRow("no separator") << "prog.exe" << QChar('/') << "p";
    QTest::newRow("root") << "/x" << QChar('/') << "/";
    // The expected "/" is again just the first character, kept because no backslash was found; it
    // is not a match of the slash.
    QTest::newRow("only the platform's separator counts") << "/usr/lib/prog" << QChar('\\') << "/";
    QTest::newRow("separator at the end") << "/usr/lib/" << QChar('/') << "/usr/lib/";
    QTest::newRow("one character") << "x" << QChar('/') << "x";
    // There is no first character to keep here, so the result is empty.
    QTest::newRow("empty") << "" << QChar('/') << "";
    QTest::newRow("unc") << R"(\\server\share\p.exe)" << QChar('\\') << R"(\\server\share\)";
}

// The separator is an argument, so Windows and Linux paths are both checked on whichever platform
// runs the test.
void TestSettings::programDirOf() {
    QFETCH(QString, path);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(ProgramDirOf(path, separator), expected);
}

void TestSettings::firstRunGivesDefaultAndWritesNothing() {
    QCOMPARE(ReadDrawingFileName(), QString("/opt/plimsek/1.dxf"));
    // Reading must not create the file as a side effect.
    QVERIFY(!QFile::exists(file()));
}

void TestSettings::roundTrip_data() {
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "/home/anna/ship.dxf";
    QTest::newRow("windows path") << R"(C:\Drawings\My ship.dxf)";
    // In an INI file a bare comma makes a list, a semicolon starts a comment and quotes delimit
    // text, so this name survives only if it is escaped on writing.
    QTest::newRow("ini syntax inside") << "/a, b; c=d #e [f]/\"g\".dxf";
    // QSettings marks typed values with a leading @. A name that starts like one must come back as
    // text, not as a byte array.
    QTest::newRow("looks like a typed value") << "@ByteArray(x)";
    QTest::newRow("cyrillic") << QString::fromUtf8("/home/анна/корабль.dxf");
    // An empty name that was stored is a value of its own and must not turn into the default
    // drawing.
    QTest::newRow("empty") << "";
}

void TestSettings::roundTrip() {
    QFETCH(QString, name);
    WriteDrawingFileName(name);
    // Looks at the file itself, so the value and its exact spelling are known to be on disk before
    // the read-back.
    QVERIFY(readFile().contains("FileName="));
    QCOMPARE(ReadDrawingFileName(), name);
}

void TestSettings::handWrittenValue_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("error");

    // The read names the value 'Filename', while the write errors in failedWrite_data say
    // 'FileName'. Both are compared letter by letter.
    const QString wrongType = "Invalid data type for 'Filename'";
    QTest::newRow("lower case") << QByteArray("[General]\nfilename=/a.dxf\n") << "/a.dxf"
                                << "";
    // Keys ahead of any section line belong to the General section, so this finds the same value
    // as the row above.
    QTest::newRow("upper case, no section line") << QByteArray("FILENAME=/b.dxf\r\n") << "/b.dxf"
                                                 << "";
    // Only a hand-edited file has two spellings; the program's own wins, either way round.
    QTest::newRow("FILENAME, then FileName")
        << QByteArray("FILENAME=/upper.dxf\nFileName=/own.dxf\n") << "/own.dxf"
        << "";
    QTest::newRow("FileName, then FILENAME")
        << QByteArray("FileName=/own.dxf\nFILENAME=/upper.dxf\n") << "/own.dxf"
        << "";
    QTest::newRow("empty value") << QByteArray("FileName=\n") << ""
                                 << "";
    // Only the empty byte array passes as empty text; the row with "x" inside it is a type error.
    QTest::newRow("empty byte array holds no data") << QByteArray("FileName=@ByteArray()\n") << ""
                                                    << "";
    QTest::newRow("quoted comma is text") << QByteArray("FileName=\"a, b.dxf\"\n") << "a, b.dxf"
                                          << "";
    // The doubled backslash puts the two characters \0 into the file. QSettings decodes them to a
    // NUL, and the name stops there, without "junk".
    QTest::newRow("text ends at NUL") << QByteArray("FileName=a.dxf\\0junk\n") << "a.dxf"
                                      << "";
    QTest::newRow("byte array") << QByteArray("FileName=@ByteArray(x)\n") << "" << wrongType;
    QTest::newRow("list") << QByteArray("FileName=a, b\n") << "" << wrongType;
    QTest::newRow("rectangle") << QByteArray("FileName=@Rect(1 2 3 4)\n") << "" << wrongType;
    // QSettings makes an invalid value of a typed value it cannot decode.
    QTest::newRow("damaged variant")
        << QByteArray("FileName=@Variant(garbage)\n") << "" << wrongType;
    QTest::newRow("variant of an unknown type")
        << QByteArray("FileName=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1cQ)\n") << "" << wrongType;
    QTest::newRow("empty variant") << QByteArray("FileName=@Variant()\n") << "" << wrongType;
    QTest::newRow("value of no type") << QByteArray("FileName=@Invalid()\n") << "" << wrongType;
    // Qt asks for the block a damaged length declares before reading it; what
    // a machine cannot give makes the value undecodable, not the program end.
    QTest::newRow("variant declaring gigabytes")
        << QByteArray("FileName=@Variant(\\0\\0\\0\\te(()\n") << "" << wrongType;
    QTest::newRow("variant holding a number")
        << QByteArray("FileName=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\0\\x5)\n") << "" << wrongType;
    // In a named section the key is Other/FileName, which is a different value, so the default
    // applies and no error is raised.
    QTest::newRow("other section only")
        << QByteArray("[Other]\nFileName=/c.dxf\n") << "/opt/plimsek/1.dxf"
        << "";
    QTest::newRow("other value only") << QByteArray("Name=/d.dxf\n") << "/opt/plimsek/1.dxf"
                                      << "";
}

void TestSettings::handWrittenValue() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(QString, error);

    writeFile(content);
    // Stays empty when the read throws, which is why the rows that expect an error also expect "".
    QString result;
    QCOMPARE(ErrorOf([&] { result = ReadDrawingFileName(); }), error);
    QCOMPARE(result, expected);
    // A read leaves the file as it was, byte for byte, even when the value is odd or damaged.
    QCOMPARE(readFile(), content);
}

void TestSettings::unreadableFileFailsTheRead_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("a link to a folder") << "link to a folder";
    QTest::newRow("a link to a file the user may not read") << "link to an unreadable file";
}

// Not the default drawing, silently: a store that is there but cannot be read
// fails the read, as a value of the wrong kind does.
void TestSettings::unreadableFileFailsTheRead() {
    QFETCH(QString, obstacle);
    QVERIFY(QDir().mkpath(folder()));
    // Lies inside the settings folder, so init() removes it, and AsUserWhoMayNotRead opens the way
    // to it.
    const QString elsewhere = folder() + "/elsewhere";
    if (obstacle == "folder") {
        QVERIFY(QDir().mkpath(file()));
    } else if (obstacle == "link to a folder") {
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, file()));
    } else {
        writeFileAt(elsewhere, "FileName=/secret.dxf\n");
        // Without the read bit even an ordinary owner cannot open the file, so the row works with
        // and without root.
        QVERIFY(QFile::setPermissions(elsewhere, QFile::WriteOwner));
        QVERIFY(QFile::link(elsewhere, file()));
    }
    const QString error =
        AsUserWhoMayNotRead([this] { return ErrorOf(ReadDrawingFileName); }, configHome_);
    QCOMPARE(error, QString("Failed to get data for 'Filename'"));
}

void TestSettings::otherStoresAreNeitherReadNorCopied_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<QString>("expected");

    const QString byDefault = "/opt/plimsek/1.dxf";
    QTest::newRow("organisation's file") << "home/Velmar.conf" << QByteArray() << byDefault;
    QTest::newRow("system-wide file") << "dirs/Velmar/Plimsek.conf" << QByteArray() << byDefault;
    QTest::newRow("system-wide organisation's file")
        << "dirs/Velmar.conf" << QByteArray() << byDefault;
    // An own file that lacks the value must lead to the default as well, not on to the next store.
    QTest::newRow("own file without the value")
        << "dirs/Velmar/Plimsek.conf" << QByteArray("Name=/d.dxf\n") << byDefault;
    QTest::newRow("own value wins")
        << "home/Velmar.conf" << QByteArray("FileName=/own.dxf\n") << "/own.dxf";
}

// As a run does it: read at start, write back at exit.
void TestSettings::otherStoresAreNeitherReadNorCopied() {
    QFETCH(QString, where);
    QFETCH(QByteArray, own);
    QFETCH(QString, expected);

    // Extra is there to betray copying: if the write carried the other store over, this key would
    // turn up in the program's own file.
    const QByteArray other = "[General]\nFileName=/other.dxf\nExtra=1\n";
    writeFileAt(otherStore(where), other);
    // An empty array in the row means that the program has no file of its own yet.
    if (!own.isEmpty()) writeFile(own);
    const QString name = ReadDrawingFileName();
    QCOMPARE(name, expected);
    WriteDrawingFileName(name);

    // Opened by path, QSettings reads this one file and no fallback stores, so the keys listed are
    // those really written.
    const QSettings written(file(), QSettings::IniFormat);
    QStringList keys = written.childKeys();
    keys.sort();
    QCOMPARE(keys,
             own.startsWith("Name=") ? QStringList({"FileName", "Name"}) : QStringList{"FileName"});
    QCOMPARE(written.value("FileName").toString(), expected);
    QFile otherFile(otherStore(where));
    QVERIFY(otherFile.open(QIODevice::ReadOnly));
    QCOMPARE(otherFile.readAll(), other);
}

void TestSettings::writeLeavesOneSpellingAndOtherValues() {
    writeFile("[General]\nFILENAME=/old.dxf\nfilename=/older.dxf\nKeep=this\n");
    WriteDrawingFileName("/new.dxf");

    const QString text = QString::fromUtf8(readFile());
    // Multiline lets ^ match at each line start, so the count covers every spelling of the key and
    // not just one on the first line.
    static const QRegularExpression anySpelling("^filename=",
                                                QRegularExpression::MultilineOption |
                                                    QRegularExpression::CaseInsensitiveOption);
    QCOMPARE(text.count(anySpelling), 1);
    QVERIFY2(text.contains("\nFileName=/new.dxf\n"), qPrintable(text));
    QVERIFY2(text.contains("\nKeep=this\n"), qPrintable(text));
    QCOMPARE(ReadDrawingFileName(), QString("/new.dxf"));
}

void TestSettings::badlyFormedFileIsReplaced() {
    // The section line lacks its closing bracket and a control character follows, so the file does
    // not parse cleanly. The write must still go through.
    const QByteArray before = "[General\nFileName=/old.dxf\n\x01junk=\n";
    writeFile(before);
    WriteDrawingFileName("/new.dxf");
    QVERIFY(readFile() != before);
    QCOMPARE(ReadDrawingFileName(), QString("/new.dxf"));
}

void TestSettings::failedWrite_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("error");

    const QString notSaved = "Failed to set data for 'FileName'";
    const QByteArray old = "[General]\nFileName=/old.dxf\n";
    // Permission bits do not stop root, so each obstacle is one that does.
    QTest::newRow("folder is a file")
        << "folder is a file" << QByteArray() << "Failed to create key Plimsek";
    QTest::newRow("file is a folder") << "file is a folder" << QByteArray() << notSaved;
    // The last word is the limit in bytes that failedWrite sets: 0 refuses the first byte, while
    // 100 lets the start of the file through and then stops.
    QTest::newRow("disk refuses the data") << "size limit 0" << old << notSaved;
    QTest::newRow("disk refuses, old file badly formed")
        << "size limit 0" << QByteArray("[General\nFileName=/old.dxf\n") << notSaved;
    QTest::newRow("disk fills during the write") << "size limit 100" << old << notSaved;
}

void TestSettings::failedWrite() {
    QFETCH(QString, obstacle);
    QFETCH(QByteArray, before);
    QFETCH(QString, error);

    // The name is 505 characters long, so the new file is sure to exceed the limit of 100 bytes
    // and the write breaks off partway.
    const auto write = [] { WriteDrawingFileName("/" + QString(500, 'n') + ".dxf"); };
    QString message;
    if (obstacle == "folder is a file") {
        QFile blocker(folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        message = ErrorOf(write);
        // The failed write must also leave the obstacle alone, not delete it to make room.
        QVERIFY(QFileInfo(folder()).isFile());
    } else if (obstacle == "file is a folder") {
        QVERIFY(QDir().mkpath(file()));
        message = ErrorOf(write);
        QVERIFY(QFileInfo(file()).isDir());
    } else {
#ifdef Q_OS_UNIX
        // Like a full disk: the new file cannot be written out, and the old
        // one must be left as it was.
        writeFile(before);
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit tight = saved;
        // Only the soft limit is lowered. The hard one stays, so the old value can be set again
        // without special rights.
        tight.rlim_cur = obstacle.section(' ', -1).toULongLong();
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        message = ErrorOf(write);
        // The limit binds the whole process, the test's own log included, so it is lifted before
        // any check can print or return.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        // Debian 12's Qt 6.4 has the fault; Debian 13's Qt 6.8 no longer.
        if (obstacle.endsWith(" 100") && QT_VERSION < QT_VERSION_CHECK(6, 8, 0))
            QEXPECT_FAIL("", "Qt 6.4's QSettings ignores a short write and commits the cut file",
                         Abort);
        QCOMPARE(readFile(), before);
        // A failed write must leave no temporary or lock file behind either.
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{"Plimsek.conf"});
#else
        QSKIP("needs a file size limit");
#endif
    }
    QCOMPARE(message, error);
}

// Two programs ending at the same moment write at the same moment. Each child
// run of this test writes its own name this many times.
const char* const WriteAs = "PLIMSEK_TEST_WRITE_AS";
constexpr int Writes = 40;

// Starts this same program twice as a writer and reads the file over and over while both write.
// The children inherit XDG_CONFIG_HOME from the environment main set, so all three processes share
// one file.
void TestSettings::exitsAtOnceLeaveOneWholeFile() {
    writeFile("[General]\nFileName=/before.dxf\n");
    const QStringList names{"/one.dxf", "/other.dxf"};
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString& name : names) {
        auto writer = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(WriteAs, name);
        writer->setProcessEnvironment(environment);
        writer->setProcessChannelMode(QProcess::ForwardedChannels);
        writer->start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(writer->waitForStarted());
        writers.push_back(std::move(writer));
    }
    // Whenever it is looked at, the file is one write or another, whole.
    QStringList whole{"[General]\nFileName=/before.dxf\n"};
    for (const QString& name : names)
        whole.append("[General]\nFileName=" + name + "\n");
    const auto running = [&] {
        for (const auto& writer : writers)
            if (writer->state() != QProcess::NotRunning) return true;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    while (running() && clock.elapsed() < 10000) {
        // A file missing for even a moment would read as empty, which is not in the list, so this
        // also checks that the name always leads to a file.
        const QString seen = QString::fromUtf8(readFile());
        QVERIFY2(whole.contains(seen), qPrintable(seen));
        // Lets QProcess notice that a child has ended; without it state() could stay at Running
        // until the time runs out.
        QCoreApplication::processEvents();
    }
    for (const auto& writer : writers) {
        QVERIFY2(writer->state() == QProcess::NotRunning, "still writing after 10 s");
        QCOMPARE(writer->exitCode(), 0);
    }
    // Either name may be the last one written; which writer wins is left open.
    QVERIFY(names.contains(ReadDrawingFileName()));
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{"Plimsek.conf"});
}

// A process that holds the settings' lock as QSettings takes it, and lives on.
const char* const HoldLock = "PLIMSEK_TEST_HOLD_LOCK";
// Must stay well above the time a write waits for the lock, since the test allows half of it: 60 s
// gives a bound of 30000 ms.
constexpr int HoldSeconds = 60;

void TestSettings::lockHeldByALiveProcessDelaysTheWriteOnly() {
    writeFile("[General]\nFileName=/before.dxf\n");
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(HoldLock, file() + ".lock");
    holder.setProcessEnvironment(environment);
    // Keeps the child's output readable here, because the word "held" is the sign that the lock is
    // taken.
    holder.setProcessChannelMode(QProcess::SeparateChannels);
    holder.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(holder.waitForStarted());
    // Ends the holder on every way out, a failed check included, so it does not keep the lock for
    // the rest of its minute.
    const auto stop = qScopeGuard([&] {
        holder.kill();
        holder.waitForFinished();
    });
    QElapsedTimer clock;
    clock.start();
    // Writing before the holder has the lock would prove nothing, so the test waits for its word
    // first.
    while (!holder.readAllStandardOutput().contains("held") && clock.elapsed() < 30000)
        holder.waitForReadyRead(1000);
    QVERIFY2(clock.elapsed() < 30000, "the holder never took the lock");

    // Bounded far above the wait the write allows itself, far below the
    // holder's life, which the write used to wait out.
    clock.restart();
    WriteDrawingFileName("/new.dxf");
    QVERIFY2(clock.elapsed() < HoldSeconds * 1000 / 2, "waited for the lock's holder");
    // Shows that the write went through while the lock was still held, not because the holder had
    // gone.
    QCOMPARE(holder.state(), QProcess::Running);
    QCOMPARE(ReadDrawingFileName(), QString("/new.dxf"));
}

void TestSettings::leftTemporaries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("age"); // seconds
    QTest::addColumn<bool>("kept");
    // A leftover goes only if its name is the settings file's own plus a dot and six letters or
    // digits, and it is old enough. The rows fix that age no closer than somewhere above 0 and at
    // most 120 seconds; each later row breaks one condition and is kept.
    QTest::newRow("left by a run killed as it renamed") << "Plimsek.conf.aBcXyZ" << 120 << false;
    QTest::newRow("left a day ago") << "Plimsek.conf.Q7w2Er" << 86400 << false;
    QTest::newRow("another copy's, being written") << "Plimsek.conf.aBcXyZ" << 0 << true;
    QTest::newRow("longer suffix") << "Plimsek.conf.aBcXyZw" << 120 << true;
    QTest::newRow("shorter suffix") << "Plimsek.conf.bak" << 120 << true;
    QTest::newRow("not letters") << "Plimsek.conf.aBc-yZ" << 120 << true;
    QTest::newRow("another file's") << "Velmar.conf.aBcXyZ" << 120 << true;
}

void TestSettings::leftTemporaries() {
    QFETCH(QString, name);
    QFETCH(int, age);
    QFETCH(bool, kept);
    writeFile("[General]\nFileName=/before.dxf\n");
    const QString path = folder() + '/' + name;
    {
        // The inner block closes the file before the write under test looks at the folder.
        QFile left(path);
        QVERIFY(left.open(QIODevice::WriteOnly));
        QVERIFY(left.write("[General]\nFileName=/left.dxf\n") > 0);
        QVERIFY(left.flush()); // else the close writes, and dates it now
        QVERIFY(left.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age),
                                 QFileDevice::FileModificationTime));
    }
    WriteDrawingFileName("/new.dxf");
    QCOMPARE(QFileInfo::exists(path), kept);
    QCOMPARE(ReadDrawingFileName(), QString("/new.dxf"));
}

// The program plays three parts. With WriteAs or HoldLock set it is a child of one of the tests
// and must branch off before the temporary folders are made, since it works in its parent's
// settings home. Otherwise it runs the tests.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(WriteAs)) {
        // A writer for exitsAtOnceLeaveOneWholeFile, in its settings home.
        QCoreApplication app(argc, argv);
        const QString name = qEnvironmentVariable(WriteAs);
        try {
            for (int i = 0; i < Writes; ++i)
                WriteDrawingFileName(name);
        } catch (const SettingsError& error) {
            // The parent forwards this channel, so the reason appears in the test's output; the
            // exit code 1 then fails the parent's check.
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        return 0;
    }
    if (qEnvironmentVariableIsSet(HoldLock)) {
        // The holder for lockHeldByALiveProcessDelaysTheWriteOnly.
        QCoreApplication app(argc, argv);
        QLockFile lock(qEnvironmentVariable(HoldLock));
        if (!lock.tryLock(std::chrono::seconds(10))) return 1;
        std::printf("held\n");
        // Output to a pipe is buffered in blocks, so without the flush the parent would not see
        // the word until the sleep is over.
        std::fflush(stdout);
        QThread::sleep(HoldSeconds);
        return 0;
    }
    // The system-wide stores too, so that /etc/xdg is never looked at.
    QTemporaryDir configHome;
    // Both folders are removed when main returns, after the tests have finished with them.
    QTemporaryDir configDirs;
    if (!configHome.isValid() || !configDirs.isValid()) return 2;
    // Set before the first QSettings is made, because Qt keeps the paths it has once looked up.
    // Child processes inherit both variables.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(configDirs.path()));
    QCoreApplication app(argc, argv);
    TestSettings test(configHome.path(), configDirs.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
