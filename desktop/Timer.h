#pragma once

#include <QObject>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>
#else
#include <QTimer>
#endif

namespace plimsek {

// The animation's timer component: wakes the program once per tick and no
// more, and changes its pace without allocating. Setting a different interval
// restarts the countdown; setting the one it has changes nothing; an interval
// set by a timeout's handler counts from that tick.
//
// On Linux it is a timer descriptor watched by one socket notifier made with
// it, re-armed in place; a running QTimer whose interval changes is
// registered anew with the event dispatcher, which allocates. Elsewhere it is
// that plain QTimer.
class Timer : public QObject {
    Q_OBJECT

public:
    explicit Timer(int interval, QObject* parent = nullptr);
    ~Timer() override;

    int interval() const { return Interval; }
    void setInterval(int milliseconds);
    // Milliseconds until the next timeout; -1 when stopped.
    int remainingTime() const;

    void start();
    void stop();
    bool isActive() const { return Active; }
    Qt::TimerType timerType() const { return Qt::PreciseTimer; }

signals:
    void timeout();

private:
    int Interval;
    bool Active = false;
#ifdef Q_OS_LINUX
    void Arm(bool fromThisTick);
    void Expired();

    int Descriptor;
    bool InTick = false;
    long long TickNanoseconds = 0; // CLOCK_MONOTONIC at the tick being handled
    QSocketNotifier Notifier;
#else
    QTimer Plain;
#endif
};

} // namespace plimsek
