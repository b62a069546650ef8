// The real program on displays of its own, set up as users' desktops are: a
// window manager (openbox, marco, xfwm4) or none, and screens of 96, 120 and 144 dpi with Qt's
// high-DPI scaling on or off. The windows are measured by the X server's tools,
// in the screen's own pixels.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Set for the run of this program that grabs the screen of a display.
const char* const GrabInto = "PLIMSEK_TEST_GRAB_INTO";

QByteArray Run(const QString& program, const QStringList& arguments, const QString& display,
               const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted()) return {};
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

// An X server of its own, and what runs on it.
class XServer {
public:
    explicit XServer(int dpi) {
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-dpi"),
                       QString::number(dpi), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       // The resources set below must outlive the client that set them.
                       QStringLiteral("-noreset")});
        if (!server_.waitForStarted()) return;
        for (int i = 0; i < 100 && !server_.canReadLine(); ++i)
            server_.waitForReadyRead(100);
        const QByteArray number = server_.readLine().trimmed();
        if (number.isEmpty()) return;
        name_ = QStringLiteral(":") + QString::fromLatin1(number);
        // What desktops set for the density of text, and what Qt scales by.
        Run(QStringLiteral("xrdb"), {QStringLiteral("-merge"), QStringLiteral("-nocpp")}, name_,
            "Xft.dpi: " + QByteArray::number(dpi) + "\n");
    }
    ~XServer() {
        for (auto& process : running_) {
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
            process->waitForFinished();
        }
        server_.terminate();
        server_.waitForFinished(5000);
    }
    bool IsUp() const { return !name_.isEmpty(); }
    const QString& Name() const { return name_; }

    QProcess* Start(const QString& program, const QStringList& arguments = {},
                    const QStringList& settings = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name_);
        for (const QString& setting : settings)
            environment.insert(setting.section(QLatin1Char('='), 0, 0),
                               setting.section(QLatin1Char('='), 1));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        process->waitForStarted();
        running_.push_back(std::move(process));
        return running_.back().get();
    }

    QByteArray Tool(const QString& program, const QStringList& arguments) const {
        return Run(program, arguments, name_);
    }

    struct Window {
        QString id;
        QString name;
        QRect frame; // in the screen's pixels
    };
    // The program's windows on screen.
    QList<Window> Windows() const {
        QList<Window> windows;
        const QByteArray ids = Tool(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--classname"), QStringLiteral("Plimsek")});
        for (const QByteArray& id : ids.split('\n')) {
            if (id.trimmed().isEmpty()) continue;
            const QString info = QString::fromUtf8(
                Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::fromLatin1(id)}));
            const auto field = [&](const char* label) {
                const QRegularExpression re(QString::fromLatin1(label) +
                                            QStringLiteral(":\\s+(-?\\d+)"));
                return re.match(info).captured(1).toInt();
            };
            const QString name =
                QRegularExpression(QStringLiteral("xwininfo: Window id: \\S+ \"(.*)\""))
                    .match(info)
                    .captured(1);
            windows.append({QString::fromLatin1(id.trimmed()), name,
                            QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                                  field("Width"), field("Height"))});
        }
        return windows;
    }

private:
    QProcess server_;
    QString name_;
    std::vector<std::unique_ptr<QProcess>> running_;
};

// The dialog's caption is a single blank; the main window has a name of its
// own, and an error box is captioned with the program's.
bool IsDialog(const XServer::Window& window) {
    return window.name == QLatin1String(" ");
}
bool IsMainWindow(const XServer::Window& window) {
    return window.name == QLatin1String("Tandrel");
}
bool IsErrorBox(const XServer::Window& window) {
    return window.name == QLatin1String("Plimsek");
}

} // namespace

class TestDesktops : public QObject {
    Q_OBJECT

    QTemporaryDir config;

    // Starts the real program on `display`, its drawing a small square, and
    // returns once its main window is on screen.
    QProcess* StartProgram(XServer& display, QStringList settings = {}) {
        settings << QStringLiteral("XDG_CONFIG_HOME=") + config.path()
                 << QStringLiteral("QT_QPA_PLATFORMTHEME=");
        return display.Start(QStringLiteral(PROGRAM), {}, settings);
    }

    static std::optional<XServer::Window> Find(const XServer& display, bool dialog) {
        for (const XServer::Window& window : display.Windows())
            if (dialog ? IsDialog(window) : IsMainWindow(window)) return window;
        return std::nullopt;
    }

    // Empty once the program's main window is on screen; otherwise what is
    // there instead, as soon as an error box shows: it would wait for a click
    // that never comes.
    static QString WhyNoMainWindow(const XServer& display) {
        QString instead = QStringLiteral("no window of the program's in 10 s");
        [[maybe_unused]] const bool either = QTest::qWaitFor(
            [&] {
                for (const XServer::Window& window : display.Windows()) {
                    if (IsMainWindow(window)) instead.clear();
                    if (IsErrorBox(window))
                        instead = QStringLiteral("an error box instead of the main window");
                    if (IsMainWindow(window) || IsErrorBox(window)) return true;
                }
                return false;
            },
            10000);
        return instead;
    }

private slots:
    void initTestCase() {
        QVERIFY(config.isValid());
        QSettings(config.filePath(QStringLiteral("Velmar/Plimsek.conf")), QSettings::IniFormat)
            .setValue(QStringLiteral("FileName"), QStringLiteral(SQUARE));
    }

    void layoutInScreenPixels_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QRect>("dialog");   // frame; none when not looked at
        QTest::addColumn<QPoint>("picture"); // its place in the dialog

        const QString off = QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0");
        QTest::newRow("96 dpi, scaling on")
            << 96 << QStringList() << QRect(70, 70, 402, 191) << QPoint(8, 38);
        QTest::newRow("96 dpi, scaling off")
            << 96 << QStringList{off} << QRect(70, 70, 402, 191) << QPoint(8, 38);
        QTest::newRow("120 dpi, scaling on")
            << 120 << QStringList() << QRect(70, 70, 495, 231) << QPoint(10, 48);
        QTest::newRow("120 dpi, scaling off")
            << 120 << QStringList{off} << QRect(70, 70, 495, 231) << QPoint(10, 48);
        QTest::newRow("144 dpi, scaling on")
            << 144 << QStringList() << QRect(70, 70, 588, 271) << QPoint(12, 58);
        QTest::newRow("144 dpi, scaling off")
            << 144 << QStringList{off} << QRect(70, 70, 588, 271) << QPoint(12, 58);
        // Qt's own scaling settings scale neither: the dialog follows the
        // desktop's font resolution alone.
        QTest::newRow("96 dpi, Qt's scale factor 1.5")
            << 96 << QStringList{QStringLiteral("QT_SCALE_FACTOR=1.5")} << QRect(70, 70, 402, 191)
            << QPoint(8, 38);
        QTest::newRow("120 dpi, Qt's factor not rounded")
            << 120 << QStringList{QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough")}
            << QRect(70, 70, 495, 231) << QPoint(10, 48);
        QTest::newRow("144 dpi, Qt's screen factor 2")
            << 144 << QStringList{QStringLiteral("QT_SCREEN_SCALE_FACTORS=2")}
            << QRect(70, 70, 588, 271) << QPoint(12, 58);
    }

    // 70 and 30 are the screen's pixels, never scaled, and the picture keeps its
    // own 88 x 46 pixels, drawn pixel for pixel.
    void layoutInScreenPixels() {
        QFETCH(int, dpi);
        QFETCH(QStringList, settings);
        QFETCH(QRect, dialog);
        QFETCH(QPoint, picture);

        XServer display(dpi);
        QVERIFY(display.IsUp());
        StartProgram(display, settings);
        const QString noMainWindow = WhyNoMainWindow(display);
        QVERIFY2(noMainWindow.isEmpty(), qPrintable(noMainWindow));
        QTRY_COMPARE_WITH_TIMEOUT(Find(display, false)->frame, QRect(0, 0, 1024, 768), 5000);
        if (dialog.isNull()) return;

        display.Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("a")});
        std::optional<XServer::Window> shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown = Find(display, true)).has_value(), 10000);
        QCOMPARE(shown->frame, dialog);

        QTemporaryDir shots;
        const QString shot = shots.filePath(QStringLiteral("screen.png"));
        QProcess* grab = display.Start(QCoreApplication::applicationFilePath(), {},
                                       {QString::fromLatin1(GrabInto) + QLatin1Char('=') + shot,
                                        QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0")});
        QVERIFY(grab->waitForFinished(10000));
        const QImage screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(screen.size(), QSize(1024, 768));
        const QImage expected =
            QImage(QStringLiteral(PICTURE)).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(expected.size(), QSize(88, 46));
        QCOMPARE(screen.copy(QRect(dialog.topLeft() + picture, expected.size())), expected);
    }

    void underWindowManagersTheDialogCanOnlyBeMovedAndClosed_data() {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("fullScreenOffered"); // to every window, whatever its hints

        // Openbox gives dialogs minimise whatever the hints say; minimising this
        // one took the whole program with it. Marco (MATE's) frames no toolbar.
        QTest::newRow("openbox") << QStringLiteral("openbox") << QStringList() << false;
        QTest::newRow("marco") << QStringLiteral("marco")
                               << QStringList{QStringLiteral("--no-composite")} << false;
        QTest::newRow("xfwm4") << QStringLiteral("xfwm4")
                               << QStringList{QStringLiteral("--compositor=off")} << true;
    }

    // A caption with a close box, and nothing that would minimise, maximise or
    // resize it.
    void underWindowManagersTheDialogCanOnlyBeMovedAndClosed() {
        QFETCH(QString, manager);
        QFETCH(QStringList, arguments);
        QFETCH(bool, fullScreenOffered);
        if (QStandardPaths::findExecutable(manager).isEmpty())
            QSKIP(qPrintable(manager + QStringLiteral(" is not installed (scripts/setup --test)")));
        XServer display(96);
        QVERIFY(display.IsUp());
        QProcess* running = display.Start(manager, arguments);
        QTRY_VERIFY_WITH_TIMEOUT(
            display
                .Tool(QStringLiteral("xprop"),
                      {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains("window id"),
            10000);
        QCOMPARE(running->state(), QProcess::Running);
        StartProgram(display);
        const QString noMainWindow = WhyNoMainWindow(display);
        QVERIFY2(noMainWindow.isEmpty(), qPrintable(noMainWindow));
        QTest::qWait(300); // the window manager makes it full screen and gives it the keyboard
        display.Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("a")});
        std::optional<XServer::Window> dialog;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = Find(display, true)).has_value(), 10000);

        QByteArray actions;
        QTRY_VERIFY_WITH_TIMEOUT(
            (actions =
                 display.Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), dialog->id,
                                                        QStringLiteral("_NET_WM_ALLOWED_ACTIONS")}))
                .contains("_NET_WM_ACTION_CLOSE"),
            5000);
        QVERIFY2(actions.contains("_NET_WM_ACTION_MOVE"), actions.constData());
        for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                   "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
            QVERIFY2(!actions.contains(action), actions.constData());
        if (!fullScreenOffered)
            QVERIFY2(!actions.contains("_NET_WM_ACTION_FULLSCREEN"), actions.constData());
        // The frame has a caption above the dialog, taller than its other sides.
        const QByteArray extents =
            display.Tool(QStringLiteral("xprop"),
                         {QStringLiteral("-id"), dialog->id, QStringLiteral("_NET_FRAME_EXTENTS")});
        const QRegularExpressionMatch sides =
            QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
                .match(QString::fromLatin1(extents));
        QVERIFY2(sides.hasMatch(), extents.constData());
        QVERIFY2(sides.captured(3).toInt() > sides.captured(4).toInt() + 8, extents.constData());

        // It still takes the keyboard: Enter presses "OK", which closes it.
        QTRY_COMPARE_WITH_TIMEOUT(
            display.Tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed(),
            dialog->id.toLatin1(), 5000);
        display.Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(!Find(display, true).has_value(), 5000);
        QVERIFY(Find(display, false).has_value());
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet(GrabInto)) {
        QGuiApplication application(argc, argv);
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(qEnvironmentVariable(GrabInto)) ? 0 : 1;
    }
    QCoreApplication application(argc, argv);
    TestDesktops test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Desktops.moc"
