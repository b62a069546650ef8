#include "AnimationClock.h"
#include "FrameDrawing.h"
#include "FrameRenderer.h"
#include "FrameView.h"
#include "GlWindow.h"
#include "KeptPicture.h"
#include "LoadDrawing.h"
#include "ReadBack.h"
#include "SharedState.h"
#include "SharedValues.h"
#include "Tables.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <qopengl.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace plimsek;

namespace {

// A 200 x 200 frame spanning -5..5 on both axes: 20 pixels a drawing unit.
constexpr int Side = 200;

// The drawing position of a pixel's centre, so strokes fall on whole rows.
Point3 AtPixel(QPoint pixel) {
    return {(pixel.x() + 0.5f) / 20 - 5, (pixel.y() + 0.5f) / 20 - 5, 0};
}

// A row of the fixture: pixel positions; Separator stands for (0, 0, 0) and
// Origin for a drawing vertex that happens to lie exactly at (0, 0). OnAxis
// as one coordinate puts the vertex exactly on that axis (0 in the drawing).
const QPoint Separator(-1, -1);
const QPoint Origin(-2, -2);
constexpr int OnAxis = -3;

void FillDrawPoints(const QList<QPoint>& entries) {
    std::fill(std::begin(DrawPoints), std::end(DrawPoints), Point3{});
    for (int k = 0; k < entries.size(); ++k) {
        if (entries[k] == Separator || entries[k] == Origin) continue;
        DrawPoints[k] = AtPixel(entries[k]);
        if (entries[k].x() == OnAxis) DrawPoints[k].x = 0;
        if (entries[k].y() == OnAxis) DrawPoints[k].y = 0;
    }
    ++DrawPointsVersion;
}

// The drawing as loaded, `factor` times as large about the origin: at more
// than 1 its strips run off the frame on every side.
void ScaleDrawPoints(float factor) {
    if (factor == 1) return;
    for (Point3& p : DrawPoints) {
        p.x *= factor;
        p.y *= factor;
    }
    ++DrawPointsVersion;
}

// Whether `after` differs from `before` only inside `box` (OpenGL's rows,
// as FrameCapture reads them).
bool ChangedOnlyInside(const QImage& before, const QImage& after,
                       const KeptPicture::PixelBox& box) {
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const bool inside = x >= box.left && x < box.left + box.width && y >= box.bottom &&
                                y < box.bottom + box.height;
            if (!inside && before.pixel(x, y) != after.pixel(x, y)) return false;
        }
    return true;
}

} // namespace

class TestFrameRenderer : public QObject {
    Q_OBJECT

    std::unique_ptr<QWindow> Window;
    std::unique_ptr<QOpenGLContext> Context;
    KeptPicture Picture;
    std::optional<test::SharedState> State;

private slots:
    void init() { State.emplace(); }
    void cleanup() { State.reset(); }

    void initTestCase() {
        QVERIFY(test::OpenGlWindow(Side, Window, Context));
        KeepPictureOf(Context.get(), Picture);
        glViewport(0, 0, Side, Side);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-5, 5, -5, 5, -5, 5);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    void cleanupTestCase() {
        Context->doneCurrent();
        Context.reset();
        Window.reset();
    }

    void drawsTheEntriesUpToDrawProgress_data() {
        QTest::addColumn<QList<QPoint>>("entries");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QList<QPoint>>("white");
        QTest::addColumn<QList<QPoint>>("black");

        const QList<QPoint> across = {{20, 120}, {180, 120}, Separator};
        QTest::newRow("three pixels wide across")
            << across << 2 << QList<QPoint>{{100, 119}, {100, 120}, {100, 121}, {25, 120}}
            << QList<QPoint>{{100, 118}, {100, 122}, {100, 100}};
        QTest::newRow("three pixels wide down")
            << QList<QPoint>{{60, 20}, {60, 180}, Separator} << 1
            << QList<QPoint>{{59, 100}, {60, 100}, {61, 100}}
            << QList<QPoint>{{58, 100}, {62, 100}, {100, 100}};
        QTest::newRow("progress 0 draws nothing")
            << across << 0 << QList<QPoint>{} << QList<QPoint>{};
        QTest::newRow("only up to the entry")
            << QList<QPoint>{{20, 120}, {100, 120}, {180, 120}, Separator} << 1
            << QList<QPoint>{{60, 120}} << QList<QPoint>{{140, 120}};
        QTest::newRow("gap at a vertex at the origin")
            << QList<QPoint>{{20, 140}, {60, 140}, Origin, {140, 140}, {180, 140}, Separator} << 5
            << QList<QPoint>{{40, 140}, {160, 140}}
            << QList<QPoint>{{100, 140}, {80, 120}, {120, 120}, {100, 100}};
        QTest::newRow("no gap at a vertex with only x or only y at 0")
            << QList<QPoint>{{20, 60},      {OnAxis, 60}, {160, 60},
                             {160, OnAxis}, {160, 180},   Separator}
            << 6 << QList<QPoint>{{50, 60}, {130, 60}, {160, 80}, {160, 150}}
            << QList<QPoint>{{100, 140}};
        QTest::newRow("a separator ends the strip")
            << QList<QPoint>{{20, 60}, {80, 60}, Separator, {120, 60}, {180, 60}, Separator} << 6
            << QList<QPoint>{{50, 60}, {150, 60}} << QList<QPoint>{{100, 60}};
        QTest::newRow("progress past the table stops at its end")
            << QList<QPoint>{{20, 60}, {80, 60}, Separator} << 100000 << QList<QPoint>{{50, 60}}
            << QList<QPoint>{{100, 60}};
    }
    void drawsTheEntriesUpToDrawProgress() {
        QFETCH(QList<QPoint>, entries);
        QFETCH(int, progress);
        QFETCH(QList<QPoint>, white);
        QFETCH(QList<QPoint>, black);
        FillDrawPoints(entries);
        test::FrameCapture capture(QSize(Side, Side));
        QVERIFY(capture.IsComplete());

        // A full frame first: each frame starts again from black.
        DrawProgress = static_cast<std::int32_t>(entries.size());
        FormPaint(Context.get(), Window.get(), Picture);
        DrawProgress = progress;
        FormPaint(Context.get(), Window.get(), Picture);

        const QImage frame = capture.Read();
        for (const QPoint& p : white)
            QVERIFY2(test::IsWhite(frame, p.x(), p.y()),
                     qPrintable(QStringLiteral("(%1, %2) not white").arg(p.x()).arg(p.y())));
        for (const QPoint& p : black)
            QVERIFY2(test::IsBlack(frame, p.x(), p.y()),
                     qPrintable(QStringLiteral("(%1, %2) not black").arg(p.x()).arg(p.y())));
        if (white.isEmpty()) QCOMPARE(test::CountWhite(frame), 0);
        QCOMPARE(DrawProgress, progress); // read, never written
    }

    // The frames of a cycle as the clock steps it, each drawn on the kept
    // picture and compared with the same frame drawn whole, through a reload
    // and a change of size in the middle and into the next cycle. What a
    // frame changed lies inside the box the front end copies to the screen.
    void keptFramesEqualWholeFrames_data() {
        QTest::addColumn<QString>("drawing");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("reloaded");
        QTest::addColumn<QSize>("resized");
        QTest::addColumn<float>("scale");

        const QString full = QStringLiteral(FIXTURES "/real-pe25.dxf"); // 5,000 entries
        const QString small = QStringLiteral(DEFAULT_DRAWING);
        QTest::newRow("a full table, square")
            << full << QSize(200, 200) << QString() << QSize() << 1.0f;
        QTest::newRow("the default drawing, wide")
            << small << QSize(640, 360) << QString() << QSize() << 1.0f;
        QTest::newRow("reloaded part-way") << small << QSize(320, 240) << full << QSize() << 1.0f;
        QTest::newRow("resized part-way")
            << full << QSize(320, 240) << QString() << QSize(240, 320) << 1.0f;
        QTest::newRow("strips across every edge, square")
            << full << QSize(200, 200) << QString() << QSize() << 3.0f;
        QTest::newRow("strips across every edge, resized part-way")
            << small << QSize(320, 240) << QString() << QSize(241, 319) << 2.5f;
        QTest::newRow("resized part-way in height only")
            << full << QSize(320, 240) << QString() << QSize(320, 200) << 1.0f;
    }
    void keptFramesEqualWholeFrames() {
        QFETCH(QString, drawing);
        QFETCH(QSize, size);
        QFETCH(QString, reloaded);
        QFETCH(QSize, resized);
        QFETCH(float, scale);
        // The capture's framebuffer keeps its frames, as a GLX window's does.
        KeptPicture picture;
        picture.KeepInWindow(true);
        LoadDrawing(drawing.toStdString());
        ScaleDrawPoints(scale);
        const int change = PointCount / 2 / EntriesPerTick;
        auto capture = std::make_unique<test::FrameCapture>(size);
        QVERIFY(capture->IsComplete());
        SetFrameView(size.width(), size.height());

        DrawProgress = 0;
        int compared = 0;
        for (int tick = 0, cycles = 0; cycles < 2; ++tick) {
            if (tick == change && !reloaded.isEmpty()) {
                LoadDrawing(reloaded.toStdString());
                ScaleDrawPoints(scale);
            }
            if (tick == change && resized.isValid()) {
                capture.reset(); // which binds the window's framebuffer again
                capture = std::make_unique<test::FrameCapture>(resized);
                QVERIFY(capture->IsComplete());
                SetFrameView(resized.width(), resized.height());
            }
            DrawProgress += EntriesPerTick;
            if (DrawProgress > PointCount) {
                DrawProgress = 0;
                ++cycles;
            }
            // Every few frames, the ones around each change, and the last of a cycle.
            const bool near =
                std::abs(tick - change) < 3 || DrawProgress + EntriesPerTick > PointCount;
            const bool check = tick % 7 == 0 || near || cycles > 0;
            const QImage before = check ? capture->Read() : QImage();
            picture.Paint();
            if (!check) continue;
            if (cycles > 0 && DrawProgress > 60) break;
            const QImage kept = capture->Read();
            const KeptPicture::PixelBox box = picture.Changed();
            QVERIFY2(ChangedOnlyInside(before, kept, box),
                     qPrintable(QStringLiteral("frame of entries 0..%1 changed outside %2,%3 %4x%5")
                                    .arg(DrawProgress)
                                    .arg(box.left)
                                    .arg(box.bottom)
                                    .arg(box.width)
                                    .arg(box.height)));
            QImage whole;
            {
                test::FrameCapture reference(capture->Size());
                DrawFrame();
                whole = reference.Read();
            }
            capture->Bind();
            QVERIFY2(
                kept == whole,
                qPrintable(QStringLiteral("frame of entries 0..%1 differs").arg(DrawProgress)));
            ++compared;
        }
        QVERIFY(compared > 50);
    }

    // On the window itself: the frames the screen shows, put there by the
    // program's own presentation with the events of a running program in
    // between, are the whole frames, though each tick copies only the box
    // around what it added.
    void theScreenShowsTheKeptPicture_data() {
        QTest::addColumn<float>("scale");
        QTest::newRow("the default drawing") << 1.0f;
        QTest::newRow("strips across every edge") << 3.0f;
    }
    void theScreenShowsTheKeptPicture() {
        QFETCH(float, scale);
        QVERIFY(Picture.Keeps()); // GLX copies the back buffer to the screen, under Xvfb too
        LoadDrawing(DEFAULT_DRAWING);
        ScaleDrawPoints(scale);
        QSize size(Side, Side);
        SetFrameView(size.width(), size.height());
        for (DrawProgress = 0; DrawProgress < 900; DrawProgress += EntriesPerTick) {
            // Half-way the window changes its size, as it does when it goes full screen.
            if (DrawProgress == 450) {
                size = QSize(Side * 3 / 2, Side);
                Window->resize(size);
                QTRY_COMPARE(Window->size(), size);
                SetFrameView(size.width(), size.height());
            }
            FormPaint(Context.get(), Window.get(), Picture);
            QCoreApplication::processEvents();
            if (DrawProgress % 75 != 0 && DrawProgress != 453) continue;
            glFinish();
            const QImage screen = Window->screen()->grabWindow(Window->winId()).toImage();
            // The same frame drawn whole in the window and copied whole: the
            // window's buffer and an offscreen one may round a stroke cut at
            // the frame's edge differently, so that is what the boxes copied
            // tick by tick must add up to. The picture goes on from there.
            Picture.KeepInWindow(true);
            FormPaint(Context.get(), Window.get(), Picture);
            QCoreApplication::processEvents();
            glFinish();
            const QImage redrawn = Window->screen()->grabWindow(Window->winId()).toImage();
            QVERIFY2(screen == redrawn,
                     qPrintable(QStringLiteral("screen at entry %1 differs").arg(DrawProgress)));
            if (scale != 1) continue;
            QImage whole;
            {
                test::FrameCapture reference(size);
                DrawFrame();
                whole = reference.Read().mirrored().convertToFormat(screen.format());
            }
            QVERIFY2(screen == whole, qPrintable(QStringLiteral("screen at entry %1 is not the "
                                                                "frame drawn offscreen")
                                                     .arg(DrawProgress)));
        }
        Window->resize(Side, Side);
        QTRY_COMPARE(Window->size(), QSize(Side, Side));
        SetFrameView(Side, Side);
    }

    // What goes to the screen: the whole frame where it was drawn whole and
    // after an exposure, only the box of what a tick added otherwise, and
    // nothing for a tick that added nothing on the frame.
    void theScreenGetsWhatChanged() {
        KeptPicture picture;
        picture.KeepInWindow(true);
        FillDrawPoints({{20, 60}, {80, 60}, {80, 100}, {80, 140}, Separator});
        test::FrameCapture capture(QSize(Side, Side));
        SetFrameView(Side, Side);
        auto paint = [&](int progress) {
            DrawProgress = progress;
            picture.Paint();
            const KeptPicture::PixelBox box = picture.Changed();
            return QRect(box.left, box.bottom, box.width, box.height);
        };
        const QRect whole(0, 0, Side, Side);
        QCOMPARE(paint(1), whole); // the first frame
        QCOMPARE(paint(1), QRect());
        // The segment from pixel (80, 60) to (80, 100), pixel centres, widened
        // by half the line's width and a pixel: pixels 78..82 and 58..102.
        QCOMPARE(paint(2), QRect(QPoint(78, 58), QPoint(82, 102)));
        picture.ShowWhole();
        QCOMPARE(paint(2), whole);
        picture.ShowWhole();
        QCOMPARE(paint(3), whole);
        paint(4);
        QCOMPARE(paint(6), QRect()); // only separators
        QCOMPARE(paint(1), whole);   // the cycle starts over
    }

    // A repaint between ticks (an exposure) shows the frame as it was.
    void repaintShowsTheSameFrame() {
        LoadDrawing(DEFAULT_DRAWING);
        test::FrameCapture capture(QSize(Side, Side));
        SetFrameView(Side, Side);
        DrawProgress = 300;
        FormPaint(Context.get(), Window.get(), Picture);
        const QImage first = capture.Read();
        FormPaint(Context.get(), Window.get(), Picture);
        QCOMPARE(capture.Read(), first);
        QVERIFY(test::CountWhite(first) > 0);
    }

    // Where the window does not keep its frames every frame is drawn whole.
    void withoutKeepingDrawsWholeFrames() {
        KeptPicture whole;
        whole.KeepInWindow(false);
        QVERIFY(!whole.Keeps());
        LoadDrawing(DEFAULT_DRAWING);
        test::FrameCapture capture(QSize(Side, Side));
        SetFrameView(Side, Side);
        DrawProgress = 300;
        FormPaint(Context.get(), Window.get(), whole);
        const QImage drawn = capture.Read();
        DrawFrame();
        QCOMPARE(drawn, capture.Read());
        QVERIFY(test::CountWhite(drawn) > 0);
    }

    void withoutContextDoesNothing() {
        FillDrawPoints({{20, 60}, {80, 60}, Separator});
        DrawProgress = 2;
        FormPaint(nullptr, Window.get(), Picture);
        FormPaint(nullptr, nullptr, Picture);
        QOpenGLContext never;
        FormPaint(&never, Window.get(), Picture); // created without success: not valid
        QCOMPARE(QOpenGLContext::currentContext(), Context.get());
    }
};

QTEST_MAIN(TestFrameRenderer)
#include "tst_framerenderer.moc"
