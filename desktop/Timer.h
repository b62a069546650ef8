#pragma once

#include <QObject>
#include <QTimer>

namespace plimsek {

// The animation's timer component. A running QTimer whose interval changes is
// registered anew with the event dispatcher, which allocates; this one runs a
// fixed base timer for its whole life and counts its ticks, so that a change
// of pace allocates nothing. Setting a different interval restarts the
// countdown; setting the one it has changes nothing.
class Timer : public QObject {
    Q_OBJECT

public:
    // Divides every interval the animation uses (150, 200 and 300 ms).
    static constexpr int BasePeriod = 50;

    explicit Timer(int interval, QObject* parent = nullptr);

    int interval() const { return Interval; }
    void setInterval(int milliseconds);
    // Time left until the next timeout, to within one base period.
    int remainingTime() const { return Remaining; }

    void start();
    void stop() { Base.stop(); }
    bool isActive() const { return Base.isActive(); }
    Qt::TimerType timerType() const { return Base.timerType(); }

signals:
    void timeout();

private:
    void BaseTick();

    QTimer Base;
    int Interval;
    int Remaining;
};

} // namespace plimsek
