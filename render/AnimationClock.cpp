#include "AnimationClock.h"

#include "AnimationPosition.h"
#include "LoadDrawing.h"
#include "SharedValues.h"
#include "Tables.h"

#include <QTimer>

namespace plimsek {

std::int32_t DrawProgress = 0;

void Timer1Timer(AnimationHost& host) {
    QTimer& timer = host.AnimationTimer();
    const int interval = PointCount - DrawProgress >= PaceThreshold ? FastInterval : SlowInterval;
    // setInterval restarts a running countdown even when the value is the same.
    if (timer.interval() != interval) timer.setInterval(interval);

    DrawProgress += EntriesPerTick;
    if (DrawProgress > PointCount) DrawProgress = 0;

    host.PaintFrame();

    if (QuitRequested) host.CloseMainWindow();
    if (ReloadRequested) {
        ReloadRequested = false;
        LoadDrawing(DrawingPath());
    }
}

} // namespace plimsek
