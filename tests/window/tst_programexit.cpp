#include "../CatchesSignal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using plimsek::test::Catches;

namespace {

// The orderly end after a signal takes milliseconds; this leaves a loaded
// machine room and still fails in seconds when the signal goes unheeded.
constexpr int EndWait = 3000;

} // namespace

// The real program, ended the way a session manager or a terminal ends it.
class TestProgramExit : public QObject {
    Q_OBJECT

private slots:
    void signalEndsTheProgramInOrder_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("drawing");
        QTest::addColumn<bool>("storeBlocked");
        QTest::addColumn<bool>("lockLeft");
        const QString square = QStringLiteral(FIXTURES "/square.dxf");
        QTest::newRow("SIGTERM") << int(SIGTERM) << square << false << false;
        QTest::newRow("SIGINT") << int(SIGINT) << square << false << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << square << false << false;
        QTest::newRow("SIGTERM over the start-up error box")
            << int(SIGTERM) << QStringLiteral(FIXTURES "/absent.dxf") << false << false;
        // A failed write is told on standard error: nobody is there to click OK.
        QTest::newRow("SIGTERM, setting not written") << int(SIGTERM) << QString() << true << false;
        QTest::newRow("SIGINT, setting not written") << int(SIGINT) << QString() << true << false;
        QTest::newRow("SIGHUP, setting not written") << int(SIGHUP) << QString() << true << false;
        // An earlier run killed as it took the settings' lock left the lock file
        // empty; the write must not wait for it to grow old.
        QTest::newRow("SIGTERM, lock file left empty") << int(SIGTERM) << square << false << true;
    }
    void signalEndsTheProgramInOrder() {
        QFETCH(int, signal);
        QFETCH(QString, drawing);
        QFETCH(bool, storeBlocked);
        QFETCH(bool, lockLeft);
        QTemporaryDir config;
        const QString settingsFile = config.path() + QStringLiteral("/Velmar/Plimsek.conf");
        if (storeBlocked) {
            // A file where the settings folder should be; the default drawing loads.
            QFile blocker(config.path() + QStringLiteral("/Velmar"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            // Spelt as the read asks for it, so the exit's own "FileName" tells that it wrote.
            QSettings(settingsFile, QSettings::IniFormat)
                .setValue(QStringLiteral("Filename"), drawing);
        }
        const QString lockFile = settingsFile + QStringLiteral(".lock");
        if (lockLeft) QVERIFY(QFile(lockFile).open(QIODevice::WriteOnly));

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PROGRAM), {});
        QVERIFY(program.waitForStarted());
        const bool caught = QTest::qWaitFor(
            [&] {
                return program.state() != QProcess::Running || Catches(program.processId(), signal);
            },
            10000);
        QVERIFY2(caught && program.state() == QProcess::Running,
                 caught ? "ended before the signal" : "the signal is not caught");

        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY2(program.waitForFinished(EndWait),
                 qPrintable(QStringLiteral("still running %1 ms after the signal").arg(EndWait)));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QByteArray errors = program.readAllStandardError();
        if (storeBlocked) {
            QVERIFY2(errors.contains("Plimsek: Failed to create key Plimsek.\n"),
                     errors.constData());
            return;
        }
        QVERIFY2(!errors.contains("Failed"), errors.constData());
        const QSettings written(settingsFile, QSettings::IniFormat);
        QCOMPARE(written.childKeys(), QStringList{QStringLiteral("FileName")});
        QCOMPARE(written.value(QStringLiteral("FileName")).toString(), drawing);
        QVERIFY(!QFile::exists(lockFile));
    }

    // Started where no window system answers: one line naming the display, as a
    // command-line program says it, instead of Qt's abort and core dump.
    void noDisplayEndsWithAMessage_data() {
        QTest::addColumn<QStringList>("settings"); // NAME=value, or NAME alone to leave it out
        QTest::addColumn<QByteArray>("message");
        const QStringList noSession{QStringLiteral("WAYLAND_DISPLAY"),
                                    QStringLiteral("QT_QPA_PLATFORM"),
                                    QStringLiteral("XDG_SESSION_TYPE")};
        QTest::newRow("X server not there")
            << noSession + QStringList{QStringLiteral("DISPLAY=:4711")}
            << QByteArray("plimsek: cannot open X display ':4711'\n");
        QTest::newRow("no display named") << noSession + QStringList{QStringLiteral("DISPLAY")}
                                          << QByteArray("plimsek: cannot open X display ''\n");
        QTest::newRow("Wayland compositor not there")
            << QStringList{QStringLiteral("DISPLAY"), QStringLiteral("QT_QPA_PLATFORM=wayland"),
                           QStringLiteral("WAYLAND_DISPLAY=plimsek-nowhere")}
            << QByteArray("plimsek: cannot open Wayland display 'plimsek-nowhere'\n");
    }
    void noDisplayEndsWithAMessage() {
        QFETCH(QStringList, settings);
        QFETCH(QByteArray, message);
        QTemporaryDir config, runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (const QString& setting : settings) {
            if (setting.contains(QLatin1Char('=')))
                environment.insert(setting.section(QLatin1Char('='), 0, 0),
                                   setting.section(QLatin1Char('='), 1));
            else
                environment.remove(setting);
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PROGRAM), {});
        QVERIFY(program.waitForFinished(10000));
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, errors.constData());
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(errors, message);
        QVERIFY(QDir(config.path()).isEmpty()); // it never started, so it wrote no setting
    }
};

QTEST_GUILESS_MAIN(TestProgramExit)
#include "tst_programexit.moc"
