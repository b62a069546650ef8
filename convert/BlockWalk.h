#pragma once

#include "DrawingData.h"

#include <cstdint>
#include <vector>

namespace plimsek::convert {

// Receives every entity that the model space draws, with the transform that
// the block references above it put it through (the identity in the model
// space itself); a run of lines comes one line at a time.
class PlacementVisitor {
public:
    virtual void place(const Entity& entity, const EntityList& list, const Transform& placed) = 0;

protected:
    ~PlacementVisitor() = default;
};

// What the walk met but did not hand on.
struct WalkCounts {
    // By DrawingData::leftOutNames index, for each LeftOutReason.
    std::vector<std::int64_t> leftOut[3];
    std::int64_t hiddenLayers = 0;
    std::int64_t missingBlocks = 0;
    std::int64_t placementsCut = 0;
};

// The most entities that blocks may place in all: beyond it a drawing is a
// pattern that repeats itself out of all measure, and the rest is counted, not drawn.
inline constexpr std::int64_t MostPlacements = 4'000'000;

// How much of a drawing a conversion takes on; the fuzzer asks for less, so
// that each of its inputs takes a moment.
struct Limits {
    std::int64_t placements = MostPlacements;
    std::size_t points = 16'000'000; // flattened, beyond which a drawing is cut
};
// Deeper nesting than any drawing has; it keeps the walk's stack small.
inline constexpr int MostNesting = 200;

// The transform of one INSERT (or one cell of a MINSERT grid): the block's
// base point to the insertion point, scaled, rotated, in the object
// coordinate system of its extrusion. `numbers` as Entity describes them.
Transform InsertTransform(const double* numbers, Vec3 base, int column, int row);

// Walks the model space in file order, block references expanded by one
// recursive walk that carries the transform down. An entity is drawn when its
// layer is on and not frozen; an entity on layer 0 inside a block takes the
// layer of the reference that places it, and a reference on a frozen layer
// hides all of its block (as CAD programs show them). Throws ConvertError for
// a block that inserts itself, directly or through others.
WalkCounts WalkModelSpace(const DrawingData& data, PlacementVisitor& visitor,
                          std::int64_t mostPlacements = MostPlacements);

// The same walk for the last time: each page of the model space is given back
// once walked, so that what the visitor makes takes the memory the pages held.
WalkCounts WalkModelSpaceOnce(DrawingData& data, PlacementVisitor& visitor,
                              std::int64_t mostPlacements = MostPlacements);

} // namespace plimsek::convert
