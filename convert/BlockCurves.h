#pragma once

#include "DrawingData.h"
#include "EntityGeometry.h"
#include "Pieces.h"

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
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

private:
    // The points kept of a curve: its samples (scale None) or its flattening
    // for one class of scale, in the plane z = `z` of its block.
    static constexpr std::int32_t None = std::numeric_limits<std::int32_t>::min();
    struct Key {
        const Entity* entity;
        std::int32_t scale;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Kept {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        double z = 0;
        bool usable = false; // false: worked out at each placement
    };

    // The kept points of a curve of a block, which `make` appends to the
    // points given the first time they are asked for; null for an entity
    // not kept, and for one whose points `make` cannot work out (false), as
    // its placements then need EntityGeometry's own word on each.
    template <class Make>
    const Kept* kept(const Entity& e, const EntityList& list, std::int32_t scale, Make make);

    EntityGeometry geometry_;
    std::unordered_set<const EntityList*> blockLists_;
    std::unordered_map<Key, Kept, KeyHash> kept_;
    std::vector<Vec2> points_; // of every curve kept, one after another
    Pieces local_;
};

} // namespace plimsek::convert
