#pragma once

#include "DrawingData.h"
#include "Pieces.h"

#include <vector>

namespace plimsek::convert {

// Letters a text entity (Kind::Text) where its numbers put it, once placed:
// a TEXT or ATTRIB by its alignment (left, centred, right, middle, aligned or
// fitted between its two points; baseline, bottom, middle or top), in its
// object coordinate system; an MTEXT by its attachment, its x axis and its
// reference width, its lines broken where it breaks them. Appends a polyline
// for each stroke and gives back the glyphs drawn; false, adding nothing,
// when a stroke would land beyond any drawing's reach (MostCoordinate).
bool LetterText(const Entity& text, const EntityList& list, const Transform& placed, Pieces& out,
                std::size_t& glyphs);

// About the points LetterText makes of a text: the work of lettering it.
std::size_t TextStrokePoints(const Entity& text, const EntityList& list);

// The same text's outline, for a first look at the drawing: the cells of
// each line of glyphs (Lettering.h's OutlineLines), its corners placed. False,
// adding nothing, where LetterText would be.
bool OutlineText(const Entity& text, const EntityList& list, const Transform& placed,
                 std::vector<Vec2>& out);

} // namespace plimsek::convert
