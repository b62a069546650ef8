#include "FlattenDrawing.h"

#include "BlockCurves.h"
#include "BlockWalk.h"
#include "EntityGeometry.h"
#include "EntityViews.h"
#include "Fit.h"
#include "Nurbs.h"
#include "Strays.h"
#include "TextPlacement.h"

#include <algorithm>
#include <cmath>

namespace plimsek::convert {

namespace {

// A float of a coordinate from the frame's origin: past a float's range
// (1e38) is farther off than any stray is judged on.
float Near(double v) {
    return static_cast<float>(std::clamp(v, -1e38, 1e38));
}

class Sampler final : public PlacementVisitor {
public:
    explicit Sampler(const std::vector<Block>& blocks) : geometry_(blocks) {}
    std::size_t place(const Entity& e, const EntityList& list, const Transform& placed,
                      bool) override {
        points_.clear();
        Sampled& s = sampled.emplace_back();
        const bool read = geometry_.addSamples(e, list, placed, points_);
        // Its points; a spline's each cost more with its degree (its square
        // a quarter of a line's point each), and its control or fit points
        // are gone through once.
        std::size_t work = points_.size();
        if (e.kind == Kind::Spline) {
            const double degree = e.count > 0 ? views::Spline::Of(e, list).degree() : 3;
            const std::size_t d =
                degree >= 1 && degree <= MostSplineDegree ? static_cast<std::size_t>(degree) : 1;
            work = work * (4 + d * d) / 4 + e.count + list.splines[e.detail].fit;
        }
        // A text is sampled by its outline, but lettered stroke by stroke.
        if (e.kind == Kind::Text) work += TextStrokePoints(e, list);
        if (!read) {
            ++unreadable;
            return work;
        }
        if (points_.empty()) return work;
        Extent box;
        box.add(points_[0]);
        double length = 0;
        for (std::size_t i = 1; i < points_.size(); ++i) {
            const Vec2 p = points_[i];
            box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
            box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
            // Sane points (IsSane) keep every square finite; hypot costs more.
            const Vec2 d = p - points_[i - 1];
            length += std::sqrt(Dot(d, d));
        }
        if (origin_.empty) origin_.add(points_[0]);
        const Vec2 o = origin_.min;
        s = {Near(box.min.x - o.x), Near(box.min.y - o.y), Near(box.max.x - o.x),
             Near(box.max.y - o.y), static_cast<float>(std::min(length, 1e38))};
        if (length > 0) {
            drawn.add(box.min);
            drawn.add(box.max);
        }
        samples += points_.size();
        ++readable;
        return work;
    }
    // The samples kept of the blocks' curves, whose room the pieces take.
    void forgetCurves() { geometry_.forget(); }
    // Back from the samples' frame to the drawing's.
    Extent inDrawing(const Extent& e) const {
        if (e.empty) return e;
        return {e.min + origin_.min, e.max + origin_.min, false};
    }
    // One for each placement, in the order of the walk.
    std::vector<Sampled> sampled;
    Extent drawn; // of the entities that draw something
    std::int64_t unreadable = 0;
    // What the pieces will about hold: their points exactly for lines and
    // straight polylines, the room taken by the pieces rather than grown into.
    std::size_t samples = 0;
    std::size_t readable = 0;

private:
    BlockCurves geometry_;
    std::vector<Vec2> points_;
    Extent origin_; // the first point sampled, of the samples' frame
};

class Flattener final : public PlacementVisitor {
public:
    Flattener(const std::vector<Block>& blocks, double tolerance, std::size_t most, Pieces& pieces,
              Pieces& secondary, const std::vector<bool>& stray)
        : geometry_(blocks), tolerance_(tolerance), most_(most), pieces_(pieces),
          secondary_(secondary), stray_(stray) {}
    std::size_t place(const Entity& e, const EntityList& list, const Transform& placed,
                      bool secondary) override {
        const std::size_t index = placed_++;
        if (index < stray_.size() && stray_[index]) {
            ++strays;
            return 0;
        }
        if (pieces_.points.size() + secondary_.points.size() >= most_) {
            ++cut;
            return 0;
        }
        Pieces& into = secondary ? secondary_ : pieces_;
        const std::size_t before = into.size();
        geometry_.flatten(e, list, placed, tolerance_, into);
        if (e.kind == Kind::Text && into.size() > before) ++lettered;
        return 0;
    }
    std::int64_t cut = 0;
    std::int64_t lettered = 0; // texts that drew a stroke
    std::int64_t strays = 0;

private:
    BlockCurves geometry_;
    double tolerance_;
    std::size_t most_;
    Pieces& pieces_;
    Pieces& secondary_;
    const std::vector<bool>& stray_; // by placement, in the order of the walk
    std::size_t placed_ = 0;
};

} // namespace

FlatDrawing FlattenDrawing(DrawingData data, const Limits& limits, bool withStrays) {
    FlatDrawing flat;
    ConvertReport& r = flat.report;

    Sampler sampler(data.blocks);
    const WalkCounts counts = WalkModelSpace(data, sampler, limits);
    std::vector<bool> stray;
    const Strays strays = FindStrays(sampler.sampled, stray);
    if (withStrays) stray.clear();
    sampler.sampled = {}; // the pieces take the room
    sampler.forgetCurves();
    const Extent drawn = strays.count > 0 ? sampler.inDrawing(strays.rest) : sampler.drawn;
    flat.tolerance = FlatteningShare * drawn.largerSide();
    flat.pieces.points.reserve(std::min(sampler.samples, limits.points));
    flat.pieces.ends.reserve(std::min(sampler.readable, limits.points));
    Flattener flattener(data.blocks, flat.tolerance, limits.points, flat.pieces, flat.secondary,
                        stray);
    WalkModelSpaceOnce(data, flattener, limits, counts);

    r.read = data.read;
    r.blocks = data.blockCount;
    r.endsEarly = data.endsEarly;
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
    r.missingDimensionBlocks = counts.missingDimensionBlocks;
    r.placementsCut = counts.placementsCut;
    r.placed = counts.met;
    r.pointsCut = flattener.cut;
    r.strays = flattener.strays;
    r.lettering = data.readText;
    r.lettered = flattener.lettered;
    r.pieces = static_cast<std::int64_t>(flat.pieces.size() + flat.secondary.size());
    flat.extent = DrawnExtent(flat.pieces);
    const Extent secondary = DrawnExtent(flat.secondary);
    if (!secondary.empty) {
        flat.extent.add(secondary.min);
        flat.extent.add(secondary.max);
    }
    r.width = flat.extent.width();
    r.height = flat.extent.height();
    return flat;
}

} // namespace plimsek::convert
