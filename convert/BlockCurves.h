#pragma once

#include "DrawingData.h"
#include "EntityGeometry.h"
#include "Pieces.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace plimsek::convert {

// Past this many points kept (32 MiB), the curves of blocks are worked out at
// each placement again: the memory they take stays a small share of the pieces'.
inline constexpr std::size_t MostKeptCurvePoints = std::size_t{1} << 21;

// EntityGeometry's two calls, with the curves of blocks worked out once in
// the block's own coordinates and then only placed: a block placed a million
// times has its splines, arcs and bulges evaluated once, where each placement
// would evaluate them again. Kept so are the curves that lie in a plane of
// their block's z, whose points and chords any placement maps alike: their
// samples once, their flattening once for each class of scale they are
// placed at (powers of 2^(1/4)), at the tolerance of the class's largest
// scale, so that no chord strays more than `tolerance` from the curve once
// placed. Everything else (lines, the model space's own entities, a curve
// tilted out of its block's plane, wireframes) EntityGeometry works out
// at each placement, as the entity stands.
class BlockCurves {
public:
    explicit BlockCurves(const std::vector<Block>& blocks);

    // As EntityGeometry::addSamples.
    bool addSamples(const Entity& e, const EntityList& list, const Transform& placed,
                    std::vector<Vec2>& out);

    // As EntityGeometry::flatten.
    bool flatten(const Entity& e, const EntityList& list, const Transform& placed, double tolerance,
                 Pieces& out);

    // Gives back the memory of the curves kept, and keeps none from then on.
    void forget();

private:
    // The points kept of a curve: its samples (scale None) or its flattening
    // for one class of scale, in the plane z = `z` of its block.
    static constexpr std::int32_t None = std::numeric_limits<std::int32_t>::min();
    struct Kept {
        std::int32_t scale = None;
        std::int32_t next = -1; // the same curve's at another scale, in kept_
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        double z = 0;
        bool usable = false; // false: worked out at each placement
    };

    // The kept points of a curve of a block, which `make` appends to the
    // points given when they are first asked for after the curve's first
    // placement (a block placed only once keeps nothing); null for an entity
    // not kept, and for one whose points `make` cannot work out (false), as
    // its placements then need EntityGeometry's own word on each.
    template <class Make>
    const Kept* kept(const Entity& e, const EntityList& list, std::int32_t scale, Make make);

    // Where the entities of `list` have their slots in firstKept_, or
    // NoSlots for a list that is no block's.
    static constexpr std::size_t NoSlots = std::numeric_limits<std::size_t>::max();
    std::size_t slotsOf(const EntityList& list) const;

    EntityGeometry geometry_;
    const std::vector<Block>* blocks_; // null once forgotten
    std::vector<std::size_t> slots_;   // by block: where its entities' slots begin
    // By entity of a block: into kept_, or one of these.
    static constexpr std::int32_t Never = -1; // not placed yet
    static constexpr std::int32_t Once = -2;  // placed once, nothing kept
    std::vector<std::int32_t> firstKept_;
    std::vector<Kept> kept_;
    std::vector<Vec2> points_; // of every curve kept, one after another
    Pieces local_;
};

} // namespace plimsek::convert
