// The real program on Qt's Wayland platform, under weston. Weston's X11
// back end runs inside an Xvfb of this test's own, so a screenshot of that X
// screen is what the Wayland output shows.

#include "../CatchesSignal.h"
#include "OwnXServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using plimsek::test::Catches;

namespace {

constexpr int OutputWidth = 640;
constexpr int OutputHeight = 480;
const QString SocketName = QStringLiteral("plimsek-test");

// square.dxf is a square from (-2, -2) to (2, 2) drawing units. The shorter
// side of the screen spans 10 units, so on a 640 x 480 output one unit is
// 48 pixels and the square's edges are 96 pixels from the centre.
constexpr int CentreX = OutputWidth / 2;
constexpr int CentreY = OutputHeight / 2;
constexpr int Half = 96;
constexpr int Band = 3; // the line's width, and a pixel either side for rounding

bool IsBlack(QRgb p) {
    return qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0;
}
bool IsWhite(QRgb p) {
    return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255;
}

bool OnOutline(int x, int y) {
    const int dx = qAbs(x - CentreX);
    const int dy = qAbs(y - CentreY);
    return (qAbs(dx - Half) <= Band && dy <= Half + Band) ||
           (qAbs(dy - Half) <= Band && dx <= Half + Band);
}

QImage Output() {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, 0, 0, OutputWidth, OutputHeight)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The first pixel that is neither black nor on the square's outline.
QString StrayPixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!OnOutline(x, y) && !IsBlack(image.pixel(x, y)))
                return QStringLiteral("(%1, %2) is #%3")
                    .arg(x)
                    .arg(y)
                    .arg(image.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'));
    return QString();
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(Runtime.isValid());
        QVERIFY(QFile::setPermissions(Runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        Weston.setProcessEnvironment(environment);
        Weston.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Weston.setStandardOutputFile(QProcess::nullDevice());
        Weston.start(QStringLiteral("weston"),
                     {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                      QStringLiteral("--width=%1").arg(OutputWidth),
                      QStringLiteral("--height=%1").arg(OutputHeight),
                      QStringLiteral("--socket=") + SocketName, QStringLiteral("--no-config"),
                      QStringLiteral("--idle-time=0")});
        QVERIFY2(Weston.waitForStarted(), "weston is not installed");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Runtime.filePath(SocketName)), 10000);
        // Its desktop, so that a black output later means the program covers it.
        QTRY_VERIFY_WITH_TIMEOUT(!IsBlack(Output().pixel(CentreX, CentreY)), 10000);
        QVERIFY(!IsBlack(Output().pixel(5, 5)));
    }

    void cleanupTestCase() {
        if (Weston.state() == QProcess::NotRunning) return;
        Weston.terminate();
        if (!Weston.waitForFinished(5000)) Weston.kill();
    }

    void drawsFullScreenAndEndsInOrder() {
        QTemporaryDir config;
        const QString settingsFile = config.path() + QStringLiteral("/Velmar/Plimsek.conf");
        const QString drawing = QStringLiteral(FIXTURES "/square.dxf");
        QSettings(settingsFile, QSettings::IniFormat).setValue(QStringLiteral("Filename"), drawing);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), SocketName);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.remove(QStringLiteral("DISPLAY")); // Wayland or nothing
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PROGRAM), {});
        QVERIFY(program.waitForStarted());

        // The square is drawn a few entries per tick and starts over when it is
        // complete, so each edge shows in some frames; every frame is black
        // everywhere else, the desktop's panel and background included.
        bool seen[4] = {};
        QString stray = QStringLiteral("nothing shown yet");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000 && program.state() == QProcess::Running &&
               !(stray.isEmpty() && seen[0] && seen[1] && seen[2] && seen[3])) {
            QTest::qWait(50);
            const QImage image = Output();
            stray = StrayPixel(image);
            if (!stray.isEmpty()) continue;
            seen[0] |= IsWhite(image.pixel(CentreX, CentreY - Half)); // upper edge
            seen[1] |= IsWhite(image.pixel(CentreX, CentreY + Half)); // lower edge
            seen[2] |= IsWhite(image.pixel(CentreX - Half, CentreY)); // left edge
            seen[3] |= IsWhite(image.pixel(CentreX + Half, CentreY)); // right edge
        }
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(program.state() == QProcess::Running, errors.constData());
        QVERIFY2(stray.isEmpty(), qPrintable(stray));
        QVERIFY(seen[0] && seen[1] && seen[2] && seen[3]);

        QTRY_VERIFY_WITH_TIMEOUT(Catches(program.processId(), SIGTERM), 10000);
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
        const QSettings written(settingsFile, QSettings::IniFormat);
        QCOMPARE(written.childKeys(), QStringList{QStringLiteral("FileName")});
        QCOMPARE(written.value(QStringLiteral("FileName")).toString(), drawing);
    }

private:
    QTemporaryDir Runtime; // weston's XDG_RUNTIME_DIR, which must be the user's alone
    QProcess Weston;
};

int main(int argc, char* argv[]) {
    const plimsek::test::OwnXServer server;
    if (server.Display().isEmpty()) {
        qCritical("Xvfb could not be started");
        return 1;
    }
    qputenv("DISPLAY", server.Display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    TestWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
