#pragma once

#include <windows.h>

namespace plimsek {

// Timer1: the window timer the animation clock paces. Its ticks come as
// WM_TIMER with Id() to the window it was started on.
class PacedTimer {
public:
    PacedTimer(UINT_PTR id, UINT interval) : TimerId(id), Interval(interval) {}

    UINT_PTR Id() const { return TimerId; }

    void Start(HWND window) {
        Window = window;
        SetTimer(Window, TimerId, Interval, nullptr);
    }

    // A different interval restarts the countdown with it (setting an existing
    // timer again does); the same one changes nothing.
    void SetInterval(int milliseconds) {
        const auto interval = static_cast<UINT>(milliseconds);
        if (interval == Interval) return;
        Interval = interval;
        if (Window != nullptr) SetTimer(Window, TimerId, Interval, nullptr);
    }

    void Stop() {
        if (Window != nullptr) KillTimer(Window, TimerId);
        Window = nullptr;
    }

private:
    UINT_PTR TimerId;
    UINT Interval;
    HWND Window = nullptr;
};

} // namespace plimsek
