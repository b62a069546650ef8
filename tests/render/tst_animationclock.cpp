/*
 * Checks what one call of Timer1Timer does to the shared drawing state and what it asks of its
 * host, with no window or OpenGL context. Each test sets PointCount, DrawProgress or the request
 * flags, runs ticks against a RecordingHost, then compares the pace, the position and the ordered
 * event list. A tick advances and paints first, and acts on a quit or reload request only after
 * that.
 */
#include "AnimationClock.h"
#include "IoError.h"
#include "LoadDrawing.h"
#include "SharedState.h"
#include "SharedValues.h"
#include "Tables.h"

#include <QCoreApplication>
#include <QTest>

#include <optional>

using namespace plimsek;

namespace {

// Stands where the main window does: the pace it was given, and a record of
// what the tick asked of it, in order.
class RecordingHost : public AnimationHost {
public:
    void SetTimerInterval(int milliseconds) override { Interval = milliseconds; }
    void PaintFrame() override {
        // The values are read at the moment of the call, so the text shows that the position had
        // already moved and that a reload had not yet replaced the table.
        Events << QStringLiteral("paint %1 of %2").arg(DrawProgress).arg(PointCount);
    }
    void CloseMainWindow() override { Events << QStringLiteral("close"); }

    // Matches neither pace the tests expect, 150 or 300, so a tick that sets no interval is
    // noticed.
    int Interval = 200;
    QStringList Events;
};

} // namespace

class TestAnimationClock : public QObject {
    Q_OBJECT

    std::optional<test::SharedState> state;

private slots:
    // Runs before every data row too. PointCount is zeroed apart from the state object, and the
    // quit test relies on it for "paint 0 of 0".
    void init() {
        state.emplace();
        PointCount = 0;
    }
    void cleanup() { state.reset(); }

    void oneTick_data() {
        QTest::addColumn<int>("pointCount");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("progress");
        QTest::newRow("empty drawing") << 0 << 0 << 300 << 0;
        QTest::newRow("250 from 0") << 250 << 0 << 150 << 3;
        // The pace follows the entries left before the step: 250 - 150 = 100 still gives 150,
        // while 250 - 153 = 97 gives 300.
        QTest::newRow("250 from 150") << 250 << 150 << 150 << 153;
        QTest::newRow("250 from 153") << 250 << 153 << 300 << 156;
        QTest::newRow("250 from 249") << 250 << 249 << 300 << 0;
        QTest::newRow("exactly 100 to go") << 100 << 0 << 150 << 3;
        QTest::newRow("99 to go") << 99 << 0 << 300 << 3;
        QTest::newRow("landing on PointCount") << 6 << 3 << 300 << 6;
        // 6 + 3 = 9 is past 7, so the position wraps to 0 instead of stopping at 7; landing
        // exactly on PointCount, as in the row above, does not wrap.
        QTest::newRow("one past PointCount") << 7 << 6 << 300 << 0;
        QTest::newRow("beyond a smaller drawing") << 10 << 300 << 300 << 0;
    }
    void oneTick() {
        QFETCH(int, pointCount);
        QFETCH(int, start);
        QFETCH(int, interval);
        QFETCH(int, progress);
        PointCount = pointCount;
        const test::SharedState from({.drawProgress = start});
        RecordingHost host;
        Timer1Timer(host);
        QCOMPARE(host.Interval, interval);
        QCOMPARE(DrawProgress, progress);
        QCOMPARE(host.Events,
                 QStringList{QStringLiteral("paint %1 of %2").arg(progress).arg(pointCount)});
    }

    void wholeCycleOf250() {
        PointCount = 250;
        RecordingHost host;
        QList<int> positions;
        int fast = 0;
        // The body must run before the test because the cycle both starts and ends at 0; the cap
        // of 1000 ends the loop if the position never returns there.
        do {
            Timer1Timer(host);
            positions << DrawProgress;
            fast += host.Interval == 150 ? 1 : 0;
        } while (DrawProgress != 0 && positions.size() < 1000);
        QCOMPARE(positions.size(), 84); // 3, 6, ..., 249, then 0
        QCOMPARE(positions.first(), 3);
        QCOMPARE(positions.at(positions.size() - 2), 249);
        QCOMPARE(fast, 51); // the ticks that start at 0, 3, ..., 150
        Timer1Timer(host);
        QCOMPARE(DrawProgress, 3); // and around again
    }

    void quitIsActedOnAfterTheFrame() {
        const test::SharedState quit({.quitRequested = true});
        RecordingHost host;
        Timer1Timer(host);
        QCOMPARE(host.Events, (QStringList{"paint 0 of 0", "close"}));
        QVERIFY(QuitRequested); // never cleared
    }

    void reloadIsActedOnAfterTheFrame() {
        LoadDrawing(FIXTURES "/triangle-and-line.dxf");
        QCOMPARE(PointCount, 8);
        const test::SharedState reload(
            {.drawingFileName = u"" SQUARE, .reloadRequested = true, .drawProgress = 3});
        RecordingHost host;
        Timer1Timer(host);
        QCOMPARE(host.Events, QStringList{"paint 6 of 8"}); // the old drawing's frame
        QVERIFY(!ReloadRequested);
        QCOMPARE(PointCount, 6);
        QCOMPARE(DrawProgress, 6); // a reload does not start over
        // Shows that the points themselves were replaced, not only their count.
        QCOMPARE(DrawPoints[1].x, 2.0f);
    }

    void failedReloadIsNotRetried() {
        LoadDrawing(FIXTURES "/triangle-and-line.dxf");
        const test::SharedState reload(
            {.drawingFileName = u"" FIXTURES "/absent.dxf", .reloadRequested = true});
        RecordingHost host;
        // The exception leaves the tick after the frame is painted and with the request already
        // cleared, so the next tick advances normally over the old table of 8.
        QVERIFY_THROWS_EXCEPTION(IoError, Timer1Timer(host));
        QCOMPARE(host.Events, QStringList{"paint 3 of 8"});
        QVERIFY(!ReloadRequested);
        QCOMPARE(PointCount, 8);
        Timer1Timer(host);
        QCOMPARE(DrawProgress, 6);
    }
};

QTEST_GUILESS_MAIN(TestAnimationClock)
#include "tst_animationclock.moc"
