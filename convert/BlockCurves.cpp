#include "BlockCurves.h"

#include "EntityViews.h"

#include <cmath>
#include <span>

namespace plimsek::convert {

namespace {

// An octave in quarter powers of 2: 2^(-4/4) to 2^(0/4).
constexpr double QuarterSteps[] = {0.5, 0.59460355750136051, 0.70710678118654752,
                                   0.84089641525371454, 1.0};

// The curve kinds whose evaluation costs more than placing their points.
bool IsCurve(Kind kind) {
    switch (kind) {
    case Kind::Arc:
    case Kind::Circle:
    case Kind::Ellipse:
    case Kind::Spline:
    case Kind::LwPolyline:
    case Kind::Polyline2d:
        return true;
    case Kind::Line:
    case Kind::Polyline3d:
    case Kind::Face:
    case Kind::PolyfaceMesh:
    case Kind::PolygonMesh:
    case Kind::Solid:
    case Kind::Paths:
    case Kind::Text:
    case Kind::Insert:
    case Kind::LeftOut:
        return false;
    }
    return false;
}

// Whether the object coordinate system of `normal` keeps its plane at
// `elevation` in one plane of the block's z, and which.
bool FlatObjectCoordinates(Vec3 normal, double elevation, double& z) {
    const Transform ocs = ObjectCoordinates(normal);
    if (ocs.ux.z != 0 || ocs.uy.z != 0) return false;
    z = ocs.point({0, 0, elevation}).z;
    return true;
}

// Whether the curve lies in a plane z = `z` of its block, as EntityGeometry
// reads its numbers.
bool InBlockPlane(const Entity& e, const EntityList& list, double& z) {
    const std::span<const double> n = list.numbersOf(e, NumberCount(e, list));
    switch (e.kind) {
    case Kind::Arc:
    case Kind::Circle: {
        const views::Arc arc{n};
        return FlatObjectCoordinates(arc.extrusion(), arc.center().z, z);
    }
    case Kind::LwPolyline:
    case Kind::Polyline2d: {
        const views::Polyline2d polyline{n};
        return FlatObjectCoordinates(polyline.extrusion(), polyline.elevation(), z);
    }
    case Kind::Ellipse: {
        const views::Ellipse ellipse{n};
        const Vec3 normal = ellipse.extrusion();
        const double length = Length(normal);
        const Vec3 unit = length > 0 ? (1 / length) * normal : Vec3{0, 0, 1};
        const Vec3 major = ellipse.majorAxis();
        z = ellipse.center().z;
        return major.z == 0 && ellipse.ratio() * Cross(unit, major).z == 0;
    }
    case Kind::Spline: {
        const views::Spline spline = views::Spline::Of(e, list);
        // The curve is made of its control points, or else through its fit
        // points, which follow the control points that it then has none of.
        const bool fitted = e.count == 0;
        const views::Points points = fitted ? spline.fit() : spline.control();
        if (points.size() == 0) return false;
        z = points[0].z;
        for (std::size_t i = 1; i < points.size(); ++i)
            if (points[i].z != z) return false;
        if (fitted && e.has(Entity::HasStartTangent) && spline.startTangent().z != 0) return false;
        if (fitted && e.has(Entity::HasEndTangent) && spline.endTangent().z != 0) return false;
        return true;
    }
    case Kind::Line:
    case Kind::Polyline3d:
    case Kind::Face:
    case Kind::PolyfaceMesh:
    case Kind::PolygonMesh:
    case Kind::Solid:
    case Kind::Paths:
    case Kind::Text:
    case Kind::Insert:
    case Kind::LeftOut:
        return false;
    }
    return false;
}

// The points of the plane z = `z` placed, appended to `out`; false when one
// is past reach (MostCoordinate), as EntityGeometry refuses such an entity.
bool Place(std::span<const Vec2> local, double z, const Transform& placed, std::vector<Vec2>& out) {
    const Vec2 ux = Xy(placed.ux);
    const Vec2 uy = Xy(placed.uy);
    const Vec2 origin = Xy(placed.point({0, 0, z}));
    for (const Vec2 p : local) {
        const Vec2 q = p.x * ux + p.y * uy + origin;
        if (!(std::fabs(q.x) <= MostCoordinate && std::fabs(q.y) <= MostCoordinate)) return false;
        out.push_back(q);
    }
    return true;
}

} // namespace

BlockCurves::BlockCurves(const std::vector<Block>& blocks) : blocks_(&blocks) {
    std::size_t entities = 0;
    for (const Block& block : blocks) {
        slots_.push_back(entities);
        entities += block.entities.entities.size();
    }
    firstKept_.assign(entities, Never);
}

std::size_t BlockCurves::slotsOf(const EntityList& list) const {
    // The blocks' lists lie one Block apart: the list's place among them
    // is told by its address, and then checked.
    if (!blocks_ || blocks_->empty()) return NoSlots;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(&list);
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(&blocks_->front().entities);
    const std::size_t block = (at - first) / sizeof(Block);
    if (block >= blocks_->size() || &(*blocks_)[block].entities != &list) return NoSlots;
    return slots_[block];
}

void BlockCurves::forget() {
    blocks_ = nullptr;
    slots_ = {};
    firstKept_ = {};
    kept_ = {};
    points_ = {};
}

template <class Make>
const BlockCurves::Kept* BlockCurves::kept(const Entity& e, const EntityList& list,
                                           std::int32_t scale, Make make) {
    if (!IsCurve(e.kind)) return nullptr;
    const std::size_t slots = slotsOf(list);
    if (slots == NoSlots) return nullptr;
    const std::size_t index = (reinterpret_cast<std::uintptr_t>(&e) -
                               reinterpret_cast<std::uintptr_t>(list.entities.data())) /
                              sizeof(Entity);
    if (index >= list.entities.size()) return nullptr; // a copy the walk made: no curve
    std::int32_t& head = firstKept_[slots + index];
    if (head == Never) {
        head = Once;
        return nullptr;
    }
    if (head == Once) head = Never; // the end of the list of its scales
    std::int32_t* link = &head;
    while (*link >= 0 && kept_[*link].scale != scale)
        link = &kept_[*link].next;
    if (*link >= 0) {
        const Kept& k = kept_[*link];
        return k.usable ? &k : nullptr;
    }
    if (points_.size() >= MostKeptCurvePoints ||
        kept_.size() >= std::size_t{std::numeric_limits<std::int32_t>::max()})
        return nullptr;
    *link = static_cast<std::int32_t>(kept_.size());
    Kept& k = kept_.emplace_back();
    k.scale = scale;
    k.first = static_cast<std::uint32_t>(points_.size());
    k.usable = InBlockPlane(e, list, k.z) && make(points_);
    if (!k.usable) points_.resize(k.first);
    k.count = static_cast<std::uint32_t>(points_.size() - k.first);
    return k.usable ? &k : nullptr;
}

bool BlockCurves::addSamples(const Entity& e, const EntityList& list, const Transform& placed,
                             std::vector<Vec2>& out) {
    // Samples are points at fixed places along the curve, which any affine
    // map takes to the placed curve's own.
    const Kept* k = kept(e, list, None, [&](std::vector<Vec2>& points) {
        return geometry_.addSamples(e, list, Transform{}, points);
    });
    if (!k) return geometry_.addSamples(e, list, placed, out);
    const std::size_t before = out.size();
    if (Place({points_.data() + k->first, k->count}, k->z, placed, out)) return true;
    out.resize(before);
    return false;
}

bool BlockCurves::flatten(const Entity& e, const EntityList& list, const Transform& placed,
                          double tolerance, Pieces& out) {
    // A chord's error in the plane grows, once placed, by at most the
    // placement's largest stretch of the plane; the class's bound is at or
    // above it.
    const double stretch = LargestStretch(Xy(placed.ux), Xy(placed.uy));
    if (!(stretch > 0) || !std::isfinite(stretch))
        return geometry_.flatten(e, list, placed, tolerance, out);
    // The least quarter power of 2 at or above the stretch, worked out
    // without a logarithm, whose last bit each system's library may round
    // its own way: the Windows build writes the same points.
    int exponent = 0;
    const double mantissa = std::frexp(stretch, &exponent); // in [0.5, 1)
    int quarter = 0;
    while (QuarterSteps[quarter] < mantissa)
        ++quarter;
    const std::int32_t scale = 4 * exponent + quarter;
    const double local = tolerance / std::ldexp(QuarterSteps[quarter], exponent);
    if (!(local > 0) || !std::isfinite(local))
        return geometry_.flatten(e, list, placed, tolerance, out);

    const Kept* k = kept(e, list, scale, [&](std::vector<Vec2>& points) {
        local_.points.clear();
        local_.ends.clear();
        if (!geometry_.flatten(e, list, Transform{}, local, local_)) return false;
        if (local_.size() > 1) return false; // a curve is one piece
        points.insert(points.end(), local_.points.begin(), local_.points.end());
        return true;
    });
    if (!k) return geometry_.flatten(e, list, placed, tolerance, out);
    if (!Place({points_.data() + k->first, k->count}, k->z, placed, out.points)) {
        out.discardOpen();
        return false;
    }
    out.close();
    return true;
}

} // namespace plimsek::convert
