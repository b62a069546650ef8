#pragma once

#include "AnimationHost.h"

namespace plimsek {

inline constexpr int FastInterval = 150; // ms per tick while many entries remain
inline constexpr int SlowInterval = 300; // ms per tick for the last stretch
inline constexpr int PaceThreshold = 100;
inline constexpr int EntriesPerTick = 3;

// One tick of the animation: sets the pace, advances DrawProgress (starting
// over past PointCount), draws the frame, then acts on the dialog's requests.
// Throws what a reload throws. Allocates nothing unless it reloads.
void Timer1Timer(AnimationHost& host);

} // namespace plimsek
