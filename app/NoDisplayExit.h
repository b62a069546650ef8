#pragma once

namespace plimsek {

// Qt ends a program whose window system cannot be reached with an abort and a
// core dump. While one of these lives (around the application's construction),
// that failure ends the program as a command-line program ends instead: a line
// on standard error for each display that could not be opened, and status 1.
// Qt's messages of the while are held back and given on when all goes well;
// any other fatal failure gets them, and Qt's own ending, as it would have.
class NoDisplayExit {
public:
    NoDisplayExit();
    ~NoDisplayExit();
    NoDisplayExit(const NoDisplayExit&) = delete;
    NoDisplayExit& operator=(const NoDisplayExit&) = delete;
};

} // namespace plimsek
