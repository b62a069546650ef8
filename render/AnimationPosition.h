#pragma once

#include <cstdint>

namespace plimsek {

// Index of the last DrawPoints entry that a frame includes; never negative.
extern std::int32_t DrawProgress;

} // namespace plimsek
