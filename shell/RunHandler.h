#pragma once

#include <exception>
#include <string>
#include <utility>

namespace plimsek {

// Runs one handler so that a failure stops only that handler: the error goes
// to `report` (each front end's error box) and the program carries on with the
// next event. Returns whether the handler ran to its end.
template <typename Handler> bool RunHandler(Handler&& handler, void (*report)(const std::string&)) {
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception& error) {
        report(error.what());
    }
    return false;
}

} // namespace plimsek
