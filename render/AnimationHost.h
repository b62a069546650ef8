#pragma once

class QTimer;

namespace plimsek {

// What the animation clock needs from the main window, so that the clock stays
// below the window: its timer, a frame drawn now, and closing it.
class AnimationHost {
public:
    virtual QTimer& AnimationTimer() = 0;
    virtual void PaintFrame() = 0;
    virtual void CloseMainWindow() = 0;

protected:
    ~AnimationHost() = default;
};

} // namespace plimsek
