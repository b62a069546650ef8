// Each entity kind and each transform, read and flattened as the converter
// does it, against points this test works out by hand: the exact vertices,
// and for curves the circle or ellipse each flattened point must lie on, with
// every chord within 0.05 % of the drawing's larger side of it.

#include "BlockWalk.h"
#include "EntityGeometry.h"
#include "View.h"
#include "convert/ConvertTestSupport.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace plimsek;
using namespace plimsek::convert;
using namespace plimsek::test;

namespace {

constexpr double Pi = std::numbers::pi;

// One part of an expected piece: a point as it stands, or the points inside
// an arc of the ellipse c + cos(t) u + sin(t) v for t from t0 to t1.
struct Run {
    bool arc = false;
    Vec2 p;
    Vec2 c, u, v;
    double t0 = 0, t1 = 0;
    Vec2 at(double t) const { return c + std::cos(t) * u + std::sin(t) * v; }
};
using Piece = QList<Run>;
using Expected = QList<Piece>;

Run P(double x, double y) {
    return {false, {x, y}};
}
Run Arc(Vec2 c, Vec2 u, Vec2 v, double t0, double t1) {
    return {true, {}, c, u, v, t0, t1};
}
// An arc with the points at its ends: the whole of a curve entity.
Piece Curve(Vec2 c, Vec2 u, Vec2 v, double t0, double t1) {
    const Run inside = Arc(c, u, v, t0, t1);
    const Vec2 a = inside.at(t0), b = inside.at(t1);
    return {P(a.x, a.y), inside, P(b.x, b.y)};
}

bool Near(Vec2 a, Vec2 b, double scale) {
    return Length(a - b) <= 1e-9 * std::max(1.0, scale);
}

// The parameter of p on the arc's ellipse, when p is on it.
bool OnArc(const Run& r, Vec2 p, double& t) {
    const double det = Cross(r.u, r.v);
    const Vec2 d = p - r.c;
    const Vec2 q{Cross(d, r.v) / det, Cross(r.u, d) / det};
    if (std::fabs(Length(q) - 1) > 1e-9) return false;
    t = std::atan2(q.y, q.x);
    // Unwrapped into the arc's own range.
    const double lo = std::min(r.t0, r.t1) - 1e-9, hi = std::max(r.t0, r.t1) + 1e-9;
    while (t < lo)
        t += 2 * Pi;
    while (t > hi)
        t -= 2 * Pi;
    return t >= lo;
}

QString Text(Vec2 p) {
    return QStringLiteral("(%1, %2)").arg(p.x, 0, 'g', 12).arg(p.y, 0, 'g', 12);
}

// Empty when `got` is the expected piece; else what differs.
QString Compare(std::span<const Vec2> got, const Piece& want, double tolerance, double scale) {
    std::size_t i = 0;
    for (qsizetype j = 0; j < want.size(); ++j) {
        const Run& r = want[j];
        if (!r.arc) {
            if (i >= got.size()) return "missing point " + Text(r.p);
            if (!Near(got[i], r.p, scale))
                return QStringLiteral("point %1 is %2, not %3").arg(i).arg(Text(got[i]), Text(r.p));
            ++i;
            continue;
        }
        // The arc runs from the point before it to the point after it.
        if (i == 0 || j + 1 >= want.size() || want[j + 1].arc) return "a bad case";
        const Vec2 end = want[j + 1].p;
        std::vector<double> params{r.t0};
        std::vector<Vec2> points{got[i - 1]};
        double t = 0;
        while (i < got.size() && !Near(got[i], end, scale)) {
            if (!OnArc(r, got[i], t)) return "point " + Text(got[i]) + " is off the arc";
            if ((t - params.back()) * (r.t1 - r.t0) <= 0) return "the arc turns back";
            params.push_back(t);
            points.push_back(got[i++]);
        }
        params.push_back(r.t1);
        points.push_back(end);
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const Vec2 middle = r.at((params[k] + params[k + 1]) / 2);
            const double error = DistanceToSegment(middle, points[k], points[k + 1]);
            if (error > tolerance)
                return QStringLiteral("a chord strays %1 from the arc").arg(error);
        }
    }
    if (i != got.size()) return QStringLiteral("%1 points more").arg(got.size() - i);
    return {};
}

// Layers: OFF is off, FROZEN is frozen, ON is on.
const QByteArray Layers = "0|LAYER|2|OFF|70|0|62|-7|0|LAYER|2|FROZEN|70|1|62|7|"
                          "0|LAYER|2|ON|70|0|62|7|";

QByteArray BlockText(const QByteArray& name, const QByteArray& base, const QByteArray& entities) {
    return "0|BLOCK|8|0|2|" + name + "|70|0|" + base + "|" + entities + "0|ENDBLK|8|0|";
}

const QByteArray UnitLine = "0|LINE|8|0|10|1|20|0|11|3|21|1|";

// A unit cube of six 3DFACEs; the top's front edge (0, 0, 1)-(1, 0, 1) is
// flagged invisible in both faces that share it.
const QByteArray Cube =
    "0|3DFACE|8|0|10|0|20|0|30|0|11|1|21|0|31|0|12|1|22|1|32|0|13|0|23|1|33|0|"
    "0|3DFACE|8|0|10|0|20|0|30|1|11|1|21|0|31|1|12|1|22|1|32|1|13|0|23|1|33|1|70|1|"
    "0|3DFACE|8|0|10|0|20|0|30|0|11|1|21|0|31|0|12|1|22|0|32|1|13|0|23|0|33|1|70|4|"
    "0|3DFACE|8|0|10|1|20|0|30|0|11|1|21|1|31|0|12|1|22|1|32|1|13|1|23|0|33|1|"
    "0|3DFACE|8|0|10|1|20|1|30|0|11|0|21|1|31|0|12|0|22|1|32|1|13|1|23|1|33|1|"
    "0|3DFACE|8|0|10|0|20|1|30|0|11|0|21|0|31|0|12|0|22|0|32|1|13|0|23|1|33|1|";

// A polyface mesh of the square (0, 0)-(2, 2)'s corners at z 1, with faces
// of these vertex indices.
QByteArray Polyface(const QList<QList<int>>& faces) {
    QByteArray text = "0|POLYLINE|8|0|66|1|70|64|71|4|72|" + QByteArray::number(faces.size()) + "|";
    for (const char* corner : {"10|0|20|0", "10|2|20|0", "10|2|20|2", "10|0|20|2"})
        text += "0|VERTEX|8|0|" + QByteArray(corner) + "|30|1|70|192|";
    for (const QList<int>& face : faces) {
        text += "0|VERTEX|8|0|10|0|20|0|30|0|70|128|";
        for (int i = 0; i < face.size(); ++i)
            text += QByteArray::number(71 + i) + "|" + QByteArray::number(face[i]) + "|";
    }
    return text + "0|SEQEND|8|0|";
}

// A polygon mesh of m rows of n vertices (x, y) = (column, row), z the row twice.
QByteArray PolygonMesh(int flags, int m, int n) {
    QByteArray text = "0|POLYLINE|8|0|66|1|70|" + QByteArray::number(flags) + "|71|" +
                      QByteArray::number(m) + "|72|" + QByteArray::number(n) + "|";
    for (int row = 0; row < m; ++row)
        for (int column = 0; column < n; ++column)
            text += "0|VERTEX|8|0|10|" + QByteArray::number(column) + "|20|" +
                    QByteArray::number(row) + "|30|" + QByteArray::number(2 * row) + "|70|64|";
    return text + "0|SEQEND|8|0|";
}

// Every placement flattened (or sampled, at a tolerance of 0) as it stands,
// in the walk's order: the converter's way before the curves of blocks were
// worked out once, to hold its pieces against.
class EachPlacement final : public PlacementVisitor {
public:
    explicit EachPlacement(double tolerance) : tolerance_(tolerance) {}
    std::size_t place(const Entity& e, const EntityList& list, const Transform& placed,
                      bool) override {
        if (tolerance_ > 0) {
            geometry_.flatten(e, list, placed, tolerance_, pieces);
            return 0;
        }
        std::vector<Vec2> samples;
        if (geometry_.addSamples(e, list, placed, samples))
            for (const Vec2 p : samples)
                extent.add(p);
        return 0;
    }
    Pieces pieces;
    Extent extent;

private:
    EntityGeometry geometry_;
    double tolerance_;
};

double DistanceToPolyline(Vec2 p, std::span<const Vec2> line) {
    double nearest = line.size() == 1 ? Length(p - line[0]) : INFINITY;
    for (std::size_t k = 0; k + 1 < line.size(); ++k)
        nearest = std::min(nearest, DistanceToSegment(p, line[k], line[k + 1]));
    return nearest;
}

// The farthest that a point of `a` lies from the polyline `b`.
double Farthest(std::span<const Vec2> a, std::span<const Vec2> b) {
    double farthest = 0;
    for (const Vec2 p : a)
        farthest = std::max(farthest, DistanceToPolyline(p, b));
    return farthest;
}

// A block of curves of every kind, in planes of its own z and out of them,
// and a line: a rational spline at z 1.5, an arc at z 0.5, an ellipse, a
// bulged polyline at elevation 2, a spline through fit points, a circle in a
// tilted plane.
const QByteArray CurvesBlock = BlockText(
    "C", "10|0|20|0",
    "0|SPLINE|8|0|70|12|71|3|72|11|73|7|40|0|40|0|40|0|40|0|40|0.25|40|0.5|40|0.75|40|1|40|1|"
    "40|1|40|1|10|0|20|0|30|1.5|41|1|10|0.3|20|0.2|30|1.5|41|0.8|10|0.8|20|0.35|30|1.5|41|1.5|"
    "10|1.2|20|0|30|1.5|41|1|10|0.8|20|-0.35|30|1.5|41|1.5|10|0.3|20|-0.2|30|1.5|41|0.8|"
    "10|0|20|0|30|1.5|41|1|"
    "0|ARC|8|0|10|2|20|0|30|0.5|40|0.7|50|30|51|250|"
    "0|ELLIPSE|8|0|10|0|20|3|11|1.5|21|0.5|40|0.4|41|0|42|6.283185307179586|"
    "0|LWPOLYLINE|8|0|90|3|70|1|38|2|10|1.3|20|0|42|0.6|10|1.5|20|0.1|42|-0.3|10|1.6|20|-0.1|"
    "0|SPLINE|8|0|70|8|71|3|74|4|11|0|21|-2|11|1|21|-1|11|2|21|-2.5|11|3|21|-1.5|"
    "0|CIRCLE|8|0|10|1|20|2|30|3|40|0.5|210|0|220|-0.6|230|0.8|" +
        UnitLine);
} // namespace

Q_DECLARE_METATYPE(Expected)

class TestConvertEntities : public QObject {
    Q_OBJECT

private slots:
    void pieces_data() {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<Expected>("expected");
        const double r2 = std::sqrt(0.5);

        QTest::newRow("LINE") << Drawing("0|LINE|8|0|10|1|20|2|30|5|11|4|21|6|31|5|")
                              << Expected{{P(1, 2), P(4, 6)}};
        QTest::newRow("ARC, counter-clockwise from start to end")
            << Drawing("0|ARC|8|0|10|5|20|5|40|2|50|90|51|0|")
            << Expected{Curve({5, 5}, {2, 0}, {0, 2}, Pi / 2, 2 * Pi)};
        QTest::newRow("ARC, extrusion (0, 0, -1): mirrored")
            << Drawing("0|ARC|8|0|10|5|20|3|40|2|50|0|51|90|210|0|220|0|230|-1|")
            << Expected{Curve({-5, 3}, {-2, 0}, {0, 2}, 0, Pi / 2)};
        QTest::newRow("CIRCLE") << Drawing("0|CIRCLE|8|0|10|1|20|1|40|3|")
                                << Expected{Curve({1, 1}, {3, 0}, {0, 3}, 0, 2 * Pi)};
        // Extrusion (0, -0.6, 0.8): the object x axis is the world's X, its
        // y axis (0, 0.8, 0.6); the centre (1, 2, 3) is at y 0.8 * 2 - 0.6 * 3.
        QTest::newRow("CIRCLE in a tilted plane")
            << Drawing("0|CIRCLE|8|0|10|1|20|2|30|3|40|5|210|0|220|-0.6|230|0.8|")
            << Expected{Curve({1, 1.6 - 1.8}, {5, 0}, {0, 4}, 0, 2 * Pi)};
        QTest::newRow("ELLIPSE, partial")
            << Drawing("0|ELLIPSE|8|0|10|2|20|1|11|4|21|0|40|0.5|41|0.5|42|3|")
            << Expected{Curve({2, 1}, {4, 0}, {0, 2}, 0.5, 3)};
        QTest::newRow("ELLIPSE, rotated major axis, extrusion (0, 0, -1)")
            << Drawing("0|ELLIPSE|8|0|10|0|20|0|11|0|21|3|40|0.5|41|0|42|6.283185307179586|"
                       "210|0|220|0|230|-1|")
            << Expected{Curve({0, 0}, {0, 3}, {1.5, 0}, 0, 2 * Pi)};
        // Bulge 1 is a half circle, counter-clockwise: from (10, 0) round (15, 5) to (10, 10).
        QTest::newRow("LWPOLYLINE, bulge and closed")
            << Drawing("0|LWPOLYLINE|8|0|90|4|70|1|10|0|20|0|10|10|20|0|42|1|10|10|20|10|"
                       "10|0|20|10|")
            << Expected{{P(0, 0), P(10, 0), Arc({10, 5}, {5, 0}, {0, 5}, -Pi / 2, Pi / 2),
                         P(10, 10), P(0, 10), P(0, 0)}};
        // Bulge -1 turns clockwise: from (0, 0) over (1, 1) to (2, 0).
        QTest::newRow("POLYLINE 2D, clockwise bulge, elevation, mirrored plane")
            << Drawing("0|POLYLINE|8|0|66|1|10|0|20|0|30|7|70|0|210|0|220|0|230|-1|"
                       "0|VERTEX|8|0|10|0|20|0|42|-1|0|VERTEX|8|0|10|2|20|0|"
                       "0|VERTEX|8|0|10|2|20|3|0|SEQEND|")
            << Expected{{P(0, 0), Arc({-1, 0}, {-1, 0}, {0, 1}, Pi, 0), P(-2, 0), P(-2, 3)}};
        QTest::newRow("POLYLINE 3D, closed")
            << Drawing("0|POLYLINE|8|0|66|1|70|9|0|VERTEX|8|0|10|1|20|1|30|4|70|32|"
                       "0|VERTEX|8|0|10|5|20|1|30|-4|70|32|0|VERTEX|8|0|10|5|20|4|70|32|"
                       "0|SEQEND|")
            << Expected{{P(1, 1), P(5, 1), P(5, 4), P(1, 1)}};
        QTest::newRow("POLYLINE spline-fit: the fitted vertices, not the frame")
            << Drawing("0|POLYLINE|8|0|66|1|70|4|0|VERTEX|8|0|10|0|20|0|70|16|"
                       "0|VERTEX|8|0|10|9|20|9|70|16|0|VERTEX|8|0|10|1|20|2|70|8|"
                       "0|VERTEX|8|0|10|3|20|4|70|8|0|SEQEND|")
            << Expected{{P(1, 2), P(3, 4)}};
        // A rational quadratic with weights 1, sqrt(1/2), 1 is a quarter of
        // a circle exactly: of radius 4 round (1, 1).
        QTest::newRow("SPLINE with weights")
            << Drawing("0|SPLINE|8|0|70|4|71|2|72|6|73|3|40|0|40|0|40|0|40|1|40|1|40|1|"
                       "41|1|41|" +
                       QByteArray::number(r2, 'g', 17) +
                       "|41|1|"
                       "10|5|20|1|30|0|10|5|20|5|30|0|10|1|20|5|30|0|")
            << Expected{Curve({1, 1}, {4, 0}, {0, 4}, 0, Pi / 2)};

        // Wireframes: the visible edges, each once; those that follow one
        // another make one piece.
        QTest::newRow("3DLINE, the old name of LINE")
            << Drawing("0|3DLINE|8|0|10|1|20|2|30|3|11|4|21|5|31|6|")
            << Expected{{P(1, 2), P(4, 5)}};
        QTest::newRow("3DFACE triangle (no fourth corner), its second edge invisible")
            << Drawing("0|3DFACE|8|0|10|0|20|0|30|1|11|4|21|0|31|2|12|0|22|3|32|3|70|2|")
            << Expected{{P(0, 0), P(4, 0)}, {P(0, 3), P(0, 0)}};
        // Top and bottom of the cube look the same from above, and its
        // upright edges are seen end-on: the square once.
        QTest::newRow("3DFACE cube from above")
            << Drawing(Cube) << Expected{{P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0, 0)}};
        // A square of two triangles: the diagonal they share is drawn once.
        QTest::newRow("polyface mesh, a shared edge")
            << Drawing(Polyface({{1, 2, 3}, {1, 3, 4}}))
            << Expected{{P(0, 0), P(2, 0), P(2, 2), P(0, 0)}, {P(2, 2), P(0, 2), P(0, 0)}};
        // The diagonal, invisible in both (a negative index is the edge from
        // it): the square alone, its edges following one another.
        QTest::newRow("polyface mesh, invisible edges, a triangle (74 missing)")
            << Drawing(Polyface({{1, 2, -3}, {-1, 3, 4}}))
            << Expected{{P(0, 0), P(2, 0), P(2, 2), P(0, 2), P(0, 0)}};
        QTest::newRow("polyface mesh, indices that name no vertex are no corners")
            << Drawing(Polyface({{1, 2, 9}, {0, -7}})) << Expected{{P(0, 0), P(2, 0)}};
        // Rows of 3 (N), then the columns (M); closed in N, the rows close.
        QTest::newRow("polygon mesh 2 x 3, closed in N")
            << Drawing(PolygonMesh(48, 2, 3))
            << Expected{{P(0, 0), P(1, 0), P(2, 0), P(0, 0)},
                        {P(0, 1), P(1, 1), P(2, 1), P(0, 1)},
                        {P(0, 0), P(0, 1)},
                        {P(1, 0), P(1, 1)},
                        {P(2, 0), P(2, 1)}};
        QTest::newRow("polygon mesh 3 x 3, closed in M")
            << Drawing(PolygonMesh(17, 3, 3))
            << Expected{{P(0, 0), P(1, 0), P(2, 0)},          {P(0, 1), P(1, 1), P(2, 1)},
                        {P(0, 2), P(1, 2), P(2, 2)},          {P(0, 0), P(0, 1), P(0, 2), P(0, 0)},
                        {P(1, 0), P(1, 1), P(1, 2), P(1, 0)}, {P(2, 0), P(2, 1), P(2, 2), P(2, 0)}};
        QTest::newRow("polygon mesh, a last row short of N left out")
            << Drawing("0|POLYLINE|8|0|66|1|70|16|71|2|72|2|0|VERTEX|8|0|10|0|20|0|70|64|"
                       "0|VERTEX|8|0|10|1|20|0|70|64|0|VERTEX|8|0|10|0|20|1|70|64|0|SEQEND|")
            << Expected{{P(0, 0), P(1, 0)}};
        QTest::newRow("3DFACE in a block, placed twice: each copy drawn")
            << Drawing(
                   "0|INSERT|8|0|2|F|10|10|20|0|0|INSERT|8|0|2|F|10|20|20|0|",
                   BlockText("F", "10|0|20|0", "0|3DFACE|8|0|10|0|20|0|11|1|21|0|12|1|22|1|70|6|"))
            << Expected{{P(10, 0), P(11, 0)},
                        {P(11, 1), P(10, 0)},
                        {P(20, 0), P(21, 0)},
                        {P(21, 1), P(20, 0)}};

        // Blocks: the line (1, 0)-(3, 1) of block L, whose base point is (1, 0).
        const QByteArray line = BlockText("L", "10|1|20|0", UnitLine);
        QTest::newRow("INSERT, moved")
            << Drawing("0|INSERT|8|0|2|L|10|10|20|20|", line) << Expected{{P(10, 20), P(12, 21)}};
        QTest::newRow("INSERT, mirrored by a negative x scale")
            << Drawing("0|INSERT|8|0|2|L|10|10|20|20|41|-1|42|2|", line)
            << Expected{{P(10, 20), P(8, 22)}};
        // Rotated a quarter turn: (x, y) from the base becomes (-y, x).
        QTest::newRow("INSERT, rotated") << Drawing("0|INSERT|8|0|2|L|10|10|20|20|50|90|", line)
                                         << Expected{{P(10, 20), P(9, 22)}};
        QTest::newRow("INSERT, extrusion (0, 0, -1)")
            << Drawing("0|INSERT|8|0|2|L|10|10|20|20|210|0|220|0|230|-1|", line)
            << Expected{{P(-10, 20), P(-12, 21)}};
        // Block N places L at (5, 0) turned a quarter; N is placed scaled by 2 at (100, 0).
        QTest::newRow("INSERT, nested")
            << Drawing("0|INSERT|8|0|2|N|10|100|20|0|41|2|42|2|",
                       line + BlockText("N", "10|0|20|0", "0|INSERT|8|0|2|L|10|5|20|0|50|90|"))
            << Expected{{P(110, 0), P(108, 4)}};
        // Columns 10 apart, rows 5 apart, in the block's own turned axes, not scaled with it.
        QTest::newRow("MINSERT, 2 columns x 2 rows, rotated and scaled")
            << Drawing("0|INSERT|8|0|2|L|10|0|20|0|41|2|42|2|50|90|70|2|71|2|44|10|45|5|", line)
            << Expected{{P(0, 0), P(-2, 4)},
                        {P(0, 10), P(-2, 14)},
                        {P(-5, 0), P(-7, 4)},
                        {P(-5, 10), P(-7, 14)}};
        // Extrusion (1, 0, 0) shows a block's z as the world's x: lines that
        // follow one another keep their own heights.
        QTest::newRow("lines at z 0 and above it, placed on their side")
            << Drawing("0|INSERT|8|0|2|Z|210|1|220|0|230|0|",
                       BlockText("Z", "10|0|20|0",
                                 "0|LINE|8|0|10|0|20|0|11|1|21|0|0|LINE|8|0|10|0|20|0|30|5|11|1|"
                                 "21|0|31|5|0|LINE|8|0|10|0|20|0|30|-0.0|11|2|21|0|31|0|"))
            << Expected{{P(0, 0), P(0, 1)}, {P(5, 0), P(5, 1)}, {P(0, 0), P(0, 2)}};
        QTest::newRow("INSERT of a block defined after it")
            << Dxf("0|SECTION|2|ENTITIES|0|INSERT|8|0|2|L|10|10|20|20|0|ENDSEC|"
                   "0|SECTION|2|BLOCKS|" +
                   line + "0|ENDSEC|0|EOF|")
            << Expected{{P(10, 20), P(12, 21)}};

        // What is left out.
        QTest::newRow("layers off and frozen, invisible, paper space")
            << Drawing("0|LINE|8|OFF|10|0|20|0|11|1|21|1|0|LINE|8|frozen|10|0|20|0|11|1|21|1|"
                       "0|LINE|8|0|60|1|10|0|20|0|11|1|21|1|0|LINE|8|0|67|1|10|0|20|0|11|1|21|1|"
                       "0|LINE|8|on|10|0|20|0|11|1|21|1|",
                       {}, Layers)
            << Expected{{P(0, 0), P(1, 1)}};
        QTest::newRow("layer 0 in a block takes the layer of its reference")
            << Drawing("0|INSERT|8|OFF|2|B|",
                       BlockText("B", "10|0|20|0",
                                 "0|LINE|8|0|10|0|20|0|11|1|21|0|0|LINE|8|ON|10|0|20|5|11|1|21|5|"),
                       Layers)
            << Expected{{P(0, 5), P(1, 5)}};
        QTest::newRow("a reference on a frozen layer hides all of its block")
            << Drawing("0|INSERT|8|FROZEN|2|B|0|LINE|8|0|10|7|20|7|11|8|21|8|",
                       BlockText("B", "10|0|20|0", "0|LINE|8|ON|10|0|20|5|11|1|21|5|"), Layers)
            << Expected{{P(7, 7), P(8, 8)}};
        // Numbers out of a double's range, however they are spelt, make no
        // point: their entity is left out, never drawn through 0.
        QTest::newRow("nan, inf and 1e400 leave their entity out")
            << Drawing("0|LINE|8|0|10|0|20|0|11|nan|21|5|0|LINE|8|0|10|0|20|0|11|2|21| -INF|"
                       "0|LINE|8|0|10|0|20|0|11|2|21|Infinity|0|LINE|8|0|10|1e400|20|0|11|2|21|3|"
                       "0|CIRCLE|8|0|10|0|20|0|40|NaN|0|LWPOLYLINE|8|0|90|2|10|0|20|inf|10|1|20|1|"
                       "0|LINE|8|0|10|0|20|0|11|1|21|1|0|LINE|8|0|10|0|20|0|11|nano|21|4|")
            << Expected{{P(0, 0), P(1, 1)}, {P(0, 0), P(0, 4)}};
        QTest::newRow("paper-space blocks, text and hatches")
            << Drawing("0|TEXT|8|0|10|0|20|0|1|Hi|0|HATCH|8|0|0|LINE|8|0|10|0|20|0|11|1|21|1|",
                       BlockText("*Paper_Space", "10|0|20|0", UnitLine))
            << Expected{{P(0, 0), P(1, 1)}};
    }
    void pieces() {
        QFETCH(QByteArray, drawing);
        QFETCH(Expected, expected);
        const FlatDrawing flat = FlattenDrawing(Read(drawing));
        QCOMPARE(flat.pieces.size(), static_cast<std::size_t>(expected.size()));
        const double side = std::max(flat.report.width, flat.report.height);
        for (std::size_t i = 0; i < flat.pieces.size(); ++i) {
            const QString difference = Compare(flat.pieces[i], expected[i], 0.0005 * side, side);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("piece %1: %2").arg(i).arg(difference)));
        }
    }

    // The cube from the other sides: the view turns the placed drawing, and
    // edges that look the same from there are drawn once.
    void views_data() {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<int>("view");
        QTest::addColumn<Expected>("expected");
        const double r = std::sqrt(0.5), u = std::sqrt(1.0 / 6);
        QTest::newRow("front: x, z")
            << Drawing(Cube) << int(convert::View::Front)
            << Expected{
                   {P(0, 0), P(1, 0)}, {P(1, 1), P(0, 1)}, {P(1, 0), P(1, 1)}, {P(0, 1), P(0, 0)}};
        QTest::newRow("right: y, z")
            << Drawing(Cube) << int(convert::View::Right)
            << Expected{
                   {P(0, 0), P(1, 0)}, {P(0, 1), P(1, 1)}, {P(0, 0), P(0, 1)}, {P(1, 0), P(1, 1)}};
        // All 12 edges apart, but the one invisible in both of its faces.
        QTest::newRow("iso") << Drawing(Cube) << int(convert::View::Iso)
                             << Expected{{P(0, 0), P(r, -u), P(2 * r, 0), P(r, u), P(0, 0)},
                                         {P(r, u), P(2 * r, 2 * u), P(r, 3 * u), P(0, 2 * u)},
                                         {P(r, -u), P(r, u)},
                                         {P(0, 2 * u), P(0, 0)},
                                         {P(2 * r, 0), P(2 * r, 2 * u)},
                                         {P(r, u), P(r, 3 * u)}};
        // After the block's transform: the block's x turned to y, then seen from the front.
        QTest::newRow("front, after a rotated block")
            << Drawing("0|INSERT|8|0|2|L|10|0|20|0|30|5|50|90|",
                       BlockText("L", "10|0|20|0", "0|LINE|8|0|10|0|20|0|30|0|11|2|21|0|31|1|"))
            << int(convert::View::Front) << Expected{{P(0, 5), P(0, 6)}};
    }
    void views() {
        QFETCH(QByteArray, drawing);
        QFETCH(int, view);
        QFETCH(Expected, expected);
        DrawingData data = Read(drawing);
        data.view = ViewTransform(static_cast<convert::View>(view));
        const FlatDrawing flat = FlattenDrawing(std::move(data));
        QCOMPARE(flat.pieces.size(), static_cast<std::size_t>(expected.size()));
        for (std::size_t i = 0; i < flat.pieces.size(); ++i) {
            const QString difference = Compare(flat.pieces[i], expected[i], 0, 1);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("piece %1: %2").arg(i).arg(difference)));
        }
    }

    // Blocks that place more entities than a conversion takes on are cut at
    // the entity where the limit falls, the lines of a block one by one.
    void placementLimit() {
        const QByteArray drawing =
            Drawing("0|INSERT|8|0|2|B|10|0|20|0|0|INSERT|8|0|2|B|10|0|20|10|",
                    BlockText("B", "10|0|20|0",
                              "0|LINE|8|0|10|0|20|0|11|1|21|0|0|LINE|8|0|10|1|20|0|11|1|21|1|"
                              "0|LINE|8|0|10|1|20|1|11|0|21|1|"));
        const FlatDrawing flat = FlattenDrawing(Read(drawing), Limits{4});
        QCOMPARE(flat.pieces.size(), std::size_t{4});
        QCOMPARE(flat.report.placementsCut, std::int64_t{2});
        QCOMPARE(flat.pieces[3][0].y, 10.0);
    }

    // Copies of a block that draws nothing are counted as if each were met,
    // at every level, without a walk through them one by one.
    void blocksThatDrawNothing() {
        const QByteArray drawing =
            Drawing("0|INSERT|8|0|2|T|10|0|20|0|70|3|71|4|44|1|45|1|",
                    BlockText("T", "10|0|20|0",
                              "0|TEXT|8|0|1|a|0|LINE|8|OFF|10|0|20|0|11|1|21|1|"
                              "0|INSERT|8|0|2|U|10|0|20|0|70|5|71|1|44|1|45|1|") +
                        BlockText("U", "10|0|20|0", "0|TEXT|8|0|1|b|"),
                    Layers);
        const FlatDrawing flat = FlattenDrawing(Read(drawing));
        QCOMPARE(flat.pieces.size(), std::size_t{0});
        QCOMPARE(flat.report.notLines.at("TEXT"), std::int64_t{12 + 60});
        QCOMPARE(flat.report.hiddenLayers, std::int64_t{12});
        QCOMPARE(flat.report.placementsCut, std::int64_t{0});
    }

    // The walk's steps are bounded whatever the copies draw: each copy is a
    // step, and each entity met in one; what the copies past it would have
    // placed is counted.
    void stepLimit() {
        const QByteArray drawing =
            Drawing("0|INSERT|8|0|2|B|10|0|20|0|70|10|71|1|44|5|45|5|",
                    BlockText("B", "10|0|20|0", "0|TEXT|8|0|1|a|" + UnitLine));
        Limits limits;
        limits.steps = 9; // three copies of three steps each
        const FlatDrawing flat = FlattenDrawing(Read(drawing), limits);
        QCOMPARE(flat.pieces.size(), std::size_t{3});
        QCOMPARE(flat.report.notLines.at("TEXT"), std::int64_t{3});
        QCOMPARE(flat.report.placementsCut, std::int64_t{14});
        QCOMPARE(flat.report.placed, std::int64_t{6});
    }

    // A spline of control points only, as CAD programs give most of them:
    // every flattened point on the cubic Bezier curve that the test evaluates
    // itself, ends included.
    void bezierSpline() {
        const QByteArray drawing =
            Drawing("0|SPLINE|8|0|71|3|40|0|40|0|40|0|40|0|40|2|40|2|40|2|40|2|"
                    "10|0|20|0|10|10|20|30|10|40|20|-20|10|50|20|10|");
        const FlatDrawing flat = FlattenDrawing(Read(drawing));
        QCOMPARE(flat.pieces.size(), std::size_t{1});
        const Vec2 c[4] = {{0, 0}, {10, 30}, {40, -20}, {50, 10}};
        auto bezier = [&](double t) {
            const double s = 1 - t;
            return s * s * s * c[0] + 3 * s * s * t * c[1] + 3 * s * t * t * c[2] +
                   t * t * t * c[3];
        };
        std::vector<Vec2> dense;
        for (int k = 0; k <= 200000; ++k)
            dense.push_back(bezier(k / 200000.0));
        const auto piece = flat.pieces[0];
        QVERIFY(Near(piece.front(), c[0], 50));
        QVERIFY(Near(piece.back(), c[3], 50));
        const double side = std::max(flat.report.width, flat.report.height);
        double worstChord = 0;
        std::size_t at = 0;
        for (std::size_t k = 0; k < piece.size(); ++k) {
            // On the curve, and further along it than the point before.
            std::size_t best = at;
            for (std::size_t d = at; d < dense.size(); ++d)
                if (Length(dense[d] - piece[k]) < Length(dense[best] - piece[k])) best = d;
            QVERIFY2(Length(dense[best] - piece[k]) < 1e-3, qPrintable(Text(piece[k])));
            if (k > 0)
                for (std::size_t d = at; d <= best; ++d)
                    worstChord =
                        std::max(worstChord, DistanceToSegment(dense[d], piece[k - 1], piece[k]));
            at = best;
        }
        QVERIFY2(worstChord <= 0.0005 * side, qPrintable(QString::number(worstChord)));
    }

    // The curves of a block are worked out once and placed, where each
    // placement once flattened them again: every piece as it was within the
    // flattening's tolerance, both ways, whatever the placement's scale,
    // turn, mirror or plane; the drawing's size, from the samples, as it was.
    void blockCurvesPlaced_data() {
        QTest::addColumn<QByteArray>("entities");
        QTest::addColumn<int>("view");
        const int top = int(convert::View::Top);
        QTest::newRow("moved") << QByteArray("0|INSERT|8|0|2|C|10|10|20|20|") << top;
        QTest::newRow("turned and scaled up")
            << QByteArray("0|INSERT|8|0|2|C|10|10|20|20|41|3.7|42|3.7|50|33|") << top;
        QTest::newRow("scaled down and mirrored")
            << QByteArray("0|INSERT|8|0|2|C|10|10|20|20|41|-0.001|42|0.001|") << top;
        QTest::newRow("stretched and turned")
            << QByteArray("0|INSERT|8|0|2|C|10|0|20|0|41|5|42|0.2|50|-20|") << top;
        QTest::newRow("extrusion (0, 0, -1)")
            << QByteArray("0|INSERT|8|0|2|C|10|3|20|4|30|5|210|0|220|0|230|-1|") << top;
        // The curves' heights in the block become the world's x.
        QTest::newRow("on its side")
            << QByteArray("0|INSERT|8|0|2|C|10|3|20|4|210|1|220|0|230|0|") << top;
        // Each scale its own flattening, and 1.05 and 1.1 one between them.
        QTest::newRow("at several scales in one drawing")
            << QByteArray("0|INSERT|8|0|2|C|41|1|42|1|0|INSERT|8|0|2|C|10|5|41|1.05|42|1.05|"
                          "0|INSERT|8|0|2|C|10|10|41|1.1|42|1.1|0|INSERT|8|0|2|C|10|20|41|100|"
                          "42|100|0|INSERT|8|0|2|C|10|30|41|1|42|1|")
            << top;
        QTest::newRow("a grid of turned copies in a mirrored block")
            << QByteArray("0|INSERT|8|0|2|G|10|1|20|2|41|-2|42|2|50|10|") << top;
        QTest::newRow("seen from the iso view")
            << QByteArray("0|INSERT|8|0|2|C|10|3|20|4|41|2|42|3|50|70|") << int(convert::View::Iso);
    }
    void blockCurvesPlaced() {
        QFETCH(QByteArray, entities);
        QFETCH(int, view);
        // Twice: a curve is kept once it is placed again.
        const QByteArray drawing =
            Drawing(entities + entities,
                    CurvesBlock + BlockText("G", "10|0|20|0",
                                            "0|INSERT|8|0|2|C|41|0.8|42|0.8|50|45|70|3|71|2|"
                                            "44|4|45|6|"));
        auto read = [&] {
            DrawingData data = Read(drawing);
            data.view = ViewTransform(static_cast<convert::View>(view));
            return data;
        };
        const FlatDrawing flat = FlattenDrawing(read(), Limits{}, true);

        EachPlacement sampled(0);
        WalkModelSpace(read(), sampled);
        const double side = sampled.extent.largerSide();
        QVERIFY(std::fabs(flat.tolerance - FlatteningShare * side) <= 1e-12 * side);

        const double tolerance = flat.tolerance;
        EachPlacement each(tolerance);
        WalkModelSpace(read(), each);
        QCOMPARE(flat.pieces.size(), each.pieces.size());
        for (std::size_t i = 0; i < flat.pieces.size(); ++i) {
            const auto got = flat.pieces[i], was = each.pieces[i];
            QVERIFY2(Near(got.front(), was.front(), side) && Near(got.back(), was.back(), side),
                     qPrintable(QStringLiteral("piece %1 ends elsewhere").arg(i)));
            const double away = std::max(Farthest(got, was), Farthest(was, got));
            QVERIFY2(away <= tolerance * (1 + 1e-9),
                     qPrintable(QStringLiteral("piece %1 strays %2, tolerance %3")
                                    .arg(i)
                                    .arg(away)
                                    .arg(tolerance)));
        }
    }

    // A spline of fit points only passes through each of them, in order.
    void fitPointSpline() {
        const FlatDrawing flat = FlattenDrawing(Read(
            Drawing("0|SPLINE|8|0|70|8|71|3|74|4|11|0|21|0|11|10|21|10|11|20|21|0|11|30|21|10|")));
        QCOMPARE(flat.pieces.size(), std::size_t{1});
        const auto piece = flat.pieces[0];
        const Vec2 fit[4] = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
        std::size_t at = 0;
        for (const Vec2 f : fit) {
            // Within the flattening tolerance of a chord, each further along than the last.
            std::size_t where = at;
            while (where + 1 < piece.size() &&
                   DistanceToSegment(f, piece[where], piece[where + 1]) > 0.0005 * 30)
                ++where;
            QVERIFY2(where + 1 < piece.size(), qPrintable(Text(f)));
            at = where;
        }
        QVERIFY(Near(piece.front(), fit[0], 30));
        QVERIFY(Near(piece.back(), fit[3], 30));
    }
};

QTEST_APPLESS_MAIN(TestConvertEntities)
#include "tst_convertentities.moc"
