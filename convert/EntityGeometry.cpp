/*
 * Turns drawing entities, placed by a transform, into flat points: `addSamples` gives a few points
 * that stand for an entity's extent, `flatten` gives strokes within a tolerance. Both check the
 * stored numbers first, then dispatch on the kind, then check the placed points, and return false
 * for an entity out of reach. Kinds that close pieces while they are drawn, wireframes and paths,
 * have their vertices checked beforehand, because a closed piece is not taken back. Member buffers
 * are reused from call to call, and `edges_` remembers the wireframe edges already drawn.
 */
#include "EntityGeometry.h"

#include "Arcs.h"
#include "EntityViews.h"
#include "Nurbs.h"
#include "TextPlacement.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace plimsek::convert {

namespace {

constexpr double Degree = std::numbers::pi / 180;
constexpr int ArcSamples = 8;

// A NaN fails both comparisons, so it counts as out of reach just as an infinity does.
bool IsSane(Vec2 p) {
    return std::fabs(p.x) <= MostCoordinate && std::fabs(p.y) <= MostCoordinate;
}

// A vector of no length gives the z axis, so an entity with a null extrusion is taken to lie in
// the XY plane.
Vec3 Unit(Vec3 v) {
    const double length = Length(v);
    return length > 0 ? (1 / length) * v : Vec3{0, 0, 1};
}

// The circle, arc or ellipse as it is drawn; a sweep of 0 when it is none.
EllipticArc ArcOf(const Entity& e, std::span<const double> n, const Transform& placed) {
    EllipticArc arc;
    if (e.kind == Kind::Ellipse) {
        const views::Ellipse ellipse{n};
        const Vec3 major = ellipse.majorAxis();
        // The cross product with a unit normal turns the major axis a quarter round at the same
        // length, and the ratio then shortens it: major (2, 0, 0), normal (0, 0, 1) and ratio 0.5
        // give (0, 1, 0).
        const Vec3 minor = ellipse.ratio() * Cross(Unit(ellipse.extrusion()), major);
        arc.center = Xy(placed.point(ellipse.center()));
        arc.u = Xy(placed.vector(major));
        arc.v = Xy(placed.vector(minor));
        arc.start = ellipse.start();
        arc.sweep = CounterClockwiseSweep(ellipse.start(), ellipse.end(), 2 * std::numbers::pi);
        return arc;
    }
    const views::Arc circle{n};
    // Circles and arcs are stored in the coordinates of their extrusion, so those are undone first
    // and `placed` applies after; the ellipse above is placed directly.
    const Transform world = placed * ObjectCoordinates(circle.extrusion());
    const double r = std::fabs(circle.radius());
    arc.center = Xy(world.point(circle.center()));
    // Placed as vectors, so that the translation reaches the center alone. Once projected, the two
    // axes may differ in length or lean towards each other, which is how a tilted circle becomes
    // an ellipse.
    arc.u = Xy(world.vector({r, 0, 0}));
    arc.v = Xy(world.vector({0, r, 0}));
    if (e.kind == Kind::Circle) {
        arc.sweep = r > 0 ? 2 * std::numbers::pi : 0;
    } else {
        arc.start = circle.startDegrees() * Degree;
        // Worked out in degrees and converted after, so that a full turn is compared with 360
        // itself and not with a rounded multiple of pi.
        arc.sweep =
            r > 0 ? CounterClockwiseSweep(circle.startDegrees(), circle.endDegrees(), 360) * Degree
                  : 0;
    }
    return arc;
}

// Samples (tolerance null) or flattens a circle, arc or ellipse; nothing
// for one of no sweep.
void AppendCurve(const Entity& e, std::span<const double> n, const Transform& placed,
                 const double* tolerance, std::vector<Vec2>& out) {
    const EllipticArc arc = ArcOf(e, n, placed);
    if (arc.sweep == 0) return;
    if (!tolerance) {
        // Both ends are included, which makes 9 points; a full circle gets one at each 45 degrees,
        // its last falling on its first.
        for (int i = 0; i <= ArcSamples; ++i)
            out.push_back(arc.at(arc.start + arc.sweep * i / ArcSamples));
        return;
    }
    // `AppendArc` continues from a point already in `out`, so the start has to be pushed here.
    out.push_back(arc.at(arc.start));
    AppendArc(arc, *tolerance, out);
}

// The vertices of a wireframe: a face's 4 corners, a mesh's vertices.
views::Points Vertices(const Entity& e, std::span<const double> n) {
    // A mesh's numbers can run on after its vertices, so the view is cut to `count` triples; the
    // count is widened before it is multiplied, which keeps the product from wrapping at 32 bits.
    return e.kind == Kind::Face ? views::Face{n}.corners()
                                : views::Points{n.first(3 * std::size_t{e.count})};
}

// Calls `edge(a, b)` for each visible edge of a wireframe, its ends placed,
// in the order of its faces (a polygon mesh: its rows, then its columns).
template <class Edge>
void EachEdge(const Entity& e, std::span<const double> n, const Transform& placed, Edge edge) {
    const views::Points vertices = Vertices(e, n);
    auto vertex = [&](std::size_t i) { return Xy(placed.point(vertices[i])); };
    switch (e.kind) {
    case Kind::Face:
        // Bit i hides the edge from corner i to the next: a `detail` of 5 sets bits 0 and 2,
        // leaving the edges 1 to 2 and 3 to 0.
        for (std::size_t i = 0; i < 4; ++i)
            if ((e.detail & (1u << i)) == 0) edge(vertex(i), vertex((i + 1) % 4));
        return;
    case Kind::PolyfaceMesh: {
        const std::span<const double> faces = views::PolyfaceMesh::Of(e, n).faces();
        for (std::size_t f = 0; f + 3 < faces.size(); f += 4) {
            // The face's vertices, from 1; an index that names none is no corner.
            std::array<double, 4> corner{};
            std::size_t corners = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const double index = faces[f + k];
                if (std::fabs(index) >= 1 && std::fabs(index) <= e.count) corner[corners++] = index;
            }
            // A negative index hides the edge that starts at its corner, while its magnitude still
            // names the vertex. Indices 1, -2, 3, 0 keep three corners and draw 1 to 2 and 3 to 1,
            // but not 2 to 3.
            for (std::size_t k = 0; k < corners; ++k) {
                const double from = corner[k], to = corner[(k + 1) % corners];
                if (from > 0)
                    edge(vertex(static_cast<std::size_t>(from) - 1),
                         vertex(static_cast<std::size_t>(std::fabs(to)) - 1));
            }
        }
        return;
    }
    case Kind::PolygonMesh: {
        const std::size_t across = e.detail;
        if (across == 0) return;
        // The division drops an unfinished last row: 7 vertices at 3 across make 2 rows, and the
        // seventh is not used.
        const std::size_t rows = e.count / across;
        for (std::size_t m = 0; m < rows; ++m) {
            for (std::size_t k = 0; k + 1 < across; ++k)
                edge(vertex(m * across + k), vertex(m * across + k + 1));
            // With 2 across this repeats the row's one edge backwards, which `edge` recognises and
            // drops when flattening.
            if (e.has(Entity::ClosedAcross) && across > 1)
                edge(vertex(m * across + across - 1), vertex(m * across));
        }
        for (std::size_t k = 0; k < across; ++k) {
            for (std::size_t m = 0; m + 1 < rows; ++m)
                edge(vertex(m * across + k), vertex((m + 1) * across + k));
            if (e.has(Entity::Closed) && rows > 1) edge(vertex((rows - 1) * across + k), vertex(k));
        }
        return;
    }
    // The kinds without edges are spelled out instead of a `default`, so that a compiler can warn
    // when a new Kind is not handled here.
    case Kind::Line:
    case Kind::Arc:
    case Kind::Circle:
    case Kind::Ellipse:
    case Kind::Spline:
    case Kind::LwPolyline:
    case Kind::Polyline2d:
    case Kind::Polyline3d:
    case Kind::Solid:
    case Kind::Paths:
    case Kind::Text:
    case Kind::Insert:
    case Kind::LeftOut:
        return;
    }
}

// Appends a SOLID's or TRACE's outline once placed, closed: its corners in
// the order of codes 10, 11, 13, 12, which runs round it; a corner that looks
// the same as the one before (a three-cornered SOLID's last) once.
void AppendSolidOutline(views::Solid solid, const Transform& placed, std::vector<Vec2>& out) {
    const Transform world = placed * ObjectCoordinates(solid.extrusion());
    const std::size_t first = out.size();
    for (const std::size_t corner : {0, 1, 3, 2, 0}) {
        const Vec2 p = Xy(world.point(solid.corner(corner)));
        // The size test keeps the first corner from being compared with a point that an earlier
        // entity left in `out`. When corners 2 and 3 coincide, the five visits leave four points:
        // 0, 1, 3, 0.
        if (out.size() == first || !(p == out.back())) out.push_back(p);
    }
}

// Calls `path(points)` for each polyline of a Paths entity, x y z a vertex.
template <class Path> void EachPath(const Entity& e, std::span<const double> numbers, Path path) {
    const std::span<const double> n = views::Paths{numbers}.polylines();
    std::size_t at = 0;
    for (std::uint32_t k = 0; k < e.detail && at < n.size(); ++k) {
        // A polyline is stored as its vertex count and then that many triples: a count of 2 is
        // followed by 6 numbers, so the next count stands 7 places on.
        const std::size_t size = 3 * static_cast<std::size_t>(n[at]);
        if (at + 1 + size > n.size()) return; // the reader makes none such
        path(n.subspan(at + 1, size));
        at += 1 + size;
    }
}

// The closed arrowhead CAD programs draw at a leader's first vertex, as the
// outline of its filled triangle: `size` long, pointing at the vertex from
// the first one after it that is elsewhere, a sixth of its length to each
// side within the plane of `normal`. False for no arrowhead: none asked, or
// none to point along.
bool Arrowhead(std::span<const double> path, double size, Vec3 normal, const Transform& placed,
               std::array<Vec2, 4>& outline) {
    if (!(size > 0)) return false;
    const views::Points vertices{path};
    // Needs a path of at least one vertex; `EachPathPiece` calls this for two or more.
    const Vec3 tip = vertices[0];
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        const Vec3 towards = vertices[i] - tip;
        const double length = Length(towards);
        // Vertices repeated at the tip give no direction, so the search goes on to the next one.
        if (length == 0) continue;
        const Vec3 along = (1 / length) * towards;
        const Vec3 across = Cross(normal, along);
        const double width = Length(across);
        // Measured against the normal's own length, so that its scale does not matter; a normal of
        // no length fails too, as 0 is not above 0.
        if (!(width > 1e-9 * Length(normal))) return false; // along the normal: no plane
        const Vec3 base = tip + size * along;
        // Dividing by `width` takes out the normal's length. With size 3, the tip at the origin, a
        // path along x and a normal along z, the base is at (3, 0) and the sides at (3, 0.5) and
        // (3, -0.5).
        const Vec3 side = (size / 6 / width) * across;
        outline = {Xy(placed.point(tip)), Xy(placed.point(base + side)),
                   Xy(placed.point(base - side)), Xy(placed.point(tip))};
        // An arrowhead out of reach is left out by itself; its polyline has already been handed on
        // and stays.
        for (const Vec2 p : outline)
            if (!IsSane(p)) return false;
        return true;
    }
    return false;
}

// Whether every vertex of a Paths entity stays within reach once placed.
bool PathsAreSane(const Entity& e, std::span<const double> n, const Transform& placed) {
    // A separate pass before any drawing, because `flatten` closes the pieces of one path before
    // it comes to the next and could not withdraw them if a later vertex failed.
    bool sane = true;
    EachPath(e, n, [&](std::span<const double> path) {
        const views::Points vertices{path};
        for (std::size_t i = 0; i < vertices.size(); ++i)
            sane = sane && IsSane(Xy(placed.point(vertices[i])));
    });
    return sane;
}

// Calls `piece(points)` for each polyline of a Paths entity of two
// vertices or more, placed, and for each arrowhead after its polyline.
template <class Piece>
void EachPathPiece(const Entity& e, std::span<const double> n, const Transform& placed,
                   std::vector<Vec2>& buffer, Piece piece) {
    EachPath(e, n, [&](std::span<const double> path) {
        // Six numbers are two vertices; a shorter path has no stroke, and its arrowhead goes with
        // it.
        if (path.size() < 6) return;
        buffer.clear();
        const views::Points vertices{path};
        for (std::size_t i = 0; i < vertices.size(); ++i)
            buffer.push_back(Xy(placed.point(vertices[i])));
        // The span points into `buffer`, which the next path overwrites, so `piece` must copy what
        // it wants to keep.
        piece(buffer);
        std::array<Vec2, 4> arrow;
        const views::Paths paths{n};
        if (Arrowhead(path, paths.arrowheadSize(), paths.normal(), placed, arrow))
            piece(std::span<const Vec2>(arrow));
    });
}

// Whether every vertex of a wireframe stays within reach once placed.
bool WireframeIsSane(const Entity& e, std::span<const double> n, const Transform& placed) {
    // Checked in full before the first edge is drawn, since `edge` closes pieces and records keys
    // that a later failure would not undo.
    const views::Points vertices = Vertices(e, n);
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (!IsSane(Xy(placed.point(vertices[i])))) return false;
    return true;
}

// A coordinate with the last 12 of its 52 bits rounded off: the same
// corner written by two faces, or two edges that the view puts on one
// another, differ in no more.
std::uint64_t Rounded(double v) {
    if (v == 0) return 0; // -0 is +0
    // Adding half of the 12-bit step before clearing those bits rounds to the nearest value
    // instead of down. A carry out of the fraction runs into the exponent, which is the right bit
    // pattern for the next power of two.
    return (std::bit_cast<std::uint64_t>(v) + (std::uint64_t{1} << 11)) &
           ~((std::uint64_t{1} << 12) - 1);
}

// Limits the numbers as stored, knots, weights and angles among them. `IsSane` is still needed
// after placing, as a large scale in the transform can carry a modest coordinate out of reach.
bool AllFinite(std::span<const double> numbers) {
    for (const double v : numbers)
        if (!std::isfinite(v) || std::fabs(v) > MostCoordinate) return false;
    return true;
}

void AddPolylineSamples(const Entity& e, std::span<const double> n, const Transform& placed,
                        std::vector<Vec2>& out) {
    if (e.kind == Kind::Polyline3d) {
        const views::Points vertices{n};
        for (std::size_t i = 0; i < vertices.size(); ++i)
            out.push_back(Xy(placed.point(vertices[i])));
        return;
    }
    const views::Polyline2d polyline{n};
    const Transform world = placed * ObjectCoordinates(polyline.extrusion());
    const double elevation = polyline.elevation();
    const std::span<const double> v = polyline.xyBulge();
    const std::size_t count = v.size() / 3;
    for (std::size_t i = 0; i < count; ++i) {
        const Vec2 p{v[3 * i], v[3 * i + 1]};
        out.push_back(Xy(world.point({p.x, p.y, elevation})));
        // The last vertex leads back to the first, but its bulge counts just when the polyline is
        // closed; an open one stops here.
        const std::size_t j = i + 1 < count ? i + 1 : 0;
        if (j == 0 && !e.has(Entity::Closed)) break;
        if (const auto arc = ArcOfBulge(p, {v[3 * j], v[3 * j + 1]}, v[3 * i + 2])) {
            // The middle of the arc is sampled because it bulges beyond the chord: from (0, 0) to
            // (2, 0) with bulge 1, a half circle, it adds (1, -1), which the two vertices would
            // miss.
            const double middle = arc->start + arc->sweep / 2;
            const Vec2 m = arc->center + arc->radius * Vec2{std::cos(middle), std::sin(middle)};
            out.push_back(Xy(world.point({m.x, m.y, elevation})));
        }
    }
}

} // namespace

void AppendBulgedPolyline(std::span<const double> v, bool closed, double elevation,
                          const Transform& world, double tolerance, std::vector<Vec2>& out) {
    const std::size_t count = v.size() / 3;
    if (count == 0) return;
    auto place = [&](Vec2 p) { return Xy(world.point({p.x, p.y, elevation})); };
    const Vec2 first{v[0], v[1]};
    out.push_back(place(first));
    // Four vertices give 4 edges when closed and 3 when open; a lone vertex gives none either way,
    // leaving its single point.
    const std::size_t edges = closed && count > 1 ? count : count - 1;
    for (std::size_t i = 0; i < edges; ++i) {
        const std::size_t j = (i + 1) % count;
        const Vec2 from{v[3 * i], v[3 * i + 1]};
        const Vec2 to{v[3 * j], v[3 * j + 1]};
        if (const auto arc = ArcOfBulge(from, to, v[3 * i + 2])) {
            // The arc is placed before it is flattened, so the tolerance holds in the placed
            // drawing, whatever the scale. The center takes the elevation and the translation, the
            // axes neither.
            const Vec3 center = world.point({arc->center.x, arc->center.y, elevation});
            const EllipticArc placed{Xy(center), Xy(world.vector({arc->radius, 0, 0})),
                                     Xy(world.vector({0, arc->radius, 0})), arc->start, arc->sweep};
            AppendArc(placed, tolerance, out);
            out.back() = place(to); // the vertex as it stands, not as the arc computes it
        } else {
            out.push_back(place(to));
        }
    }
}

// Lines, millions in a drawing, before everything else.
bool LineEnds(const Entity& line, const EntityList& list, const Transform& placed, Vec2& start,
              Vec2& end) {
    // `start` and `end` may already be written when this returns false, so callers use them on
    // true alone.
    const views::Line view = views::Line::Of(line, list);
    if (!AllFinite(view.n)) return false;
    start = Xy(placed.point(view.start()));
    end = Xy(placed.point(view.end()));
    return IsSane(start) && IsSane(end);
}

// Appends to what `out` already holds, so one vector can gather many entities. A null tolerance
// passed on to `AppendCurve` and `spline` selects sampling. Insert and LeftOut add nothing and
// still return true.
bool EntityGeometry::addSamples(const Entity& e, const EntityList& list, const Transform& placed,
                                std::vector<Vec2>& out) {
    if (e.kind == Kind::Line) {
        Vec2 start, end;
        if (!LineEnds(e, list, placed, start, end)) return false;
        out.push_back(start);
        out.push_back(end);
        return true;
    }
    const std::span<const double> n = list.numbersOf(e, NumberCount(e, list));
    if (!AllFinite(n)) return false;
    const std::size_t before = out.size();
    switch (e.kind) {
    case Kind::Arc:
    case Kind::Circle:
    case Kind::Ellipse:
        AppendCurve(e, n, placed, nullptr, out);
        break;
    case Kind::LwPolyline:
    case Kind::Polyline2d:
    case Kind::Polyline3d:
        AddPolylineSamples(e, n, placed, out);
        break;
    case Kind::Spline:
        if (!spline(e, list, placed, out, nullptr)) return false;
        break;
    case Kind::Face:
    case Kind::PolyfaceMesh:
    case Kind::PolygonMesh:
        if (!WireframeIsSane(e, n, placed)) return false;
        // The ends go in as pairs without a look at `edges_`: repeated points do no harm to an
        // extent, and a later `flatten` still finds its edges undrawn.
        EachEdge(e, n, placed, [&out](Vec2 a, Vec2 b) {
            out.push_back(a);
            out.push_back(b);
        });
        break;
    case Kind::Solid:
        AppendSolidOutline({n}, placed, out);
        break;
    case Kind::Paths:
        if (!PathsAreSane(e, n, placed)) return false;
        EachPathPiece(e, n, placed, path_, [&out](std::span<const Vec2> piece) {
            out.insert(out.end(), piece.begin(), piece.end());
        });
        break;
    case Kind::Text:
        // The cells of its lines, not its strokes: a text's extent at the
        // cost of its characters, where its strokes' points are many more.
        if (!OutlineText(e, list, placed, out)) return false;
        break;
    case Kind::Line:
    case Kind::Insert:
    case Kind::LeftOut:
        break;
    }
    // Looks at the points of this entity alone and cuts back to `before`, so that samples of
    // earlier entities survive a failure.
    for (std::size_t i = before; i < out.size(); ++i)
        if (!IsSane(out[i])) {
            out.resize(before);
            return false;
        }
    return true;
}

// Adds the entity as strokes to `out` and closes the last one. It expects no piece to be open on
// entry, as the new points would otherwise be joined to it.
bool EntityGeometry::flatten(const Entity& e, const EntityList& list, const Transform& placed,
                             double tolerance, Pieces& out) {
    if (e.kind == Kind::Line) {
        Vec2 start, end;
        if (!LineEnds(e, list, placed, start, end)) return false;
        out.points.push_back(start);
        out.points.push_back(end);
        out.close();
        return true;
    }
    const std::span<const double> n = list.numbersOf(e, NumberCount(e, list));
    if (!AllFinite(n)) return false;
    std::vector<Vec2>& points = out.points;
    switch (e.kind) {
    case Kind::Arc:
    case Kind::Circle:
    case Kind::Ellipse:
        AppendCurve(e, n, placed, &tolerance, points);
        break;
    case Kind::LwPolyline:
    case Kind::Polyline2d: {
        const views::Polyline2d polyline{n};
        AppendBulgedPolyline(polyline.xyBulge(), e.has(Entity::Closed), polyline.elevation(),
                             placed * ObjectCoordinates(polyline.extrusion()), tolerance, points);
        break;
    }
    case Kind::Polyline3d: {
        const views::Points vertices{n};
        for (std::size_t i = 0; i < vertices.size(); ++i)
            points.push_back(Xy(placed.point(vertices[i])));
        // Repeats the first vertex to draw the closing edge; a lone vertex is not doubled into a
        // stroke of no length.
        if (e.has(Entity::Closed) && e.count > 1) points.push_back(Xy(placed.point(vertices[0])));
        break;
    }
    case Kind::Spline:
        if (!spline(e, list, placed, points, &tolerance)) {
            // Drops whatever stands in the open piece, so that the next entity starts from an
            // empty one.
            out.discardOpen();
            return false;
        }
        break;
    case Kind::Face:
    case Kind::PolyfaceMesh:
    case Kind::PolygonMesh:
        if (!WireframeIsSane(e, n, placed)) return false;
        // `edges_` is not cleared here, so when two Face entities are flattened in a row, the edge
        // they share is drawn once.
        EachEdge(e, n, placed, [this, &out](Vec2 a, Vec2 b) { edge(a, b, out); });
        break;
    case Kind::Solid:
        AppendSolidOutline({n}, placed, points);
        break;
    case Kind::Paths:
        if (!PathsAreSane(e, n, placed)) return false;
        EachPathPiece(e, n, placed, path_, [&out](std::span<const Vec2> piece) {
            // Closed before and after, so that each polyline and each arrowhead stays a stroke of
            // its own and no line joins them.
            out.close();
            out.points.insert(out.points.end(), piece.begin(), piece.end());
            out.close();
        });
        break;
    case Kind::Text: {
        std::size_t glyphs = 0;
        if (!LetterText(e, list, placed, out, glyphs)) return false;
        break;
    }
    case Kind::Line:
    case Kind::Insert:
    case Kind::LeftOut:
        break;
    }
    // `begin(size())` is where the open piece starts. Wireframes and paths had their vertices
    // checked above, so the points tested here are what can still be discarded.
    for (std::size_t i = out.begin(out.size()); i < points.size(); ++i)
        if (!IsSane(points[i])) {
            out.discardOpen();
            return false;
        }
    out.close();
    return true;
}

// Draws an edge unless it has been drawn before, lengthening the open stroke where it can. A
// square face with all its edges new becomes one stroke of 5 points; an edge skipped as a repeat
// breaks the chain, and the next one starts a new stroke.
void EntityGeometry::edge(Vec2 a, Vec2 b, Pieces& out) {
    if (a == b) return; // seen end-on
    EdgeKey key{Rounded(a.x), Rounded(a.y), Rounded(b.x), Rounded(b.y)};
    // Puts the lesser end first, so that an edge run from b to a, as a neighbouring face often has
    // it, gets the same key as from a to b.
    if (std::pair(key[2], key[3]) < std::pair(key[0], key[1])) {
        std::swap(key[0], key[2]);
        std::swap(key[1], key[3]);
    }
    if (!edges_.insert(key).second) return;
    const std::size_t open = out.begin(out.size());
    // Compared exactly, unlike the keys: a start that differs from the last point in its lowest
    // bits opens a new stroke.
    if (out.points.size() == open || !(out.points.back() == a)) {
        out.close();
        out.points.push_back(a);
    }
    out.points.push_back(b);
}

// Multiplying after each step makes the order of the four numbers count. The product mixes
// upwards, so the high half is folded onto the low one, from which a hash table may pick its
// bucket.
std::size_t EntityGeometry::EdgeHash::operator()(const EdgeKey& key) const {
    std::uint64_t h = 0;
    for (const std::uint64_t v : key)
        h = (h ^ v) * 0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

// Samples (tolerance null) or flattens a spline; its control points are
// placed first, which B-splines allow for any affine map.
bool EntityGeometry::spline(const Entity& e, const EntityList& list, const Transform& placed,
                            std::vector<Vec2>& out, const double* tolerance) {
    const views::Spline s = views::Spline::Of(e, list);
    const double degreeNumber = s.degree();
    const views::Points control = s.control();
    const views::Points fit = s.fit();

    // The view borrows `control_` and `knots_`, so neither may change between being set here and
    // the end of the evaluation below.
    NurbsView view;
    control_.clear();
    if (e.count > 0) {
        // Tested before the cast, and written as a negation so that a NaN is refused as well.
        if (!(degreeNumber >= 1 && degreeNumber <= MostSplineDegree)) return false;
        view.degree = static_cast<int>(degreeNumber);
        for (std::size_t i = 0; i < e.count; ++i)
            control_.push_back(Xy(placed.point(control[i])));
        view.control = control_;
        // A B-spline needs as many knots as control points plus degree plus 1: 4 points of degree
        // 3 need 8. With another number the stored knots are set aside for a clamped uniform set.
        if (s.knots().size() == e.count + view.degree + 1) {
            view.knots = s.knots();
        } else {
            ClampedUniformKnots(view.degree, e.count, knots_);
            view.knots = knots_;
        }
        // Weights that do not match the control points one to one are ignored.
        if (s.weights().size() == e.count) view.weights = s.weights();
    } else {
        fit_.clear();
        for (std::size_t i = 0; i < fit.size(); ++i)
            fit_.push_back(fit[i]);
        if (!tolerance) {
            // The curve passes through its fit points.
            for (const Vec3& p : fit_)
                out.push_back(Xy(placed.point(p)));
            // True just when there were fit points, so a spline with neither control nor fit
            // points is refused.
            return !fit_.empty();
        }
        const auto start =
            e.has(Entity::HasStartTangent) ? std::optional<Vec3>(s.startTangent()) : std::nullopt;
        const auto end =
            e.has(Entity::HasEndTangent) ? std::optional<Vec3>(s.endTangent()) : std::nullopt;
        // Interpolated before placing, because the tangents are stored in the same coordinates as
        // the fit points; the control points that result are then placed.
        auto curve = InterpolateFitPoints(fit_, start, end);
        if (!curve) {
            // Points that make no curve are drawn as the polyline they are.
            for (const Vec3& p : fit_)
                out.push_back(Xy(placed.point(p)));
            return !fit_.empty();
        }
        for (const Vec3& p : curve->control)
            control_.push_back(Xy(placed.point(p)));
        // Moved into the member because `curve` ends with this block, while the view is read after
        // it.
        knots_ = std::move(curve->knots);
        view.degree = 3;
        view.control = control_;
        view.knots = knots_;
    }
    // Comes before any point of an evaluated curve is appended, so a refusal here leaves `out` as
    // it was.
    if (!IsEvaluable(view)) return false;
    if (tolerance)
        AppendSpline(view, *tolerance, out);
    else
        AddSplineSamples(view, out);
    return true;
}

} // namespace plimsek::convert
