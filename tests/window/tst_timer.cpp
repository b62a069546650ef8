#include "Timer.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace plimsek;

// The animation's timer keeps the behaviour of a timer component whose
// interval can be set while it runs, and wakes the program only to tick.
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
        QSignalSpy ticks(&timer, &Timer::timeout);
        QElapsedTimer clock;
        clock.start();
        timer.start();
        QTest::qWait(160);
        const int before = timer.remainingTime();
        QVERIFY2(before > 0 && before < 300, qPrintable(QString::number(before)));
        const qint64 setAt = clock.elapsed();
        timer.setInterval(300);
        const int after = timer.remainingTime();
        // A real clock runs on between the two readings.
        QVERIFY2(after <= before && after >= before - 50,
                 qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
        QVERIFY(ticks.wait(2000));
        // Due 300 ms after the start, before a countdown restarted by the setting could end.
        QVERIFY2(clock.elapsed() >= 295 && clock.elapsed() < setAt + 295,
                 qPrintable(QStringLiteral("%1, set at %2").arg(clock.elapsed()).arg(setAt)));
    }

    void aNewIntervalRestartsTheCountdown() {
        Timer timer(300);
        QSignalSpy ticks(&timer, &Timer::timeout);
        QElapsedTimer clock;
        timer.start();
        QTest::qWait(160);
        timer.setInterval(150);
        clock.start();
        QCOMPARE(timer.interval(), 150);
        const int left = timer.remainingTime();
        QVERIFY2(left > 100 && left <= 150, qPrintable(QString::number(left)));
        QVERIFY(ticks.wait(2000));
        QVERIFY2(clock.elapsed() >= 145, qPrintable(QString::number(clock.elapsed())));
    }

    // Rounded up, as QTimer's is: a timer not yet due never reads as due, and
    // one just started reads its whole interval. What the clock measured from
    // before the start bounds the time gone by, however busy the machine.
    void remainingTimeRoundsUp() {
        for (int interval : {300, 1000, 7}) {
            Timer timer(interval);
            QElapsedTimer clock;
            clock.start();
            timer.start();
            const int left = timer.remainingTime();
            const qint64 gone = clock.nsecsElapsed();
            QVERIFY2(left <= interval && qint64(left) * 1000000 >= interval * 1000000LL - gone,
                     qPrintable(QStringLiteral("%1 ms of %2 left after %3 ns")
                                    .arg(left)
                                    .arg(interval)
                                    .arg(gone)));
        }
    }

    void stoppedItDoesNotTick() {
        Timer timer(50);
        QSignalSpy ticks(&timer, &Timer::timeout);
        timer.start();
        QVERIFY(ticks.wait(2000));
        timer.stop();
        QCOMPARE(timer.remainingTime(), -1);
        QTest::qWait(200);
        QCOMPARE(ticks.size(), 1);
        timer.setInterval(60); // a stopped timer stays stopped
        QTest::qWait(150);
        QCOMPARE(ticks.size(), 1);
    }

    // A screen saver runs for hours: waking more often than it ticks costs
    // power for nothing.
    void wakesTheProgramOnlyToTick() {
        Timer timer(300);
        int ticks = 0;
        connect(&timer, &Timer::timeout, this, [&] { ++ticks; });
        QEventLoop loop;
        QTimer::singleShot(1250, &loop, &QEventLoop::quit);
        int wakeUps = 0;
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        const auto counter =
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, [&] { ++wakeUps; });
        timer.start();
        loop.exec();
        disconnect(counter);
        // Four are due; a loaded machine may push the last past the end.
        QVERIFY2(ticks >= 3 && ticks <= 4, qPrintable(QString::number(ticks)));
        // The ticks, the loop's own ending and a little slack for the dispatcher.
        QVERIFY2(wakeUps <= 2 * ticks + 2, qPrintable(QString::number(wakeUps)));
    }

    void anIntervalSetByTheHandlerCountsFromThatTick_data() {
        QTest::addColumn<int>("work"); // milliseconds the handler spends before the setting
        QTest::newRow("at once") << 0;
        QTest::newRow("after 120 ms of work") << 120;
    }
    void anIntervalSetByTheHandlerCountsFromThatTick() {
        QFETCH(int, work);
        Timer timer(100);
        QElapsedTimer clock;
        QList<qint64> at;
        int leftAfterSetting = -1;
        connect(&timer, &Timer::timeout, this, [&] {
            at << clock.elapsed();
            if (at.size() > 1) return;
            QThread::msleep(work);
            timer.setInterval(300);
            leftAfterSetting = timer.remainingTime();
        });
        clock.start();
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(at.size(), 2, 3000);
        // Due 300 ms after the tick that set it, however long that tick's handler took:
        // counted from the setting, 120 ms of work would make a pace of 420 ms.
        QVERIFY2(leftAfterSetting <= 300 - work + 1,
                 qPrintable(QStringLiteral("due in %1 ms").arg(leftAfterSetting)));
        QVERIFY2(at[1] - at[0] >= 295, qPrintable(QString::number(at[1] - at[0])));
    }
};

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
