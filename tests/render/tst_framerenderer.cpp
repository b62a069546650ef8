#include "AnimationPosition.h"
#include "FrameRenderer.h"
#include "GlWindow.h"
#include "ReadBack.h"
#include "Tables.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QTest>
#include <QWindow>

#include <qopengl.h>

#include <algorithm>
#include <memory>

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
}

} // namespace

class TestFrameRenderer : public QObject {
    Q_OBJECT

    std::unique_ptr<QWindow> Window;
    std::unique_ptr<QOpenGLContext> Context;

private slots:
    void initTestCase() {
        QVERIFY(test::OpenGlWindow(Side, Window, Context));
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
        FormPaint(Context.get(), Window.get());
        DrawProgress = progress;
        FormPaint(Context.get(), Window.get());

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

    void withoutContextDoesNothing() {
        FillDrawPoints({{20, 60}, {80, 60}, Separator});
        DrawProgress = 2;
        FormPaint(nullptr, Window.get());
        FormPaint(nullptr, nullptr);
        QOpenGLContext never;
        FormPaint(&never, Window.get()); // created without success: not valid
        QCOMPARE(QOpenGLContext::currentContext(), Context.get());
    }
};

QTEST_MAIN(TestFrameRenderer)
#include "tst_framerenderer.moc"
