#pragma once

#include "AnimationHost.h"
#include "AnimationSurface.h"
#include "PacedTimer.h"

#include <windows.h>

#include <optional>
#include <string>

namespace plimsek {

// The messages every window the animation is drawn on answers alike, the
// main window and the screen saver's: Timer1's tick, the paint, the
// background and the pointer. Each form's Dispatch asks here first and
// answers the rest itself; the tick and the paint run as handlers whose
// failure goes to `report`. Nothing when the message is not one of these.
std::optional<LRESULT> AnswerAnimationMessage(HWND window, AnimationHost& form,
                                              const PacedTimer& timer,
                                              const AnimationSurface& surface,
                                              void (*report)(const std::string&), UINT message,
                                              WPARAM w);

} // namespace plimsek
