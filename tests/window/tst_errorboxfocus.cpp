// The real program under a real window manager (openbox) on an Xvfb of the
// test's own: the error box shown during start-up has the keyboard focus, so
// Return answers it, as a user who cannot find the pointer would.

#include "../CatchesSignal.h"
#include "OwnXServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using plimsek::test::Catches;

namespace {

QByteArray DisplayName;

QProcessEnvironment OnOwnDisplay(const QString& configHome) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(DisplayName));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// Runs an X tool on the test's display and gives its output.
QByteArray Tool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(OnOwnDisplay(QDir::tempPath()));
    tool.start(program, arguments);
    if (!tool.waitForFinished(5000)) return QByteArray();
    return tool.readAllStandardOutput().trimmed();
}

// The visible windows with this caption.
QByteArray WindowsNamed(const QString& caption) {
    return Tool(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), '^' + caption + '$'});
}

// The error box is captioned with the program's name, the main window "Tandrel".
QByteArray ErrorBoxes() {
    return WindowsNamed(QStringLiteral("Plimsek"));
}

} // namespace

// Openbox on the test's display for as long as it lives, with its own
// defaults or the configuration given, never the user's.
class WindowManager {
public:
    explicit WindowManager(const QByteArray& configuration) {
        // One that went before leaves its mark on the root window, which would
        // make this one look ready before it is.
        Tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"),
                                       QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        QStringList arguments{QStringLiteral("--sm-disable")};
        if (!configuration.isEmpty()) {
            QFile file(Config.filePath(QStringLiteral("rc.xml")));
            if (!file.open(QIODevice::WriteOnly) || file.write(configuration) < 0) return;
            arguments << QStringLiteral("--config-file") << file.fileName();
        }
        Process.setProcessEnvironment(OnOwnDisplay(Config.path()));
        Process.setProcessChannelMode(QProcess::ForwardedChannels);
        Process.start(QStringLiteral("openbox"), arguments);
    }
    ~WindowManager() {
        if (Process.state() == QProcess::NotRunning) return;
        Process.terminate();
        if (!Process.waitForFinished(5000)) Process.kill();
        Process.waitForFinished();
    }
    // Whether it has started and manages the display.
    bool Manages() {
        return Process.waitForStarted() &&
               QTest::qWaitFor(
                   [] {
                       return Tool(QStringLiteral("xprop"),
                                   {QStringLiteral("-root"),
                                    QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                           .contains("window id");
                   },
                   10000);
    }

private:
    QTemporaryDir Config;
    QProcess Process;
};

class TestErrorBoxFocus : public QObject {
    Q_OBJECT

private slots:
    void returnAnswersTheStartUpBox_data() {
        QTest::addColumn<QByteArray>("configuration"); // openbox's rc.xml; none: its defaults
        QTest::addColumn<bool>("otherWindow");         // another program's window has the focus
        QTest::newRow("openbox's defaults") << QByteArray() << false;
        // As a user who keeps new windows from taking the focus, at work in
        // another program: the box must ask for the focus, for it is not given it.
        QTest::newRow("new windows not given the focus, another window has it")
            << QByteArray("<?xml version=\"1.0\"?>\n"
                          "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                          "  <focus><focusNew>no</focusNew></focus>\n"
                          "</openbox_config>\n")
            << true;
    }
    void returnAnswersTheStartUpBox() {
        QFETCH(QByteArray, configuration);
        QFETCH(bool, otherWindow);
        WindowManager manager(configuration);
        QVERIFY2(manager.Manages(), "openbox does not manage the display");

        QProcess other;
        if (otherWindow) {
            other.setProcessEnvironment(OnOwnDisplay(QDir::tempPath()));
            other.start(QStringLiteral("xmessage"), {QStringLiteral("another program")});
            QVERIFY2(other.waitForStarted(), "xmessage is not installed");
            // Given the focus as a user's click would give it.
            const auto focused = [] {
                const QByteArray shown = WindowsNamed(QStringLiteral("xmessage"));
                if (shown.isEmpty()) return false;
                Tool(QStringLiteral("xdotool"),
                     {QStringLiteral("windowactivate"), QString::fromLatin1(shown)});
                return Tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}) == shown;
            };
            QVERIFY2(QTest::qWaitFor(focused, 10000), "the other window never had the focus");
        }

        QTemporaryDir config;
        QSettings(config.path() + QStringLiteral("/Velmar/Plimsek.conf"), QSettings::IniFormat)
            .setValue(QStringLiteral("FileName"), QStringLiteral(FIXTURES "/absent.dxf"));

        QProcess program;
        program.setProcessEnvironment(OnOwnDisplay(config.path()));
        program.start(QStringLiteral(PROGRAM), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!ErrorBoxes().isEmpty(), 10000);
        const QByteArray box = ErrorBoxes();
        // Shown while the main window is still being created, before it is shown.
        QVERIFY(WindowsNamed(QStringLiteral("Tandrel")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(
            Tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}), box, 5000);

        // Through the X server's keyboard, to whichever window has the focus.
        Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(ErrorBoxes().isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!WindowsNamed(QStringLiteral("Tandrel")).isEmpty(), 5000);
        QCOMPARE(program.state(), QProcess::Running);

        QTRY_VERIFY_WITH_TIMEOUT(Catches(program.processId(), SIGTERM), 10000);
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished();
        }
    }
};

int main(int argc, char* argv[]) {
    const plimsek::test::OwnXServer server;
    if (server.Display().isEmpty()) {
        qCritical("Xvfb could not be started");
        return 1;
    }
    DisplayName = server.Display();
    QCoreApplication application(argc, argv);
    TestErrorBoxFocus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorboxfocus.moc"
