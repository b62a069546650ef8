#pragma once

#include "Pieces.h"
#include "Transform.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace plimsek::convert {

// How a string is set in single-stroke lettering, in its own text space: x
// along the baseline, y up, the alignment point at the origin.
struct TextLayout {
    enum class Across : std::uint8_t { Left, Centre, Right };
    // Of the first line (Baseline, Top) or of the lines together (Bottom, Middle).
    enum class Upright : std::uint8_t { Baseline, Bottom, Middle, Top };

    double height = 1;      // of a capital letter
    double widthFactor = 1; // of every glyph's width
    double slant = 0; // x moved by this share of y above the baseline: an oblique angle's tangent
    double lineSpacing = 5.0 / 3; // from one baseline to the next, in heights
    double wrapWidth = 0;         // lines broken at blanks to stay within it, 0 for none
    Across across = Across::Left;
    Upright upright = Upright::Baseline;
    bool backward = false;   // mirrored in x
    bool upsideDown = false; // mirrored in y
};

// The width of one line of `text` set at height 1 and width factor 1.
double LineWidth(std::string_view line);

// Appends the strokes of `text` (UTF-8, lines separated by '\n') as polylines,
// one for each stroke of each glyph, their points carried by `place` from text
// space. A character the font has not is drawn as '?'. Gives back the glyphs drawn.
std::size_t SetText(std::string_view text, const TextLayout& layout, const Transform& place,
                    Pieces& out);

// The points that SetText makes of `text`, counted from the font alone.
std::size_t StrokePoints(std::string_view text);

// Appends, for each line of `text` that draws a stroke, the outline of the
// cells its glyphs stand in (from the descenders to the capitals' height) as
// a closed path of 5 points carried by `place`: the text's extent, and about
// its length, at a cost of its characters rather than its strokes' points.
void OutlineLines(std::string_view text, const TextLayout& layout, const Transform& place,
                  std::vector<Vec2>& out);

} // namespace plimsek::convert
