#pragma once

#include "Transform.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace plimsek::convert {

// Where a 3D drawing is looked at from, as the display draws only x and y.
enum class View : std::uint8_t {
    Top,   // the plan: x, y
    Front, // x, z, from the front (looking along +y)
    Right, // y, z, from the right (looking along -x)
    Iso,   // isometric, from the front right above (1, -1, 1)
};

// The view by its name on the command line ("top", "front", "right", "iso").
std::optional<View> ViewNamed(std::string_view name);

// The rotation that puts the view's right into x, its up into y and
// towards the viewer into z.
Transform ViewTransform(View view);

} // namespace plimsek::convert
