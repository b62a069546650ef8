#pragma once

#include "RunHandler.h"

#include <string>
#include <utility>

namespace plimsek {

// The caption of every error box: the executable's file name up to its first
// full stop, every character after the first in lower case.
std::wstring ApplicationTitleOf(const std::wstring& executableFileName);
std::wstring ApplicationTitle();

// Shows the message in a box with the stop icon and one OK button, the
// program's other windows disabled, and returns when the user has closed it.
// Timer ticks go on meanwhile: the box's own message loop delivers them.
void ShowErrorBox(const std::string& message);

// Runs one handler through the error box (see RunHandler.h). Nothing thrown
// may pass out of a window procedure, so every handler runs through here.
template <typename Handler> bool RunHandler(Handler&& handler) {
    return RunHandler(std::forward<Handler>(handler), ShowErrorBox);
}

} // namespace plimsek
