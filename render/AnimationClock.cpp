/*
 * Advances the shared DrawProgress by one step per tick, before the host paints.
 */
#include "AnimationClock.h"

#include "LoadDrawing.h"
#include "SharedValues.h"
#include "Tables.h"

namespace plimsek {

void Timer1Timer(AnimationHost& host) {
    host.SetTimerInterval(PointCount - DrawProgress >= PaceThreshold ? FastInterval : SlowInterval);

    DrawProgress += EntriesPerTick;
    // With 10 entries, 9 steps to 12 and wraps to 0.
    if (DrawProgress > PointCount) DrawProgress = 0;

    host.PaintFrame();

    if (QuitRequested) host.CloseMainWindow();
    if (ReloadRequested) {
        // Cleared first, so a load that throws is not repeated every tick.
        ReloadRequested = false;
        LoadDrawing(DrawingPath());
    }
}

} // namespace plimsek
