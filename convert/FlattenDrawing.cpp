#include "FlattenDrawing.h"

#include "BlockWalk.h"
#include "EntityGeometry.h"
#include "Fit.h"
#include "Nurbs.h"

#include <algorithm>

namespace plimsek::convert {

namespace {

class Sampler final : public PlacementVisitor {
public:
    std::size_t place(const Entity& e, const EntityList& list, const Transform& placed) override {
        points_.clear();
        const bool read = geometry_.addSamples(e, list, placed, points_);
        // Its points; a spline's each cost more with its degree (its square
        // a quarter of a line's point each), and its control or fit points
        // are gone through once.
        std::size_t work = points_.size();
        if (e.kind == Kind::Spline) {
            const double degree = e.count > 0 ? list.numbers[e.first] : 3;
            const std::size_t d =
                degree >= 1 && degree <= MostSplineDegree ? static_cast<std::size_t>(degree) : 1;
            work = work * (4 + d * d) / 4 + e.count + list.splines[e.detail].fit;
        }
        if (!read) {
            ++unreadable;
            return work;
        }
        for (const Vec2 p : points_)
            extent.add(p);
        samples += points_.size();
        ++readable;
        return work;
    }
    Extent extent;
    std::int64_t unreadable = 0;
    // What the pieces will about hold: their points exactly for lines and
    // straight polylines, the room taken by the pieces rather than grown into.
    std::size_t samples = 0;
    std::size_t readable = 0;

private:
    EntityGeometry geometry_;
    std::vector<Vec2> points_;
};

class Flattener final : public PlacementVisitor {
public:
    Flattener(double tolerance, std::size_t most, Pieces& pieces)
        : tolerance_(tolerance), most_(most), pieces_(pieces) {}
    std::size_t place(const Entity& e, const EntityList& list, const Transform& placed) override {
        if (pieces_.points.size() >= most_) {
            ++cut;
            return 0;
        }
        geometry_.flatten(e, list, placed, tolerance_, pieces_);
        return 0;
    }
    std::int64_t cut = 0;

private:
    EntityGeometry geometry_;
    double tolerance_;
    std::size_t most_;
    Pieces& pieces_;
};

} // namespace

FlatDrawing FlattenDrawing(DrawingData data, const Limits& limits) {
    FlatDrawing flat;
    ConvertReport& r = flat.report;

    Sampler sampler;
    const WalkCounts counts = WalkModelSpace(data, sampler, limits);
    flat.tolerance = FlatteningShare * sampler.extent.largerSide();
    flat.pieces.points.reserve(std::min(sampler.samples, limits.points));
    flat.pieces.ends.reserve(std::min(sampler.readable, limits.points));
    Flattener flattener(flat.tolerance, limits.points, flat.pieces);
    WalkModelSpaceOnce(data, flattener, limits, counts);

    r.read = data.read;
    r.blocks = data.blockCount;
    for (std::size_t i = 0; i < data.leftOutNames.size(); ++i) {
        const std::string& name = data.leftOutNames[i];
        if (const auto n = counts.leftOut[int(LeftOutReason::NotLines)][i]) r.notLines[name] += n;
        if (const auto n = counts.leftOut[int(LeftOutReason::Unknown)][i]) r.unknown[name] += n;
        r.unreadable += counts.leftOut[int(LeftOutReason::Unreadable)][i];
    }
    r.unreadable += sampler.unreadable;
    r.paperSpace = data.paperSpace;
    r.hiddenLayers = counts.hiddenLayers;
    r.missingBlocks = counts.missingBlocks;
    r.placementsCut = counts.placementsCut;
    r.placed = counts.met;
    r.pointsCut = flattener.cut;
    r.pieces = static_cast<std::int64_t>(flat.pieces.size());
    flat.extent = ExtentOf(flat.pieces.points);
    r.width = flat.extent.width();
    r.height = flat.extent.height();
    return flat;
}

} // namespace plimsek::convert
