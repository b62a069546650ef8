#pragma once

namespace plimsek {

// What the animation clock needs from the main window, so that the clock stays
// below the window: the pace of its timer, a frame drawn now, and closing it.
class AnimationHost {
public:
    // A different interval restarts the countdown; the same one changes nothing.
    virtual void SetTimerInterval(int milliseconds) = 0;
    virtual void PaintFrame() = 0;
    virtual void CloseMainWindow() = 0;

protected:
    ~AnimationHost() = default;
};

} // namespace plimsek
