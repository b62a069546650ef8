#pragma once

#include <string>
#include <vector>

namespace plimsek {

// plimsek-convert --show FILE...: hands the drawings to plimsek-show, which
// lives beside the Plimsek of the same installation or build tree and becomes
// it. Returns only when that cannot be started, with the exit status.
int HandOverToShow(const std::vector<std::string>& files, bool quiet);

} // namespace plimsek
