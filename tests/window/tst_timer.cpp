#include "Timer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace plimsek;

// The animation's timer keeps the behaviour of a timer component whose
// interval can be set while it runs, on top of a base timer that never stops.
class TestTimer : public QObject {
    Q_OBJECT

private slots:
    void ticksAtItsInterval() {
        Timer timer(150);
        QSignalSpy ticks(&timer, &Timer::timeout);
        QElapsedTimer clock;
        clock.start();
        timer.start();
        QVERIFY(timer.isActive());
        QCOMPARE(timer.timerType(), Qt::PreciseTimer);
        QVERIFY(ticks.wait(2000));
        // Never early; how late depends on the machine, so only a loose bound.
        QVERIFY2(clock.elapsed() >= 145, qPrintable(QString::number(clock.elapsed())));
        timer.stop();
        QVERIFY(!timer.isActive());
    }

    void theSameIntervalKeepsTheCountdown() {
        Timer timer(300);
        timer.start();
        QTest::qWait(160);
        const int before = timer.remainingTime();
        QVERIFY(before < 300);
        timer.setInterval(300);
        QCOMPARE(timer.remainingTime(), before);
    }

    void aNewIntervalRestartsTheCountdown() {
        Timer timer(300);
        timer.start();
        QTest::qWait(160);
        timer.setInterval(150);
        QCOMPARE(timer.interval(), 150);
        QCOMPARE(timer.remainingTime(), 150);
    }

    void anIntervalSetByTheHandlerCountsFromThatTick() {
        Timer timer(100);
        QElapsedTimer clock;
        QList<qint64> at;
        connect(&timer, &Timer::timeout, this, [&] {
            at << clock.elapsed();
            timer.setInterval(300);
        });
        clock.start();
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(at.size(), 2, 3000);
        QVERIFY2(at[1] - at[0] >= 295, qPrintable(QString::number(at[1] - at[0])));
    }
};

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
