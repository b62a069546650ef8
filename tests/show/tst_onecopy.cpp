// Never two full-screen copies: the real program on an Xvfb of the test's own,
// and plimsek-convert --show run on it again and again, as a file manager's
// Open With runs it while Plimsek is still showing the last drawing.

#include "../window/OwnXServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

using plimsek::test::OwnXServer;

namespace {

// The orderly end and a start take well under a second; this leaves a loaded
// machine room.
constexpr int Wait = 20000;

QString LockHolder(const QString& runtime) {
    QFile lock(runtime + QStringLiteral("/plimsek.lock"));
    return lock.open(QIODevice::ReadOnly) ? QString::fromLatin1(lock.readAll().trimmed())
                                          : QString();
}

} // namespace

class TestOneCopy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showEndsTheRunningCopyFirst();
    void aCopyThatDoesNotEndChangesNothing();
    void cleanup();

private:
    // A Plimsek started directly, or --show, which becomes one.
    QProcess* Start(const QString& program, const QStringList& arguments);
    // Every Plimsek running in this test's session, by their process ids.
    QStringList Running() const;
    QString Remembered() const;
    // The process holds the lock, and so is the one copy full screen.
    bool Holds(const QProcess* process) const;
    // It holds the lock and is Plimsek by now, one that ends in order on a
    // signal: a --show holds the lock from before it becomes the program.
    bool Ready(const QProcess* process) const;

    std::unique_ptr<OwnXServer> Server;
    QTemporaryDir Home;
    QProcessEnvironment Environment;
    std::vector<std::unique_ptr<QProcess>> Processes;
};

void TestOneCopy::initTestCase() {
    Server = std::make_unique<OwnXServer>("640x480x24");
    QVERIFY2(!Server->Display().isEmpty(), "no Xvfb");
    QVERIFY(Home.isValid());
    QVERIFY(QDir(Home.path()).mkpath(QStringLiteral("run")));
    QFile::setPermissions(Home.path() + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(Server->Display()));
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Environment.insert(QStringLiteral("HOME"), Home.path());
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.path() + QStringLiteral("/config"));
    Environment.insert(QStringLiteral("XDG_DATA_HOME"), Home.path() + QStringLiteral("/data"));
    Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Home.path() + QStringLiteral("/run"));
}

void TestOneCopy::cleanup() {
    for (const auto& process : Processes) {
        if (process->state() == QProcess::NotRunning) continue;
        ::kill(static_cast<pid_t>(process->processId()), SIGCONT);
        process->terminate();
        if (!process->waitForFinished(Wait)) process->kill();
        process->waitForFinished();
    }
    Processes.clear();
}

QProcess* TestOneCopy::Start(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    process->waitForStarted();
    Processes.push_back(std::move(process));
    return Processes.back().get();
}

QStringList TestOneCopy::Running() const {
    const QString program = QFileInfo(QStringLiteral(PROGRAM)).canonicalFilePath();
    const QByteArray ours = "XDG_RUNTIME_DIR=" + Environment.value("XDG_RUNTIME_DIR").toLocal8Bit();
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != program) continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) &&
            environment.readAll().split('\0').contains(ours))
            found << pid;
    }
    return found;
}

QString TestOneCopy::Remembered() const {
    return QSettings(Home.path() + QStringLiteral("/config/Velmar/Plimsek.conf"),
                     QSettings::IniFormat)
        .value(QStringLiteral("FileName"))
        .toString();
}

bool TestOneCopy::Holds(const QProcess* process) const {
    return process->state() == QProcess::Running &&
           LockHolder(Environment.value("XDG_RUNTIME_DIR")) ==
               QString::number(process->processId());
}

bool TestOneCopy::Ready(const QProcess* process) const {
    if (!Holds(process)) return false;
    QFile status(QStringLiteral("/proc/%1/status").arg(process->processId()));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

void TestOneCopy::showEndsTheRunningCopyFirst() {
    const QString square = QStringLiteral(FIXTURES "/square.dxf");
    const QString plate = QStringLiteral(SHOW_FIXTURES "/plate.dxf");
    const QString plateKept = Home.path() + QStringLiteral("/data/Plimsek/drawings/plate.dxf");
    QSettings(Home.path() + QStringLiteral("/config/Velmar/Plimsek.conf"), QSettings::IniFormat)
        .setValue(QStringLiteral("FileName"), square);
    QProcess* running = Start(QStringLiteral(PROGRAM), {});
    QTRY_VERIFY_WITH_TIMEOUT(Ready(running), Wait);

    // Each round asks the copy before it to end: a drawing that shows as it
    // stands, one converted, and several files, of which the first is shown.
    struct Round {
        QStringList files;
        QString shown;
    };
    const std::vector<Round> rounds = {
        {{plate}, plateKept},      {{square}, square},           {{plate}, plateKept},
        {{square, plate}, square}, {{plate, square}, plateKept}, {{square}, square},
    };
    for (const Round& round : rounds) {
        QProcess* next =
            Start(QStringLiteral(CONVERT), QStringList{"--quiet", "--show"} + round.files);
        QVERIFY2(running->waitForFinished(Wait), "the running copy did not end");
        QCOMPARE(running->exitStatus(), QProcess::NormalExit);
        QCOMPARE(running->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(Ready(next), Wait);
        QCOMPARE(Running(), QStringList{QString::number(next->processId())});
        // Written after the running copy wrote its own at its exit.
        QCOMPARE(Remembered(), round.shown);
        running = next;
    }
    QVERIFY(QFileInfo::exists(plateKept));
    QCOMPARE(QDir(Home.path() + QStringLiteral("/data/Plimsek/drawings")).entryList(QDir::Files),
             QStringList{QStringLiteral("plate.dxf")});

    running->terminate();
    QVERIFY(running->waitForFinished(Wait));
    QCOMPARE(running->exitCode(), 0);
    QCOMPARE(Remembered(), square);
    QVERIFY(Running().isEmpty());
}

void TestOneCopy::aCopyThatDoesNotEndChangesNothing() {
    const QString square = QStringLiteral(FIXTURES "/square.dxf");
    QSettings(Home.path() + QStringLiteral("/config/Velmar/Plimsek.conf"), QSettings::IniFormat)
        .setValue(QStringLiteral("FileName"), square);
    QProcess* running = Start(QStringLiteral(PROGRAM), {});
    QTRY_VERIFY_WITH_TIMEOUT(Ready(running), Wait);
    // Stopped, it cannot answer: the signal waits until it runs on.
    ::kill(static_cast<pid_t>(running->processId()), SIGSTOP);

    // Without a display, so the message comes on standard error alone, no box to close.
    QProcessEnvironment noDisplay = Environment;
    noDisplay.remove(QStringLiteral("DISPLAY"));
    noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess show;
    show.setProcessEnvironment(noDisplay);
    show.start(QStringLiteral(CONVERT),
               {QStringLiteral("--show"), QStringLiteral(SHOW_FIXTURES "/plate.dxf")});
    QVERIFY(show.waitForFinished(Wait + 10000));
    const QByteArray errors = show.readAllStandardError();
    QCOMPARE(show.exitCode(), 1);
    QVERIFY2(errors.contains("plimsek-convert: Plimsek is already running (process " +
                             QByteArray::number(running->processId()) +
                             ") and did not end within 10 seconds; the drawing was not changed.\n"),
             errors.constData());
    QCOMPARE(Remembered(), square);
    QVERIFY(Holds(running));
    QCOMPARE(Running(), QStringList{QString::number(running->processId())});

    // Let run on, it ends as it was asked to, keeping its own drawing.
    ::kill(static_cast<pid_t>(running->processId()), SIGCONT);
    QVERIFY(running->waitForFinished(Wait));
    QCOMPARE(running->exitCode(), 0);
    QCOMPARE(Remembered(), square);
}

QTEST_GUILESS_MAIN(TestOneCopy)
#include "tst_onecopy.moc"
