#include "Timer.h"

#include <algorithm>

namespace plimsek {

Timer::Timer(int interval, QObject* parent)
    : QObject(parent), Interval(std::max(interval, 1)), Remaining(Interval) {
    Base.setTimerType(Qt::PreciseTimer);
    Base.setInterval(BasePeriod);
    connect(&Base, &QTimer::timeout, this, &Timer::BaseTick);
}

void Timer::setInterval(int milliseconds) {
    milliseconds = std::max(milliseconds, 1);
    if (milliseconds == Interval) return;
    Interval = milliseconds;
    Remaining = milliseconds;
}

void Timer::start() {
    Remaining = Interval;
    Base.start();
}

void Timer::BaseTick() {
    Remaining -= BasePeriod;
    if (Remaining > 0) return;
    // Rearmed before the timeout, so that an interval set by its handler
    // counts from this tick.
    Remaining = Interval;
    emit timeout();
}

} // namespace plimsek
