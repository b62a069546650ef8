#pragma once

namespace plimsek {

// Qt ends a program whose window system cannot be reached with an abort and a
// core dump. While one of these lives (around the application's construction),
// that failure ends the program as a command-line program ends instead: a line
// on standard error for each display that could not be opened, and status 1.
// Qt's messages in the meantime are held back and passed on once all has gone
// well; any other fatal failure passes them on too, and ends as Qt ends it.
class NoDisplayExit {
public:
    NoDisplayExit();
    ~NoDisplayExit();
    NoDisplayExit(const NoDisplayExit&) = delete;
    NoDisplayExit& operator=(const NoDisplayExit&) = delete;
};

} // namespace plimsek
