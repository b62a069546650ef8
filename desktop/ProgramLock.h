#pragma once

#include <QString>

#include <chrono>
#include <stdexcept>
#include <string>

namespace plimsek {

// Another Plimsek that did not end when asked. The message is what the user sees.
class ProgramLockError : public std::runtime_error {
public:
    explicit ProgramLockError(const std::string& message) : std::runtime_error(message) {}
};

// One Plimsek of a user runs full screen at a time: the one that holds an
// exclusive flock on plimsek.lock in the user's runtime folder, which holds its
// process id. The kernel lets go of it only when the process has ended, so
// after the setting written at exit. Empty where there is no runtime folder.
QString ProgramLockFile();

// Plimsek, at start: holds the lock for the rest of the process. Where
// plimsek-show took it before it became this process, it is ours already; where
// another copy started by hand holds it, this one runs as before, without it.
void HoldProgramLock();

// plimsek-show, before it writes the setting and becomes Plimsek: takes the
// lock, asking a Plimsek of this user that holds it to end (SIGTERM, which it
// ends on in order) and waiting up to `wait` for it. The lock stays held across
// exec, for the program started in this process. Throws ProgramLockError when
// the holder has not ended in time; then nothing has been changed.
void TakeProgramLock(std::chrono::milliseconds wait);

} // namespace plimsek
