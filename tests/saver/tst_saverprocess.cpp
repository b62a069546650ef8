// The display mode as its hosts run it: into a window that someone else made,
// with options on its command line, ended by a signal.

#include "SaverTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <unistd.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace plimsek::test;

namespace {

// A window of the test's own, as a preview pane or a host would make it.
std::unique_ptr<QWindow> MakeHost(QSize size) {
    auto host = std::make_unique<QWindow>();
    host->setFlags(Qt::Window | Qt::FramelessWindowHint);
    host->setGeometry(QRect(QPoint(40, 40), size));
    host->show();
    if (!QTest::qWaitForWindowExposed(host.get())) return nullptr;
    return host;
}

// The root window's mapped children in stacking order, lowest first, each as
// its ID and the process that made it (_NET_WM_PID, which Qt sets).
QStringList MappedWindows(xcb_connection_t* x) {
    QStringList mapped;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
    if (auto* reply = xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, 11, "_NET_WM_PID"), nullptr)) {
        pidAtom = reply->atom;
        free(reply);
    }
    auto* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
    if (tree == nullptr) return mapped;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* attributes =
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, children[i]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!viewable) continue;
        std::uint32_t pid = 0;
        auto* property = xcb_get_property_reply(
            x, xcb_get_property(x, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (property && xcb_get_property_value_length(property) == 4)
            pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(property));
        free(property);
        mapped.append(QStringLiteral("%1:%2").arg(children[i]).arg(pid));
    }
    free(tree);
    return mapped;
}

QImage Grab(const QWindow& window) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(window.winId(), 0, 0, window.width(), window.height())
        .toImage();
}

// The bounds of the held square of corners +-half in an area, its lines 3 pixels wide.
QRect SquareBounds(double half, QSize area) {
    const QPointF low = PixelOf({-half, half}, area);
    const QPointF high = PixelOf({half, -half}, area);
    return QRectF(low, high).toAlignedRect();
}

bool Near(const QRect& seen, const QRect& expected, int slack = 3) {
    return std::abs(seen.left() - expected.left()) <= slack &&
           std::abs(seen.right() - expected.right()) <= slack &&
           std::abs(seen.top() - expected.top()) <= slack &&
           std::abs(seen.bottom() - expected.bottom()) <= slack;
}

QString Describe(const QRect& seen, const QRect& expected) {
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return QStringLiteral("white within %1, expected %2").arg(text(seen), text(expected));
}

// The running processes whose environment holds `mark` (NAME=value), as "PID command".
QStringList ProcessesMarked(const QByteArray& mark) {
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        bool number = false;
        pid.toInt(&number);
        if (!number) continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(mark))
            continue;
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        command.open(QIODevice::ReadOnly);
        found.append(pid + QLatin1Char(' ') +
                     QString::fromLocal8Bit(command.readAll().replace('\0', ' ')).trimmed());
    }
    return found;
}

} // namespace

// A frame is due at the first tick, 200 ms after the display mode has started;
// this leaves a loaded machine room, and a display mode that draws nothing
// fails each check in seconds rather than the run in minutes.
constexpr int FrameWait = 5000;

// Whether `shown` comes true of its frames in that time. Not QTRY_*, which on a
// timeout waits twice as long again to tell how long would have done.
bool Shows(const std::function<bool()>& shown) {
    return QTest::qWaitFor(shown, FrameWait);
}

class TestSaverProcess : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Folder;
    QString Square;
    static constexpr double Half = 80; // file units

    // A fresh settings home and runtime folder for each run, so the test can
    // tell what the display mode wrote and Qt has nothing to complain about.
    struct Run {
        QTemporaryDir config;
        QTemporaryDir runtime;
        QProcess process;

        void Start(const QStringList& arguments, const QStringList& extra = {}) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
            environment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
            // NAME=value sets a variable, NAME alone leaves it out.
            for (const QString& assignment : extra) {
                if (assignment.contains(QLatin1Char('=')))
                    environment.insert(assignment.section(QLatin1Char('='), 0, 0),
                                       assignment.section(QLatin1Char('='), 1));
                else
                    environment.remove(assignment);
            }
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(SAVER), arguments);
        }
        // Empty once it has started: its handler for the host's signal is in
        // place, which it sets once Qt is up. Otherwise how it ended, as soon
        // as it has.
        QString WhyNotUp() {
            const auto upOrEnded = [this] {
                return process.state() != QProcess::Running ||
                       Catches(process.processId(), SIGTERM);
            };
            if (process.waitForStarted() && QTest::qWaitFor(upOrEnded, 10000) &&
                process.state() == QProcess::Running)
                return {};
            return QStringLiteral("not up: exit %1, status %2, stderr: %3")
                .arg(process.exitCode())
                .arg(process.exitStatus())
                .arg(QString::fromLocal8Bit(process.readAllStandardError()));
        }

        // Started in `host` as XScreenSaver starts it, showing `drawing`:
        // why it did not come up, or nothing.
        QString StartIn(const QWindow& host, const QString& drawing,
                        const QStringList& extra = {}) {
            Start({QStringLiteral("--window-id"), QString::number(host.winId()),
                   QStringLiteral("--drawing"), drawing},
                  extra);
            return WhyNotUp();
        }

        ~Run() {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    };

private slots:
    void initTestCase() {
        QVERIFY(Folder.isValid());
        Square = Folder.filePath(QStringLiteral("square.dxf"));
        QVERIFY(WriteFile(Square, HeldSquare(Half)));
    }

    void refusesWhatItCannotUse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("message");
        const QStringList none;
        QTest::newRow("unknown option")
            << QStringList{"--fast"} << none << "unknown option '--fast' \\(try --help\\)";
        QTest::newRow("stray argument")
            << QStringList{"root"} << none << "unexpected argument 'root'";
        QTest::newRow("window ID missing")
            << QStringList{"--window-id"} << none << "--window-id needs a value";
        QTest::newRow("window ID not a number")
            << QStringList{"--window-id", "zz"} << none << "bad window ID 'zz'";
        QTest::newRow("window ID zero")
            << QStringList{"-window-id", "0"} << none << "bad window ID '0'";
        QTest::newRow("window ID negative")
            << QStringList{"--window-id", "-5"} << none << "bad window ID '-5'";
        QTest::newRow("window ID past 32 bits")
            << QStringList{"--window-id=4294967296"} << none << "bad window ID '4294967296'";
        QTest::newRow("hex without digits")
            << QStringList{"--window-id", "0x"} << none << "bad window ID '0x'";
        QTest::newRow("no such window")
            << QStringList{"--window-id", "0x3fffff0"} << none << "no window 0x3fffff0";
        QTest::newRow("no such window, decimal")
            << QStringList{"--window-id", "67108848"} << none << "no window 0x3fffff0";
        // xwininfo's ID as a user may copy it: a leading 0 is no octal, a capital X is hex.
        QTest::newRow("no such window, decimal with a leading zero")
            << QStringList{"--window-id", "067108848"} << none << "no window 0x3fffff0";
        QTest::newRow("no such window, capital X")
            << QStringList{"--window-id", "0X3fffff0"} << none << "no window 0x3fffff0";
        QTest::newRow("no such window, capital hex digits")
            << QStringList{"--window-id", "0x3FFFFF0"} << none << "no window 0x3fffff0";
        QTest::newRow("host's window unusable")
            << QStringList{"--root"} << QStringList{"XSCREENSAVER_WINDOW=0x3fffff0"}
            << "no window 0x3fffff0";
        QTest::newRow("host's window not a number")
            << QStringList{"-root"} << QStringList{"XSCREENSAVER_WINDOW=window"}
            << "bad window ID 'window' in XSCREENSAVER_WINDOW";
        QTest::newRow("drawing missing")
            << QStringList{"--root", "--drawing"} << none << "--drawing needs a value";
        QTest::newRow("drawing empty")
            << QStringList{"--drawing="} << none << "--drawing needs a file name";
        QTest::newRow("value on a flag")
            << QStringList{"--root=1"} << none << "--root takes no value";
        QTest::newRow("no display for a window ID")
            << QStringList{"--window-id", "0x400001"} << QStringList{"DISPLAY="}
            << "cannot open X display ''";
        QTest::newRow("display unreachable")
            << QStringList{"--root"} << QStringList{"DISPLAY=:4711"}
            << "cannot open X display ':4711'";
    }
    void refusesWhatItCannotUse() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(QString, message);
        Run run;
        run.Start(arguments, environment);
        QVERIFY(run.process.waitForFinished(10000));
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 1);
        const QString error = QString::fromLocal8Bit(run.process.readAllStandardError());
        // One line, named after the program, as a host's log shows it.
        QVERIFY2(QRegularExpression(QStringLiteral("^plimsek-saver: %1\n$").arg(message))
                     .match(error)
                     .hasMatch(),
                 qPrintable(error));
        QVERIFY(run.process.readAllStandardOutput().isEmpty());
        QVERIFY(FilesBelow(run.config.path()).isEmpty());
    }

    // Answered without a display, as command-line programs answer.
    void answersOnStandardOutput_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("answer"); // a pattern for the whole output
        QTest::newRow("help") << "--help"
                              << "Usage: plimsek-saver .*--version .*";
        QTest::newRow("version") << "--version"
                                 << "plimsek-saver \\d+\\.\\d+\\.\\d+\n";
    }
    void answersOnStandardOutput() {
        QFETCH(QString, option);
        QFETCH(QString, answer);
        Run run;
        run.Start({option}, {QStringLiteral("DISPLAY")});
        QVERIFY(run.process.waitForFinished(10000));
        QCOMPARE(run.process.exitCode(), 0);
        const QString output = QString::fromLocal8Bit(run.process.readAllStandardOutput());
        const QRegularExpression whole(QRegularExpression::anchoredPattern(answer),
                                       QRegularExpression::DotMatchesEverythingOption);
        QVERIFY2(whole.match(output).hasMatch(), qPrintable(output));
        QVERIFY(run.process.readAllStandardError().isEmpty());
    }

    // Started without a session bus, as under an XScreenSaver of a bare X
    // session, it leaves no bus of its own behind: D-Bus would otherwise start
    // one for it (a dbus-launch and a dbus-daemon), which outlive it.
    void startsNoSessionBus() {
        const auto host = MakeHost({320, 240});
        QVERIFY(host);
        Run run;
        // The processes it leaves inherit its environment, and so this mark.
        const QString mark =
            QStringLiteral("PLIMSEK_TEST_MARK=%1").arg(QCoreApplication::applicationPid());
        const QString notUp =
            run.StartIn(*host, Square, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mark});
        QVERIFY2(notUp.isEmpty(), qPrintable(notUp));
        QVERIFY2(Shows([&] { return CountWhite(Grab(*host)) > 0; }), "nothing white in the window");
        ::kill(static_cast<pid_t>(run.process.processId()), SIGTERM);
        QVERIFY(run.process.waitForFinished(5000));
        QCOMPARE(run.process.exitCode(), 0);
        QVERIFY(run.process.readAllStandardError().isEmpty());
        const QStringList left = ProcessesMarked(mark.toLocal8Bit());
        for (const QString& pid : left)
            ::kill(pid.section(QLatin1Char(' '), 0, 0).toInt(), SIGKILL);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
    }

    // The drawing fills the shorter side of the window it is given, not of
    // the screen, and fits again when that window changes size.
    void fitsTheWindowItIsGiven() {
        const auto host = MakeHost({320, 240});
        QVERIFY(host);
        Run run;
        const QString notUp = run.StartIn(*host, Square);
        QVERIFY2(notUp.isEmpty(), qPrintable(notUp));

        QRect seen;
        const QRect wide = SquareBounds(Half, {320, 240});
        const bool fitsWide = Shows([&] { return Near(seen = WhiteBounds(Grab(*host)), wide); });
        QVERIFY2(fitsWide, qPrintable(Describe(seen, wide)));

        host->resize(200, 300);
        const QRect tall = SquareBounds(Half, {200, 300});
        const bool fitsTall = Shows([&] { return Near(seen = WhiteBounds(Grab(*host)), tall); });
        QVERIFY2(fitsTall, qPrintable(Describe(seen, tall)));
        QCOMPARE(run.process.state(), QProcess::Running);
        QVERIFY(run.process.readAllStandardError().isEmpty());
    }

    // Without a host's window, --root draws over the whole screen, as
    // display modes do on the root window.
    void fillsTheScreenWithoutAHost() {
        QScreen* screen = QGuiApplication::primaryScreen();
        Run run;
        run.Start({QStringLiteral("--root"), QStringLiteral("--drawing"), Square});
        const QString notUp = run.WhyNotUp();
        QVERIFY2(notUp.isEmpty(), qPrintable(notUp));
        const QRect held = SquareBounds(Half, screen->size());
        QRect seen;
        const bool fills =
            Shows([&] { return Near(seen = WhiteBounds(screen->grabWindow(0).toImage()), held); });
        QVERIFY2(fills, qPrintable(Describe(seen, held)));
        ::kill(static_cast<pid_t>(run.process.processId()), SIGTERM);
        QVERIFY(run.process.waitForFinished(5000));
        QCOMPARE(run.process.exitCode(), 0);
        QVERIFY(run.process.readAllStandardError().isEmpty());
    }

    // On the root window of a desktop, --root's window stays below every other
    // window, as a picture on the desktop would: under one mapped before it too.
    void rootWindowIsLowest() {
        const auto other = MakeHost({40, 40});
        QVERIFY(other);
        xcb_connection_t* x =
            qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        QVERIFY(x);
        Run run;
        run.Start({QStringLiteral("--root"), QStringLiteral("--drawing"), Square});
        const QString notUp = run.WhyNotUp();
        QVERIFY2(notUp.isEmpty(), qPrintable(notUp));
        const auto pid = static_cast<std::uint32_t>(run.process.processId());
        QStringList seen; // the mapped windows, lowest first, as ID:process
        const auto lowestIsTheSavers = [&] {
            seen = MappedWindows(x);
            return !seen.isEmpty() && seen.first().endsWith(QStringLiteral(":%1").arg(pid)) &&
                   seen.contains(QStringLiteral("%1:%2").arg(other->winId()).arg(getpid()));
        };
        const bool lowest = QTest::qWaitFor(lowestIsTheSavers, 10000);
        QVERIFY2(lowest, qPrintable(QStringLiteral("saver %1; lowest first: %2")
                                        .arg(pid)
                                        .arg(seen.join(QLatin1Char(' ')))));
        ::kill(static_cast<pid_t>(run.process.processId()), SIGTERM);
        QVERIFY(run.process.waitForFinished(5000));
        QCOMPARE(run.process.exitCode(), 0);
    }

    // The drawing chosen in Plimsek, else Plimsek's own 1.dxf, unless the
    // command line names one; the setting is read, never written.
    void showsTheChosenDrawing_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("given");
        QTest::addColumn<bool>("square");
        QTest::newRow("remembered") << Square << false << true;
        QTest::newRow("none remembered: Plimsek's default") << QString() << false << false;
        QTest::newRow("command line over the remembered one")
            << QStringLiteral(DEFAULT_DRAWING) << true << true;
    }
    void showsTheChosenDrawing() {
        QFETCH(QString, stored);
        QFETCH(bool, given);
        QFETCH(bool, square);
        const auto host = MakeHost({320, 240});
        QVERIFY(host);
        Run run;
        const QString settingsFile = run.config.filePath(QStringLiteral("Velmar/Plimsek.conf"));
        // Spelt as the read asks for it, so that any write, which spells it
        // "FileName", shows even with the same drawing.
        if (!stored.isEmpty())
            QSettings(settingsFile, QSettings::IniFormat)
                .setValue(QStringLiteral("Filename"), stored);
        const QStringList before = FilesBelow(run.config.path());
        QFile settings(settingsFile);
        const QByteArray storedBytes = settings.open(QIODevice::ReadOnly) ? settings.readAll() : "";
        settings.close();

        QStringList arguments{QStringLiteral("--window-id"), QString::number(host->winId())};
        if (given) arguments << QStringLiteral("--drawing") << Square;
        run.Start(arguments);
        const QString notUp = run.WhyNotUp();
        QVERIFY2(notUp.isEmpty(), qPrintable(notUp));

        const QRect held = SquareBounds(Half, {320, 240});
        // 1.dxf's first polyline is long and grows from the left.
        int white = 0;
        const bool drawing = Shows([&] { return (white = CountWhite(Grab(*host))) > 50; });
        QVERIFY2(drawing, qPrintable(QStringLiteral("%1 white pixels").arg(white)));
        QRect seen;
        if (square) {
            const bool isSquare =
                Shows([&] { return Near(seen = WhiteBounds(Grab(*host)), held); });
            QVERIFY2(isSquare, qPrintable(Describe(seen, held)));
        } else {
            QVERIFY(!Near(WhiteBounds(Grab(*host)), held));
        }

        ::kill(static_cast<pid_t>(run.process.processId()), SIGTERM);
        QVERIFY(run.process.waitForFinished(5000));
        QCOMPARE(run.process.exitCode(), 0);
        QVERIFY(run.process.readAllStandardError().isEmpty());
        QCOMPARE(FilesBelow(run.config.path()), before);
        QVERIFY(settings.open(QIODevice::ReadOnly) || storedBytes.isEmpty());
        QCOMPARE(settings.isOpen() ? settings.readAll() : QByteArray(), storedBytes);
    }

    // A drawing that cannot be loaded: its message for the host's log, a
    // black window, and the display mode carries on until told to end.
    void missingDrawingLeavesTheWindowBlack() {
        const auto host = MakeHost({320, 240});
        QVERIFY(host);
        Run run;
        const QString missing = Folder.filePath(QStringLiteral("absent.dxf"));
        const QString notUp = run.StartIn(*host, missing);
        QVERIFY2(notUp.isEmpty(), qPrintable(notUp));
        // Several ticks later, still running and still black.
        QTest::qWait(1000);
        QCOMPARE(QString::fromLocal8Bit(run.process.readAllStandardError()),
                 QStringLiteral("plimsek-saver: %1: File not found\n").arg(missing));
        QCOMPARE(run.process.state(), QProcess::Running);
        const QImage frame = Grab(*host);
        QCOMPARE(CountWhite(frame), 0);
        QVERIFY(IsBlack(frame.pixel(160, 120)));
        ::kill(static_cast<pid_t>(run.process.processId()), SIGTERM);
        QVERIFY(run.process.waitForFinished(5000));
        QCOMPARE(run.process.exitCode(), 0);
    }

    // The host ends its display mode with a signal when the user comes back.
    void signalEndsItQuietly_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalEndsItQuietly() {
        QFETCH(int, signal);
        const auto host = MakeHost({320, 240});
        QVERIFY(host);
        Run run;
        const QString notUp = run.StartIn(*host, Square);
        QVERIFY2(notUp.isEmpty(), qPrintable(notUp));
        QVERIFY(Catches(run.process.processId(), signal));
        QVERIFY2(Shows([&] { return CountWhite(Grab(*host)) > 0; }), "nothing white in the window");

        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(run.process.processId()), signal);
        QVERIFY(run.process.waitForFinished(5000));
        const qint64 took = clock.elapsed();
        qInfo("ended %lld ms after the signal", took);
        const QByteArray errors = run.process.readAllStandardError();
        QVERIFY2(run.process.exitStatus() == QProcess::NormalExit && run.process.exitCode() == 0,
                 qPrintable(QStringLiteral("exit %1, status %2, stderr: %3")
                                .arg(run.process.exitCode())
                                .arg(run.process.exitStatus())
                                .arg(QString::fromLocal8Bit(errors))));
        // Its goal is 100 ms (bench/ measures it); a loaded test machine gets slack.
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
        QVERIFY(run.process.readAllStandardOutput().isEmpty());
        QVERIFY(errors.isEmpty());
        QVERIFY(FilesBelow(run.config.path()).isEmpty());
    }

    // A host may repeat itself: signals that come while the display mode is
    // ending are the same request, never its end by the signal instead.
    void aStormOfSignalsEndsItQuietly() {
        const auto host = MakeHost({320, 240});
        QVERIFY(host);
        Run run;
        const QString notUp = run.StartIn(*host, Square);
        QVERIFY2(notUp.isEmpty(), qPrintable(notUp));
        QVERIFY2(Shows([&] { return CountWhite(Grab(*host)) > 0; }), "nothing white in the window");

        const auto pid = static_cast<pid_t>(run.process.processId());
        QElapsedTimer storm;
        storm.start();
        // Until it has ended: it is reaped only here, so the ID stays its own.
        while (!run.process.waitForFinished(0) && storm.elapsed() < 5000)
            for (int i = 0; i < 100; ++i)
                ::kill(pid, SIGTERM);
        QVERIFY2(run.process.state() == QProcess::NotRunning, "still running after 5 s of SIGTERM");
        QVERIFY2(run.process.exitStatus() == QProcess::NormalExit && run.process.exitCode() == 0,
                 qPrintable(QStringLiteral("exit %1, status %2 (%3 is SIGTERM)")
                                .arg(run.process.exitCode())
                                .arg(run.process.exitStatus())
                                .arg(SIGTERM)));
        QVERIFY(run.process.readAllStandardError().isEmpty());
    }

    // A preview pane closed, a host gone: the display mode goes with it.
    void endsWithItsHostWindow() {
        auto host = MakeHost({320, 240});
        QVERIFY(host);
        Run run;
        const QString notUp = run.StartIn(*host, Square);
        QVERIFY2(notUp.isEmpty(), qPrintable(notUp));
        QVERIFY2(Shows([&] { return CountWhite(Grab(*host)) > 0; }), "nothing white in the window");
        host.reset();
        // The loop sends the window's end to the X server.
        const bool ended =
            QTest::qWaitFor([&] { return run.process.state() == QProcess::NotRunning; }, 5000);
        QVERIFY2(ended, "still running with its host gone");
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);
        QVERIFY(FilesBelow(run.config.path()).isEmpty());
    }
};

QTEST_MAIN(TestSaverProcess)
#include "tst_saverprocess.moc"
