// The real program with no window manager on a screen that changes size, as a
// monitor switched to another mode does (xrandr): the window follows the
// screen and covers all of it, the drawing in its middle. Xvfb's screen keeps
// its size, so the program runs in an Xephyr of the test's own.

#include "../CatchesSignal.h"
#include "OwnXServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using plimsek::test::Catches;

namespace {

const QSize StartSize(1024, 768);
const QString Square = QStringLiteral(FIXTURES "/square.dxf");
constexpr int Band = 3; // the line's width, and a pixel either side for rounding

QByteArray Tool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(5000) || tool.exitCode() != 0) return QByteArray();
    return tool.readAllStandardOutput();
}

bool SetScreenSize(QSize size) {
    QProcess xrandr;
    xrandr.start(
        QStringLiteral("xrandr"),
        {QStringLiteral("-s"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
    return xrandr.waitForFinished(5000) && xrandr.exitCode() == 0;
}

// The main window's place and size, as the X server has it.
QRect MainWindow() {
    const QByteArray tree =
        Tool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    const QRegularExpression line(
        QStringLiteral("\"Tandrel\": \\([^)]*\\)\\s+(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)"));
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(tree));
    if (!m.hasMatch()) return QRect();
    return QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                 m.captured(2).toInt());
}

// What the screen shows, against square.dxf's square (-2..2 drawing units,
// the shorter side spanning 10) drawn in the middle of a window covering the
// screen: empty when it is that, else the first pixel that is not.
QString OffTheSquare(QSize screen, bool& complete) {
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, 0, 0, screen.width(), screen.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (image.size() != screen) return QStringLiteral("a screenshot of another size");
    const QPoint centre(screen.width() / 2, screen.height() / 2);
    const int half = std::min(screen.width(), screen.height()) / 5;
    const auto onOutline = [&](int x, int y) {
        const int dx = qAbs(x - centre.x());
        const int dy = qAbs(y - centre.y());
        return (qAbs(dx - half) <= Band && dy <= half + Band) ||
               (qAbs(dy - half) <= Band && dx <= half + Band);
    };
    const auto white = [&](QPoint p) { return image.pixel(p) == qRgb(255, 255, 255); };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!onOutline(x, y) && image.pixel(x, y) != qRgb(0, 0, 0))
                return QStringLiteral("(%1, %2) is #%3")
                    .arg(x)
                    .arg(y)
                    .arg(image.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'));
    complete = white(centre + QPoint(0, -half)) && white(centre + QPoint(0, half)) &&
               white(centre + QPoint(-half, 0)) && white(centre + QPoint(half, 0));
    return QString();
}

// The square is drawn a few entries per tick and starts over, so it is
// complete in some frames; every frame is black everywhere else. Empty once
// it has been seen so, else what was seen instead.
QString ShowsTheSquare(QSize screen) {
    QString off = QStringLiteral("nothing shown yet");
    bool complete = false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && !(off.isEmpty() && complete)) {
        QTest::qWait(50);
        off = OffTheSquare(screen, complete);
    }
    if (!off.isEmpty()) return off;
    return complete ? QString() : QStringLiteral("never the whole square");
}

} // namespace

class TestScreenSize : public QObject {
    Q_OBJECT

private slots:
    void followsTheScreen_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smaller") << QSize(800, 600);
        QTest::newRow("larger") << QSize(1280, 1024);
        QTest::newRow("higher than wide") << QSize(480, 640);
    }
    void followsTheScreen() {
        QFETCH(QSize, size);
        QVERIFY(SetScreenSize(StartSize));

        QTemporaryDir config;
        QSettings(config.filePath(QStringLiteral("Velmar/Plimsek.conf")), QSettings::IniFormat)
            .setValue(QStringLiteral("FileName"), Square);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(PROGRAM), {});
        QVERIFY(program.waitForStarted());
        QRect window;
        QTRY_COMPARE_WITH_TIMEOUT(window = MainWindow(), QRect(QPoint(), StartSize), 10000);
        const QString before = ShowsTheSquare(StartSize);
        QVERIFY2(before.isEmpty(), qPrintable(before));

        QVERIFY(SetScreenSize(size));
        QTRY_COMPARE_WITH_TIMEOUT(window = MainWindow(), QRect(QPoint(), size), 5000);
        const QString after = ShowsTheSquare(size);
        QVERIFY2(after.isEmpty(), qPrintable(after));

        QTRY_VERIFY_WITH_TIMEOUT(Catches(program.processId(), SIGTERM), 10000);
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

int main(int argc, char* argv[]) {
    // The host only shows the nested server's window; it is large enough for
    // every size the rows ask for.
    const plimsek::test::OwnXServer host("1600x1200x24");
    if (host.Display().isEmpty()) {
        qCritical("Xvfb could not be started");
        return 1;
    }
    const plimsek::test::OwnXServer screen = plimsek::test::OwnXServer::Nested(
        host.Display(),
        QByteArray::number(StartSize.width()) + 'x' + QByteArray::number(StartSize.height()));
    if (screen.Display().isEmpty()) {
        qCritical("Xephyr could not be started");
        return 1;
    }
    qputenv("DISPLAY", screen.Display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    TestScreenSize test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screensize.moc"
