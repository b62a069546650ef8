/*
 * Walks the model space entity by entity and expands block inserts recursively, handing each
 * visible entity to the visitor with the transform that places it in the world. Layer and
 * transform are passed down the recursion, while the counts, the placement budget and the marks of
 * open blocks are shared by the whole walk. What is not handed over is mostly tallied by reason,
 * and a block that contains itself ends the walk with an exception.
 */
#include "BlockWalk.h"

#include "Convert.h"

#include <cmath>
#include <numbers>

namespace plimsek::convert {

namespace {

class Walk {
public:
    Walk(const DrawingData& data, PlacementVisitor& visitor, std::int64_t most)
        : data_(data), visitor_(visitor), active_(data.blocks.size(), false), most_(most) {
        // One slot per name for each reason, sized up front because entity() indexes by `detail`
        // without a check.
        for (auto& counts : counts_.leftOut)
            counts.assign(data.leftOutNames.size(), 0);
    }

    // Each page of the model space is emptied once walked, when `release` holds them.
    WalkCounts run(std::vector<EntityList>* release) {
        for (std::size_t i = 0; i < data_.modelSpace.size(); ++i) {
            list(data_.modelSpace[i], Transform{}, 0, 0);
            // Only pages can go: a block's entities may be needed again by an insert on a later
            // page.
            if (release) (*release)[i] = EntityList{};
        }
        return std::move(counts_);
    }

private:
    bool hidden(std::int32_t layer) const {
        const Layer& l = data_.layers[layer];
        return l.off || l.frozen;
    }

    void list(const EntityList& entities, const Transform& placed, std::int32_t inherited,
              int depth) {
        for (const Entity& e : entities.entities) {
            if (e.kind != Kind::Line) {
                entity(e, entities, placed, inherited, depth);
                continue;
            }
            // A run of lines is walked line by line, as the file has them.
            Entity line = e;
            line.count = 1;
            // `first` has to advance with each line, as all lines of the run share one array of
            // numbers.
            for (std::uint32_t i = 0; i < e.count; ++i, line.first += LineNumbers(e))
                entity(line, entities, placed, inherited, depth);
        }
    }

    void entity(const Entity& e, const EntityList& entities, const Transform& placed,
                std::int32_t inherited, int depth) {
        // Layer 0 in a block is whatever layer the block is placed on.
        const std::int32_t layer = e.layer == 0 ? inherited : e.layer;
        if (e.kind == Kind::LeftOut) {
            ++counts_.leftOut[e.reason][e.detail];
        } else if (e.has(Entity::Invisible)) {
            ++counts_.hiddenLayers;
        } else if (e.kind == Kind::Insert) {
            // Inserts branch off before the hidden() test: a layer that is merely off does not
            // hide a block's contents, except those that inherit it through layer 0.
            insert(e, entities, placed, layer, depth);
        } else if (hidden(layer)) {
            ++counts_.hiddenLayers;
        } else if (depth > 0 && placements_ >= most_) {
            ++counts_.placementsCut;
        } else {
            // Entities directly in the model space are free; only those reached through a block
            // use up the budget.
            if (depth > 0) ++placements_;
            visitor_.place(e, entities, placed);
        }
    }

    void insert(const Entity& e, const EntityList& entities, const Transform& placed,
                std::int32_t layer, int depth) {
        if (data_.layers[layer].frozen) {
            ++counts_.hiddenLayers;
            return;
        }
        const Block& block = data_.blocks[e.detail];
        if (!block.defined) {
            ++counts_.missingBlocks;
            return;
        }
        // Only blocks still open above this one count, so the same block twice side by side is
        // fine.
        if (active_[e.detail]) throw ConvertError("block \"" + block.name + "\" inserts itself");
        if (block.paperSpace) return;
        const double* n = entities.numbers.data() + e.first;
        // A grid whose spacing is 0 puts its copies on one another: one is enough.
        const int columns = n[9] != 0 ? static_cast<int>(n[7]) : 1;
        const int rows = n[10] != 0 ? static_cast<int>(n[8]) : 1;
        if (depth >= MostNesting) {
            counts_.placementsCut += std::int64_t{columns} * rows;
            return;
        }
        active_[e.detail] = true;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                if (placements_ >= most_) {
                    // Copies not started, this one included: with 3 rows of 4, stopping at row 1,
                    // column 2 leaves 2 * 4 - 2 = 6.
                    counts_.placementsCut += std::int64_t{rows - row} * columns - column;
                    // Without this, a later insert of the same block would be taken for recursion.
                    active_[e.detail] = false;
                    return;
                }
                list(block.entities, placed * InsertTransform(n, block.base, column, row), layer,
                     depth + 1);
            }
        }
        active_[e.detail] = false;
    }

    const DrawingData& data_;
    PlacementVisitor& visitor_;
    std::vector<bool> active_; // blocks being expanded above the current one
    WalkCounts counts_;
    std::int64_t placements_ = 0;
    std::int64_t most_;
};

} // namespace

Transform InsertTransform(const double* n, Vec3 base, int column, int row) {
    const Vec3 insertion{n[0], n[1], n[2]};
    const Vec3 scale{n[3], n[4], n[5]};
    const double angle = n[6] * std::numbers::pi / 180;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const Transform ocs = ObjectCoordinates({n[11], n[12], n[13]});
    // The grid turns with the block but is not scaled with it.
    const double dx = column * n[9];
    const double dy = row * n[10];
    // Turned by hand: at 90 degrees, column 1 with spacing 10 moves by (0, 10), whatever the
    // scale.
    const Vec3 offset{c * dx - s * dy, s * dx + c * dy, 0};

    Transform t;
    t.ux = scale.x * ocs.vector({c, s, 0});
    t.uy = scale.y * ocs.vector({-s, c, 0});
    t.uz = scale.z * ocs.uz;
    // Needs the axes set above: subtracting the transformed base makes the block's base point land
    // on the insertion point.
    t.origin = ocs.point(insertion + offset) - t.vector(base);
    return t;
}

WalkCounts WalkModelSpace(const DrawingData& data, PlacementVisitor& visitor,
                          std::int64_t mostPlacements) {
    return Walk(data, visitor, mostPlacements).run(nullptr);
}

// Leaves the model space pages empty, so the data cannot be walked again.
WalkCounts WalkModelSpaceOnce(DrawingData& data, PlacementVisitor& visitor,
                              std::int64_t mostPlacements) {
    return Walk(data, visitor, mostPlacements).run(&data.modelSpace);
}

} // namespace plimsek::convert
