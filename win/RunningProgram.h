#pragma once

#include <stdexcept>
#include <string>

namespace plimsek {

// A running Plimsek that did not end when asked. The message is what the user sees.
class RunningProgramError : public std::runtime_error {
public:
    explicit RunningProgramError(const std::string& message) : std::runtime_error(message) {}
};

// Never two full-screen copies: asks every Plimsek.exe running in this session
// (its main window, found by its class) to end, as Alt+F4 would, and waits until
// each process has ended, so its own drawing, written at its exit, is written
// before the caller writes another. The screen saver is no such window. Throws
// RunningProgramError when one has not ended within `milliseconds`.
void EndRunningProgram(unsigned long milliseconds);

// One helper at a time from ending the running Plimsek to the next one's main
// window: Explorer runs the verb once per file of a selection, all at once,
// and each would otherwise end the same copy and start one more. Held from
// construction, waiting up to `milliseconds` for the helper before, to
// destruction. Throws RunningProgramError when the turn does not come.
class ShowingTurn {
public:
    explicit ShowingTurn(unsigned long milliseconds);
    ~ShowingTurn();
    ShowingTurn(const ShowingTurn&) = delete;
    ShowingTurn& operator=(const ShowingTurn&) = delete;

private:
    void* Mutex = nullptr;
};

} // namespace plimsek
