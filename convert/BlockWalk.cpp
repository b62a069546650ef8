#include "BlockWalk.h"

#include "ConvertError.h"
#include "EntityViews.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace plimsek::convert {

namespace {

std::int64_t Times(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0) return 0;
    return a > MostCount / b ? MostCount : a * b;
}

std::int64_t Plus(std::int64_t a, std::int64_t b) {
    return std::min(a + b, MostCount); // both at most MostCount: no overflow
}

// The copies one INSERT makes, by its grid. A grid whose spacing is 0 puts
// its copies on one another: one is enough.
struct Grid {
    int columns = 1;
    int rows = 1;
    std::int64_t copies() const { return std::int64_t{std::max(columns, 0)} * std::max(rows, 0); }
};
Grid GridOf(views::Insert n) {
    return {n.columnSpacing() != 0 ? static_cast<int>(n.columns()) : 1,
            n.rowSpacing() != 0 ? static_cast<int>(n.rows()) : 1};
}

// Of each block, worked out once before the walk: how many entities one
// copy of it places, at every level of nesting (for what a cut leaves out),
// and whether anything it places can reach the picture.
struct BlockReach {
    std::int64_t entities = 0;
    bool draws = false;
};

class Walk {
public:
    Walk(const DrawingData& data, PlacementVisitor& visitor, const Limits& limits)
        : data_(data), visitor_(visitor), active_(data.blocks.size(), false),
          mostPlaced_(limits.placements), mostWork_(limits.work), mostSteps_(limits.steps) {
        for (auto& counts : counts_.leftOut)
            counts.assign(data.leftOutNames.size(), 0);
        reachAll();
    }

    // Cut only where another walk was cut: after as many placements.
    void cutAs(const WalkCounts& first) {
        mostPlaced_ = first.placed;
        mostWork_ = std::numeric_limits<std::size_t>::max();
    }

    // Each page of the model space is emptied once walked, when `release` holds them.
    WalkCounts run(std::vector<EntityList>* release) {
        for (std::size_t i = 0; i < data_.modelSpace.size(); ++i) {
            list(data_.modelSpace[i], data_.view, 0, false, 0, 1);
            if (release) (*release)[i] = EntityList{};
        }
        counts_.placed = placed_;
        return std::move(counts_);
    }

private:
    bool hidden(std::int32_t layer) const {
        const Layer& l = data_.layers[layer];
        return l.off || l.frozen;
    }

    // Whether an entity may reach the picture, wherever its block is placed:
    // on layer 0 it takes a layer not known here. A reference is judged by its block.
    bool mayDraw(const Entity& e) const {
        if (e.kind == Kind::LeftOut || e.has(Entity::Invisible)) return false;
        if (e.kind != Kind::Insert) return e.layer == 0 || !hidden(e.layer);
        const Block& block = data_.blocks[e.detail];
        return (e.layer == 0 || !data_.layers[e.layer].frozen) && block.defined &&
               !block.paperSpace;
    }

    // Every block's reach, blocks below before the blocks that place them,
    // by a walk with a stack of its own: a chain of blocks may be as long as
    // the file. A block met again while it is being worked out inserts
    // itself, which the walk reports if it gets there; here it may draw.
    void reachAll() {
        reach_.assign(data_.blocks.size(), {});
        std::vector<std::uint8_t> state(data_.blocks.size(), 0); // 1: begun, 2: done
        struct Frame {
            std::size_t block;
            std::size_t next; // entity
        };
        std::vector<Frame> stack;
        for (std::size_t root = 0; root < data_.blocks.size(); ++root) {
            if (state[root] != 0) continue;
            state[root] = 1;
            stack.push_back({root, 0});
            while (!stack.empty()) {
                Frame& top = stack.back();
                const EntityList& list = data_.blocks[top.block].entities;
                BlockReach& reach = reach_[top.block];
                if (top.next == list.entities.size()) {
                    state[top.block] = 2;
                    stack.pop_back();
                    continue;
                }
                const Entity& e = list.entities[top.next];
                if (e.kind != Kind::Insert) {
                    reach.entities = Plus(reach.entities, e.kind == Kind::Line ? e.count : 1);
                    reach.draws = reach.draws || mayDraw(e);
                    ++top.next;
                    continue;
                }
                const std::size_t inner = e.detail;
                if (state[inner] == 0 && data_.blocks[inner].defined) {
                    state[inner] = 1;
                    stack.push_back({inner, 0}); // `top` is not used again before it is done
                    continue;
                }
                const Grid grid = GridOf(views::Insert::Of(e, list));
                reach.entities =
                    Plus(reach.entities,
                         Times(grid.copies(), std::max<std::int64_t>(reach_[inner].entities, 1)));
                reach.draws = reach.draws || (mayDraw(e) && grid.copies() > 0 &&
                                              (state[inner] == 1 || reach_[inner].draws));
                ++top.next;
            }
        }
    }

    // What an entity met past the limits would have placed.
    std::int64_t entitiesOf(const Entity& e, const EntityList& entities) const {
        if (e.kind != Kind::Insert) return 1;
        const Grid grid = GridOf(views::Insert::Of(e, entities));
        return Times(grid.copies(), std::max<std::int64_t>(reach_[e.detail].entities, 1));
    }

    // No more entities drawn; no more steps either.
    bool drawn() const { return placed_ >= mostPlaced_ || work_ >= mostWork_; }
    bool full() const { return drawn() || steps_ >= mostSteps_; }

    // `byBlock`: the linetype BYBLOCK stands for, the reference's that places the block.
    void list(const EntityList& entities, const Transform& placed, std::int32_t inherited,
              bool byBlock, int depth, std::int64_t times) {
        for (const Entity& e : entities.entities) {
            if (e.kind != Kind::Line) {
                entity(e, entities, placed, inherited, byBlock, depth, times);
                continue;
            }
            // A run of lines is walked line by line, as the file has them.
            Entity line = e;
            line.count = 1;
            for (std::uint32_t i = 0; i < e.count; ++i, line.first += LineNumbers(e))
                entity(line, entities, placed, inherited, byBlock, depth, times);
        }
    }

    bool secondary(const Entity& e, std::int32_t layer, bool byBlock) const {
        switch (e.flags & Entity::LinetypeBits) {
        case 0:
            return data_.layers[layer].secondary;
        case Entity::LinetypeByBlock:
            return byBlock;
        case Entity::LinetypeSecondary:
            return true;
        default:
            return false;
        }
    }

    // `times`: how many copies of the block above this walk stands for.
    void entity(const Entity& e, const EntityList& entities, const Transform& placed,
                std::int32_t inherited, bool byBlock, int depth, std::int64_t times) {
        if (depth > 0) {
            if (steps_ >= mostSteps_) {
                counts_.placementsCut =
                    Plus(counts_.placementsCut, Times(times, entitiesOf(e, entities)));
                return;
            }
            ++steps_;
        }
        // Layer 0 in a block is whatever layer the block is placed on.
        const std::int32_t layer = e.layer == 0 ? inherited : e.layer;
        auto count = [&](std::int64_t& n) {
            n = Plus(n, times);
            if (depth > 0) counts_.met = Plus(counts_.met, times);
        };
        if (e.kind == Kind::LeftOut) {
            count(counts_.leftOut[e.reason][e.detail]);
        } else if (e.has(Entity::Invisible)) {
            count(counts_.hiddenLayers);
        } else if (e.kind == Kind::Insert) {
            insert(e, entities, placed, layer, secondary(e, layer, byBlock), depth, times);
        } else if (hidden(layer)) {
            count(counts_.hiddenLayers);
        } else if (depth > 0 && drawn()) { // its step is taken
            counts_.placementsCut = Plus(counts_.placementsCut, times);
        } else {
            if (depth > 0) {
                ++placed_;
                counts_.met = Plus(counts_.met, times);
            }
            work_ += visitor_.place(e, entities, placed, secondary(e, layer, byBlock));
        }
    }

    void insert(const Entity& e, const EntityList& entities, const Transform& placed,
                std::int32_t layer, bool byBlock, int depth, std::int64_t times) {
        if (data_.layers[layer].frozen) {
            counts_.hiddenLayers = Plus(counts_.hiddenLayers, times);
            return;
        }
        const Block& block = data_.blocks[e.detail];
        if (!block.defined) {
            std::int64_t& missing =
                e.has(Entity::Dimension) ? counts_.missingDimensionBlocks : counts_.missingBlocks;
            missing = Plus(missing, times);
            return;
        }
        if (active_[e.detail]) throw ConvertError("block \"" + block.name + "\" inserts itself");
        if (block.paperSpace) return;
        const views::Insert n = views::Insert::Of(e, entities);
        const Grid grid = GridOf(n);
        if (grid.copies() == 0) return;
        if (depth >= MostNesting) {
            counts_.placementsCut =
                Plus(counts_.placementsCut, Times(times, entitiesOf(e, entities)));
            return;
        }
        active_[e.detail] = true;
        if (!reach_[e.detail].draws) {
            // Its copies differ only in where they are, which nothing of it
            // shows: one walk counts them all.
            list(block.entities, placed, layer, byBlock, depth + 1, Times(times, grid.copies()));
            active_[e.detail] = false;
            return;
        }
        const std::int64_t each = std::max<std::int64_t>(reach_[e.detail].entities, 1);
        for (int row = 0; row < grid.rows; ++row) {
            for (int column = 0; column < grid.columns; ++column) {
                if (full()) {
                    const std::int64_t left = std::int64_t{grid.rows - row} * grid.columns - column;
                    counts_.placementsCut = Plus(counts_.placementsCut, Times(left, each));
                    active_[e.detail] = false;
                    return;
                }
                ++steps_;
                const Transform inner = e.has(Entity::Dimension)
                                            ? DimensionTransform(n, block.base)
                                            : InsertTransform(n, block.base, column, row);
                list(block.entities, placed * inner, layer, byBlock, depth + 1, times);
            }
        }
        active_[e.detail] = false;
    }

    const DrawingData& data_;
    PlacementVisitor& visitor_;
    std::vector<bool> active_; // blocks being expanded above the current one
    std::vector<BlockReach> reach_;
    WalkCounts counts_;
    std::int64_t placed_ = 0; // entities handed on from blocks
    std::size_t work_ = 0;    // the visitor's, for them
    std::int64_t steps_ = 0;
    std::int64_t mostPlaced_;
    std::size_t mostWork_;
    std::int64_t mostSteps_;
};

} // namespace

Transform InsertTransform(views::Insert n, Vec3 base, int column, int row) {
    const Vec3 insertion = n.insertion();
    const Vec3 scale = n.scale();
    const double angle = n.rotationDegrees() * std::numbers::pi / 180;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const Transform ocs = ObjectCoordinates(n.extrusion());
    // The grid turns with the block but is not scaled with it.
    const double dx = column * n.columnSpacing();
    const double dy = row * n.rowSpacing();
    const Vec3 offset{c * dx - s * dy, s * dx + c * dy, 0};

    Transform t;
    t.ux = scale.x * ocs.vector({c, s, 0});
    t.uy = scale.y * ocs.vector({-s, c, 0});
    t.uz = scale.z * ocs.uz;
    t.origin = ocs.point(insertion + offset) - t.vector(base);
    return t;
}

Transform DimensionTransform(views::Insert n, Vec3 base) {
    Transform t;
    t.origin = ObjectCoordinates(n.extrusion()).point(n.insertion()) - base;
    return t;
}

WalkCounts WalkModelSpace(const DrawingData& data, PlacementVisitor& visitor,
                          const Limits& limits) {
    return Walk(data, visitor, limits).run(nullptr);
}

WalkCounts WalkModelSpaceOnce(DrawingData& data, PlacementVisitor& visitor, const Limits& limits,
                              const WalkCounts& first) {
    Walk walk(data, visitor, limits);
    walk.cutAs(first);
    return walk.run(&data.modelSpace);
}

} // namespace plimsek::convert
