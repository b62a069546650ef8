// plimsek-inspect --picture against the frame the real window draws: the same
// drawing, size and position must give the same pixels, whatever the display.

#include "FrameRenderer.h"
#include "FrameView.h"
#include "GlWindow.h"
#include "KeptPicture.h"
#include "LoadDrawing.h"
#include "ReadBack.h"
#include "SharedValues.h"

#include <QDir>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <limits>
#include <memory>

using namespace plimsek;

namespace {

// Where two strokes meet, a rasteriser may settle a pixel either way.
constexpr double Tolerance = 0.002;

// The tool with no display at all to fall back on.
QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Qt finds no platform plugin of this name, so a tool that made a QGuiApplication would abort
    // at start instead of quietly drawing on some display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-at-all"));
    // The same rasteriser as the window's on Xvfb, even where a GPU is at hand.
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    return environment;
}

// Run in a folder of the test's own, so a name without a folder writes nothing
// where a later run would find it.
int RunTool(const QStringList& arguments, const QString& folder, QByteArray* errors = nullptr) {
    QProcess inspect;
    inspect.setProcessEnvironment(WithoutDisplay());
    inspect.setWorkingDirectory(folder);
    inspect.start(QStringLiteral(TOOL_PATH), arguments);
    // A tool that does not start, crashes or runs past 30 s gives -1, which no data row expects,
    // and leaves `errors` as it was.
    if (!inspect.waitForFinished(30000) || inspect.exitStatus() != QProcess::NormalExit) return -1;
    if (errors) *errors = inspect.readAllStandardError();
    return inspect.exitCode();
}

} // namespace

// One window and context, made in initTestCase, serve all rows. For each matching row RunTool has
// the tool write a PNG, WindowFrame paints the same input in this process, and the two images are
// compared pixel by pixel.
class TestPicture : public QObject {
    Q_OBJECT

    std::unique_ptr<QWindow> Window;
    std::unique_ptr<QOpenGLContext> Context;
    KeptPicture Picture;
    QTemporaryDir Dir;

    // What the window shows of the drawing at this size and position, top row first.
    QImage WindowFrame(const QString& drawing, QSize size, int progress) {
        LoadDrawing(drawing.toStdString());
        test::FrameCapture capture(size);
        if (!capture.IsComplete()) return {};
        // FormPaint is handed neither drawing, view nor progress, so all three must be set before
        // it is called, and the capture must exist by then to receive the frame.
        SetFrameView(size.width(), size.height());
        DrawProgress = progress;
        FormPaint(Context.get(), Window.get(), Picture);
        // OpenGL hands rows over bottom first, hence the flip. RGB32 drops the alpha, so that only
        // colours count when pixels are compared.
        return capture.Read().mirrored().convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void initTestCase() {
        QVERIFY(Dir.isValid());
        // Has to come before KeepPictureOf, which takes the context made here. A failure in this
        // slot makes Qt Test skip all the test functions.
        QVERIFY(test::OpenGlWindow(64, Window, Context));
        KeepPictureOf(Context.get(), Picture);
    }

    void cleanupTestCase() {
        Context->doneCurrent();
        // The context goes before the window it was used with.
        Context.reset();
        Window.reset();
    }

    void matchesTheWindowsFrame_data() {
        QTest::addColumn<QString>("drawing");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("progress"); // -1: no --progress, the whole drawing
        const QString standard = QStringLiteral(DEFAULT_DRAWING);
        const QString crt = QStringLiteral(FIXTURES "/real-crt.dxf");
        QTest::newRow("default drawing, default size") << standard << QSize() << -1;
        QTest::newRow("part way, wide") << standard << QSize(400, 240) << 900;
        QTest::newRow("part way, tall") << standard << QSize(240, 400) << 1500;
        QTest::newRow("real drawing, square") << crt << QSize(300, 300) << -1;
        // 0 is passed on as --progress 0, unlike -1, and must give a frame without a single white
        // pixel.
        QTest::newRow("nothing yet") << standard << QSize(200, 150) << 0;
    }
    void matchesTheWindowsFrame() {
        QFETCH(QString, drawing);
        QFETCH(QSize, size);
        QFETCH(int, progress);
        // The row's tag names the file, as in "part way, wide.png", so no row can read the picture
        // of another.
        const QString out = Dir.filePath(QStringLiteral("%1.png").arg(QTest::currentDataTag()));
        QStringList arguments{QStringLiteral("--picture"), out};
        // A default QSize() is -1 by -1 and so not valid: --size is left out and the tool's own
        // 1024x768 is expected below.
        if (size.isValid())
            arguments << QStringLiteral("--size")
                      << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        if (progress >= 0) arguments << QStringLiteral("--progress") << QString::number(progress);
        QByteArray errors;
        QCOMPARE(RunTool(arguments << drawing, Dir.path(), &errors), 0);
        QVERIFY2(errors.isEmpty(), errors.constData());

        // A missing or unreadable PNG gives a null image, which the size check then catches. That
        // check also keeps the pixel loop within both images.
        const QImage picture = QImage(out).convertToFormat(QImage::Format_RGB32);
        const QSize expectedSize = size.isValid() ? size : QSize(1024, 768);
        QCOMPARE(picture.size(), expectedSize);
        const QImage frame =
            WindowFrame(drawing, expectedSize,
                        progress >= 0 ? progress : std::numeric_limits<std::int32_t>::max());
        QCOMPARE(frame.size(), expectedSize);

        int white = 0;
        int different = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                white += test::IsWhite(frame, x, y) ? 1 : 0;
                different += frame.pixel(x, y) != picture.pixel(x, y) ? 1 : 0;
            }
        // Two empty pictures would agree perfectly, so a drawing under way must show more than 500
        // white pixels before agreement means anything.
        if (progress == 0)
            QCOMPARE(white, 0);
        else
            QVERIFY2(white > 500, qPrintable(QString::number(white)));
        // Measured against the white pixels, not the whole frame: with 5000 white, 10 may differ,
        // while 0.002 of all 786432 pixels at 1024x768 would let 1572 through.
        QVERIFY2(
            different <= Tolerance * white,
            qPrintable(QStringLiteral("%1 of %2 white pixels differ").arg(different).arg(white)));
    }

    void refusesWhatItCannotDraw_data() {
        QTest::addColumn<QStringList>("arguments");
        // 2 is for a command line that makes no sense, 1 for a file that cannot be read or
        // written.
        QTest::addColumn<int>("status");
        const QString standard = QStringLiteral(DEFAULT_DRAWING);
        QTest::newRow("missing drawing") << QStringList{"--picture", "x.png", "/no/such.dxf"} << 1;
        QTest::newRow("two drawings") << QStringList{"--picture", "x.png", standard, standard} << 2;
        QTest::newRow("zero width")
            << QStringList{"--picture", "x.png", "--size", "0x10", standard} << 2;
        QTest::newRow("too large")
            << QStringList{"--picture", "x.png", "--size", "99999x10", standard} << 2;
        QTest::newRow("not a size")
            << QStringList{"--picture", "x.png", "--size", "10x10x", standard} << 2;
        QTest::newRow("negative progress")
            << QStringList{"--picture", "x.png", "--progress", "-3", standard} << 2;
        QTest::newRow("size without picture") << QStringList{"--size", "10x10", standard} << 2;
        QTest::newRow("with --table")
            << QStringList{"--table", "--picture", "x.png", standard} << 2;
        QTest::newRow("unwritable output")
            << QStringList{"--picture", "/no/such/folder/x.png", standard} << 1;
    }
    void refusesWhatItCannotDraw() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        // Not Dir, where the other test's pictures would make the check for leftovers fail.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QByteArray errors;
        QCOMPARE(RunTool(arguments, folder.path(), &errors), status);
        QVERIFY(!errors.isEmpty());
        const QStringList left =
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }
};

// Makes the application object that the window and context in initTestCase depend on.
QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
