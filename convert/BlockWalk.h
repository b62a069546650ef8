#pragma once

#include "DrawingData.h"
#include "EntityViews.h"

#include <cstdint>
#include <vector>

namespace plimsek::convert {

// Receives every entity that the model space draws, with the transform that
// the block references above it put it through (the identity in the model
// space itself); a run of lines comes one line at a time. Gives back the work
// the entity cost it, in points, which the walk counts against its limit.
// `secondary`: its linetype, as its layer or block reference gives it, is a
// centre, hidden or like line's.
class PlacementVisitor {
public:
    virtual std::size_t place(const Entity& entity, const EntityList& list, const Transform& placed,
                              bool secondary) = 0;

protected:
    ~PlacementVisitor() = default;
};

// What the walk met but did not hand on.
struct WalkCounts {
    // By DrawingData::leftOutNames index, for each LeftOutReason.
    std::vector<std::int64_t> leftOut[3];
    std::int64_t hiddenLayers = 0;
    std::int64_t missingBlocks = 0;
    std::int64_t missingDimensionBlocks = 0; // DIMENSIONs without their block
    std::int64_t placementsCut = 0;
    std::int64_t placed = 0; // entities handed on from blocks
    std::int64_t met = 0;    // entities met in blocks, counted or handed on, not cut
};

// The most entities that blocks may place in all: beyond it a drawing is a
// pattern that repeats itself out of all measure, and the rest is counted, not drawn.
inline constexpr std::int64_t MostPlacements = 4'000'000;
// The most steps the walk takes through blocks, whatever they place: each
// copy of a block and each entity met in one is a step. Blocks that place
// nothing the picture shows are not copied at all but met once, their
// counts multiplied; the steps bound the rest, such as copies of a block of
// much text and a line, and blocks nested in many ways over.
inline constexpr std::int64_t MostSteps = 16'000'000;
// Counts of copies the walk multiplies stop here, far below overflow.
inline constexpr std::int64_t MostCount = std::int64_t{1} << 60;

// How much of a drawing a conversion takes on; the fuzzer asks for less, so
// that each of its inputs takes a moment.
struct Limits {
    std::int64_t placements = MostPlacements;
    std::size_t points = 16'000'000; // flattened, beyond which a drawing is cut
    std::int64_t steps = MostSteps;
    // What the first walk's visitor may spend on entities from blocks, as it
    // counts: a point of a line costs 1, an edge of a wireframe 2, a point
    // of a spline more, whether the curve is worked out at this placement or
    // was once for its block and is only placed. Some 3 seconds of splines of
    // degree 7 worked out at each placement; the benchmark's garden of 1.7
    // million entities stays within it.
    std::size_t work = 128'000'000;
};
// Deeper nesting than any drawing has; it keeps the walk's stack small.
inline constexpr int MostNesting = 200;

// The transform of one INSERT (or one cell of a MINSERT grid): the block's
// base point to the insertion point, scaled, rotated, in the object
// coordinate system of its extrusion.
Transform InsertTransform(views::Insert insert, Vec3 base, int column, int row);

// The transform of a DIMENSION's block, whose entities are where the
// dimension shows them already: moved by the dimension's code 12 point only
// (in the object coordinates of its extrusion), from the block's base point.
Transform DimensionTransform(views::Insert dimension, Vec3 base);

// Walks the model space in file order, block references expanded by one
// recursive walk that carries the transform down. An entity is drawn when its
// layer is on and not frozen; an entity on layer 0 inside a block takes the
// layer of the reference that places it, and a reference on a frozen layer
// hides all of its block (as CAD programs show them). Throws ConvertError for
// a block that inserts itself, directly or through others.
WalkCounts WalkModelSpace(const DrawingData& data, PlacementVisitor& visitor,
                          const Limits& limits = {});

// The same walk for the last time, cut where `first`, the counts of the
// first walk, says that it was cut whatever this visitor's work: each page of
// the model space is given back once walked, so that what the visitor makes
// takes the memory the pages held.
WalkCounts WalkModelSpaceOnce(DrawingData& data, PlacementVisitor& visitor, const Limits& limits,
                              const WalkCounts& first);

} // namespace plimsek::convert
