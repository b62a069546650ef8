#pragma once

#include <stdexcept>

namespace plimsek::convert {

// A drawing that cannot be converted: a DWG or binary DXF file, a bad group
// code (with its line number), nothing to draw, a block that inserts itself,
// an output that cannot be written. The message is what the user sees.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace plimsek::convert
