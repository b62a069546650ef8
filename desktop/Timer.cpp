#include "Timer.h"

#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace plimsek {

#ifdef Q_OS_LINUX

namespace {

constexpr long long NanosecondsPerMillisecond = 1'000'000;
constexpr long long NanosecondsPerSecond = 1'000'000'000;

timespec TimespecOf(long long nanoseconds) {
    return {static_cast<time_t>(nanoseconds / NanosecondsPerSecond),
            static_cast<long>(nanoseconds % NanosecondsPerSecond)};
}

long long Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * NanosecondsPerSecond + now.tv_nsec;
}

} // namespace

Timer::Timer(int interval, QObject* parent)
    : QObject(parent), Interval(std::max(interval, 1)),
      Descriptor(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      Notifier(Descriptor, QSocketNotifier::Read) {
    // Enabled for good: a disarmed descriptor never becomes readable, and
    // switching the notifier on and off would re-register it each time.
    connect(&Notifier, &QSocketNotifier::activated, this, &Timer::Expired);
}

Timer::~Timer() {
    Notifier.setEnabled(false);
    if (Descriptor >= 0) ::close(Descriptor);
}

// Periodic from now, or from the tick being handled, so that a handler's own
// work does not stretch the interval it sets.
void Timer::Arm(bool fromThisTick) {
    const long long period = Interval * NanosecondsPerMillisecond;
    itimerspec setting{TimespecOf(period), TimespecOf(period)};
    int flags = 0;
    if (fromThisTick) {
        setting.it_value = TimespecOf(TickNanoseconds + period);
        flags = TFD_TIMER_ABSTIME;
    }
    timerfd_settime(Descriptor, flags, &setting, nullptr);
}

void Timer::setInterval(int milliseconds) {
    milliseconds = std::max(milliseconds, 1);
    if (milliseconds == Interval) return;
    Interval = milliseconds;
    if (Active) Arm(InTick);
}

int Timer::remainingTime() const {
    if (!Active) return -1;
    itimerspec left{};
    if (timerfd_gettime(Descriptor, &left) != 0) return 0;
    const long long nanoseconds =
        left.it_value.tv_sec * NanosecondsPerSecond + left.it_value.tv_nsec;
    return static_cast<int>((nanoseconds + NanosecondsPerMillisecond - 1) /
                            NanosecondsPerMillisecond);
}

void Timer::start() {
    Active = true;
    Arm(false);
}

void Timer::stop() {
    Active = false;
    const itimerspec off{};
    timerfd_settime(Descriptor, 0, &off, nullptr);
    // An expiry already counted must not fire after the stop.
    std::uint64_t expiries = 0;
    [[maybe_unused]] const auto n = ::read(Descriptor, &expiries, sizeof expiries);
}

void Timer::Expired() {
    std::uint64_t expiries = 0;
    if (::read(Descriptor, &expiries, sizeof expiries) != sizeof expiries || !Active) return;
    // Ticks missed while the program was busy are one tick, as with QTimer.
    TickNanoseconds = Now();
    InTick = true;
    emit timeout();
    InTick = false;
}

#else

Timer::Timer(int interval, QObject* parent) : QObject(parent), Interval(std::max(interval, 1)) {
    Plain.setTimerType(Qt::PreciseTimer);
    Plain.setInterval(Interval);
    connect(&Plain, &QTimer::timeout, this, &Timer::timeout);
}

Timer::~Timer() = default;

void Timer::setInterval(int milliseconds) {
    milliseconds = std::max(milliseconds, 1);
    if (milliseconds == Interval) return;
    Interval = milliseconds;
    // QTimer restarts its countdown on a new interval while it runs.
    Plain.setInterval(Interval);
}

int Timer::remainingTime() const {
    return Plain.remainingTime();
}

void Timer::start() {
    Active = true;
    Plain.start();
}

void Timer::stop() {
    Active = false;
    Plain.stop();
}

#endif

} // namespace plimsek
