#pragma once

namespace plimsek {

// File managers run a thumbnailer on every file they list and wait for it: a
// hostile drawing must not make it hang or take the machine's memory. Puts a
// bound on this process's address space, processor time and time on the
// clock; past the first it fails to allocate, past the others the system ends
// it. It never leaves a core file, the one file it could write besides its
// output. Returns false when a bound cannot be set.
bool LimitThisProcess();

} // namespace plimsek
