#pragma once

#include "RunHandler.h"

#include <QString>

#include <string>
#include <utility>

namespace plimsek {

// The caption of every error box: the executable's file name up to its first
// full stop, every character after the first in lower case.
QString ApplicationTitleOf(const QString& executableFileName);
QString ApplicationTitle();

// Shows the message in an application-modal box with the critical icon and one
// OK button, with the keyboard focus and the ordinary pointer, and returns when
// the user has closed it. Timer ticks go on meanwhile.
void ShowErrorBox(const std::string& message);

// From now on errors are written to standard error instead of being shown:
// for a program that is ending with its session, where a box would keep the
// logout waiting on a click.
void ReportErrorsOnStandardError();

// Shows the box once the current event has been handled.
void ShowErrorBoxLater(const std::string& message);

// Runs one handler through the error box (see RunHandler.h). A timer's
// handler passes ShowErrorBoxLater to RunHandler instead: Qt delivers no ticks
// of a timer while its own handler runs, so a box shown from inside the tick
// would stop the animation behind it.
template <typename Handler> bool RunHandler(Handler&& handler) {
    return RunHandler(std::forward<Handler>(handler), ShowErrorBox);
}

} // namespace plimsek
