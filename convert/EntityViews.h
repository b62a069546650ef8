#pragma once

#include "DrawingData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// How an entity's numbers lie in EntityList::numbers, kind by kind, and a
// view of each kind that reads them by name. The numbers stay one flat array
// (a drawing of millions of lines costs two growing arrays); only the reading
// has names, and each name's offset is written once, here.
//
// - Line:        x1 y1 z1 x2 y2 z2 for each of `count` lines read one after
//                another on one layer and alike flags (most drawings are
//                millions of them); x1 y1 x2 y2 each when Flat
// - Arc, Circle: centre (3), radius, start and end angle in degrees, extrusion (3)
// - Ellipse:     centre (3), major axis end (3), extrusion (3), ratio, start and end parameter
// - LwPolyline, Polyline2d: elevation, extrusion (3), then x y bulge per vertex
// - Polyline3d:  x y z per vertex
// - Spline:      degree, then knots, weights, control points (x y z), fit
//                points (x y z), start and end tangent (x y z each, 0 where
//                the file has none); `count` control points, the other counts
//                in EntityList::splines[detail]
// - Face:        4 corners (x y z each); `detail` its edge flags (code 70:
//                1 the first edge invisible, 2 the second, ...)
// - PolyfaceMesh: x y z per vertex, `count` of them, then 4 vertex indices
//                per face (from 1, negative before an invisible edge, 0
//                none), `detail` faces
// - PolygonMesh: x y z per vertex, `count` = M x N of them, row by row;
//                `detail` N; Closed: closed in M, ClosedAcross: closed in N
// - Solid:       4 corners (x y z each) in the order of their codes 10, 11,
//                12, 13 (the outline runs 10, 11, 13, 12), extrusion (3)
// - Paths:       arrowhead size (0: none), the plane's normal (3), then
//                `detail` polylines, each its vertex count and x y z per
//                vertex; `count` the numbers after the normal. Each polyline
//                has an arrowhead at its first vertex
// - Insert:      insertion point (3), scale (3), rotation in degrees, columns,
//                rows, column and row spacing, extrusion (3); `detail` is the
//                block. Of a DIMENSION (flag Dimension): the point its block is
//                moved to (code 12, in the object coordinates of its extrusion),
//                scale 1, no rotation, one copy
// - Text:        views::Text's 16 (below); `detail` indexes EntityList::texts
// - LeftOut:     none
namespace plimsek::convert {

// What each kind holds of numbers: `fixed` of them, and so many more for each
// of the entity's `count` and `detail`; a spline adds its knots, weights and
// 3 for each fit point (EntityList::splines). A line's `perCount` is of one
// that is not Flat.
struct KindLayout {
    Kind kind;
    const char* name;
    std::size_t fixed;
    std::size_t perCount;
    std::size_t perDetail;
};

inline constexpr std::size_t KindCount = static_cast<std::size_t>(Kind::LeftOut) + 1;

// Every kind, in the order of Kind; a kind added to Kind and not here fails
// the check below.
inline constexpr std::array<KindLayout, KindCount> KindLayouts{{
    {Kind::Line, "line", 0, 6, 0},
    {Kind::Arc, "arc", 9, 0, 0},
    {Kind::Circle, "circle", 9, 0, 0},
    {Kind::Ellipse, "ellipse", 12, 0, 0},
    {Kind::Spline, "spline", 7, 3, 0},
    {Kind::LwPolyline, "lwpolyline", 4, 3, 0},
    {Kind::Polyline2d, "polyline2d", 4, 3, 0},
    {Kind::Polyline3d, "polyline3d", 0, 3, 0},
    {Kind::Face, "face", 12, 0, 0},
    {Kind::PolyfaceMesh, "polyface mesh", 0, 3, 4},
    {Kind::PolygonMesh, "polygon mesh", 0, 3, 0},
    {Kind::Solid, "solid", 15, 0, 0},
    {Kind::Paths, "paths", 4, 1, 0},
    {Kind::Insert, "insert", 14, 0, 0},
    {Kind::Text, "text", 16, 0, 0},
    {Kind::LeftOut, "left out", 0, 0, 0},
}};

constexpr bool KindLayoutsInOrder() {
    for (std::size_t i = 0; i < KindCount; ++i)
        if (KindLayouts[i].kind != static_cast<Kind>(i) || KindLayouts[i].name == nullptr)
            return false;
    return true;
}
static_assert(KindLayoutsInOrder(), "KindLayouts has one row for each Kind, in its order");

constexpr const KindLayout& LayoutOf(Kind kind) {
    return KindLayouts[static_cast<std::size_t>(kind)];
}

// The numbers of one line of a run.
inline std::size_t LineNumbers(const Entity& line) {
    return line.has(Entity::Flat) ? 4 : LayoutOf(Kind::Line).perCount;
}

// How many numbers `e` has in `list`, from Entity::first on.
inline std::size_t NumberCount(const Entity& e, const EntityList& list) {
    const KindLayout& layout = LayoutOf(e.kind);
    if (e.kind == Kind::Line) return LineNumbers(e) * e.count;
    std::size_t n = layout.fixed + layout.perCount * e.count + layout.perDetail * e.detail;
    if (e.kind == Kind::Spline) {
        const SplineCounts& s = list.splines[e.detail];
        n += s.knots + s.weights + 3 * std::size_t{s.fit};
    }
    return n;
}

namespace views {

inline Vec3 At(std::span<const double> n, std::size_t i) {
    return {n[i], n[i + 1], n[i + 2]};
}

// One line of a run (the walk hands out runs line by line).
struct Line {
    static constexpr std::size_t Start = 0, End = 3; // of one that is not Flat
    std::span<const double> n;
    bool flat;
    static Line Of(const Entity& e, const EntityList& list) {
        return {list.numbersOf(e, LineNumbers(e)), e.has(Entity::Flat)};
    }
    Vec3 start() const { return flat ? Vec3{n[0], n[1], 0.0} : At(n, Start); }
    Vec3 end() const { return flat ? Vec3{n[2], n[3], 0.0} : At(n, End); }
};

// An arc, or a circle, which has the same numbers and ignores its angles.
struct Arc {
    static constexpr std::size_t Center = 0, Radius = 3, Start = 4, End = 5, Extrusion = 6;
    std::span<const double> n;
    Vec3 center() const { return At(n, Center); }
    double radius() const { return n[Radius]; }
    double startDegrees() const { return n[Start]; }
    double endDegrees() const { return n[End]; }
    Vec3 extrusion() const { return At(n, Extrusion); }
};

struct Ellipse {
    static constexpr std::size_t Center = 0, MajorAxis = 3, Extrusion = 6, Ratio = 9, Start = 10,
                                 End = 11;
    std::span<const double> n;
    Vec3 center() const { return At(n, Center); }
    Vec3 majorAxis() const { return At(n, MajorAxis); } // from the centre
    Vec3 extrusion() const { return At(n, Extrusion); }
    double ratio() const { return n[Ratio]; } // the minor axis to the major
    double start() const { return n[Start]; } // parameters, in radians
    double end() const { return n[End]; }
};

// An LWPOLYLINE or a 2D POLYLINE, in the plane of its extrusion.
struct Polyline2d {
    static constexpr std::size_t Elevation = 0, Extrusion = 1, Vertices = 4;
    std::span<const double> n;
    double elevation() const { return n[Elevation]; }
    Vec3 extrusion() const { return At(n, Extrusion); }
    std::span<const double> xyBulge() const { return n.subspan(Vertices); } // 3 a vertex
};

// A 3D polyline, or a polygon mesh's vertices: x y z each.
struct Points {
    std::span<const double> n;
    std::size_t size() const { return n.size() / 3; }
    Vec3 operator[](std::size_t i) const { return At(n, 3 * i); }
};

struct PolyfaceMesh {
    std::span<const double> n;
    std::uint32_t vertexCount;
    static PolyfaceMesh Of(const Entity& e, std::span<const double> n) { return {n, e.count}; }
    Points vertices() const { return {n.first(3 * std::size_t{vertexCount})}; }
    // 4 a face: vertex indices from 1, negative before an invisible edge, 0 none.
    std::span<const double> faces() const { return n.subspan(3 * std::size_t{vertexCount}); }
};

// A 3DFACE's corners.
struct Face {
    static constexpr std::size_t Corner(std::size_t i) { return 3 * i; }
    std::span<const double> n;
    Vec3 corner(std::size_t i) const { return At(n, Corner(i)); }
    Points corners() const { return {n.first(12)}; }
};

// A SOLID's or TRACE's corners in the order of their codes 10, 11, 12, 13.
struct Solid {
    static constexpr std::size_t Extrusion = 12;
    static constexpr std::size_t Corner(std::size_t i) { return 3 * i; }
    std::span<const double> n;
    Vec3 corner(std::size_t i) const { return At(n, Corner(i)); }
    Vec3 extrusion() const { return At(n, Extrusion); }
};

struct Spline {
    std::span<const double> n;
    std::uint32_t controlCount;
    SplineCounts counts;
    static Spline Of(const Entity& e, const EntityList& list) {
        return {list.numbersOf(e, NumberCount(e, list)), e.count, list.splines[e.detail]};
    }
    double degree() const { return n[0]; }
    std::span<const double> knots() const { return n.subspan(1, counts.knots); }
    std::span<const double> weights() const { return n.subspan(1 + counts.knots, counts.weights); }
    Points control() const {
        return {n.subspan(1 + counts.knots + counts.weights, 3 * std::size_t{controlCount})};
    }
    Points fit() const {
        return {n.subspan(1 + counts.knots + counts.weights + 3 * std::size_t{controlCount},
                          3 * std::size_t{counts.fit})};
    }
    Vec3 startTangent() const { return At(n, n.size() - 6); }
    Vec3 endTangent() const { return At(n, n.size() - 3); }
};

// A LEADER's, MULTILEADER's or MLINE's polylines.
struct Paths {
    static constexpr std::size_t Arrowhead = 0, Normal = 1, Polylines = 4;
    std::span<const double> n;
    double arrowheadSize() const { return n[Arrowhead]; } // 0: none
    Vec3 normal() const { return At(n, Normal); }
    // Each polyline's vertex count, then x y z per vertex.
    std::span<const double> polylines() const { return n.subspan(Polylines); }
};

// An INSERT, or a DIMENSION's placing of its block.
struct Insert {
    static constexpr std::size_t Insertion = 0, Scale = 3, Rotation = 6, Columns = 7, Rows = 8,
                                 ColumnSpacing = 9, RowSpacing = 10, Extrusion = 11;
    std::span<const double> n;
    static Insert Of(const Entity& e, const EntityList& list) {
        return {list.numbersOf(e, LayoutOf(Kind::Insert).fixed)};
    }
    Vec3 insertion() const { return At(n, Insertion); }
    Vec3 scale() const { return At(n, Scale); }
    double rotationDegrees() const { return n[Rotation]; }
    double columns() const { return n[Columns]; }
    double rows() const { return n[Rows]; }
    double columnSpacing() const { return n[ColumnSpacing]; }
    double rowSpacing() const { return n[RowSpacing]; }
    Vec3 extrusion() const { return At(n, Extrusion); }
};

// A TEXT's, ATTRIB's or MTEXT's numbers by their group codes; where an MTEXT
// gives another meaning to one, the meaning follows.
struct Text {
    static constexpr std::size_t First = 0, Second = 3, Height = 6, Rotation = 7, Width = 8,
                                 Oblique = 9, Extrusion = 10, Horizontal = 13, Vertical = 14,
                                 Mirroring = 15, Size = 16;
    std::span<const double> n;
    static Text Of(const Entity& e, const EntityList& list) {
        return {list.numbersOf(e, LayoutOf(Kind::Text).fixed)};
    }
    Vec3 first() const { return At(n, First); }            // 10, 20, 30
    Vec3 second() const { return At(n, Second); }          // 11, 21, 31; an MTEXT's x axis
    double height() const { return n[Height]; }            // 40
    double rotationDegrees() const { return n[Rotation]; } // 50
    double width() const { return n[Width]; }              // 41; an MTEXT's reference width
    double obliqueDegrees() const { return n[Oblique]; }   // 51
    Vec3 extrusion() const { return At(n, Extrusion); }    // 210, 220, 230
    double horizontal() const { return n[Horizontal]; }    // 72; an MTEXT's attachment, 71
    double vertical() const { return n[Vertical]; }        // 73; an ATTRIB's 74
    double mirroring() const { return n[Mirroring]; }      // 71; an MTEXT's line spacing factor, 44
};
static_assert(Text::Size == KindLayouts[static_cast<std::size_t>(Kind::Text)].fixed);

} // namespace views

} // namespace plimsek::convert
