// Each entity kind and each transform, read and flattened as the converter
// does it, against points this test works out by hand: the exact vertices,
// and for curves the circle or ellipse each flattened point must lie on, with
// every chord within 0.05 % of the drawing's larger side of it.

#include "BlockWalk.h"
#include "EntityGeometry.h"
#include "EntityViews.h"
#include "View.h"
#include "convert/ConvertTestSupport.h"

#include <QFile>
#include <QPointF>
#include <QTest>

#include <array>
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
    Vec2 p{}; // an arc leaves p out, a point leaves out c, u and v
    Vec2 c{}, u{}, v{};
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

// A fixture's bytes; empty when it cannot be read.
QByteArray File(const char* name) {
    QFile file(QStringLiteral(FIXTURES "/") + QString::fromUtf8(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
        // Without a start and end parameter (41, 42) an ellipse is whole.
        QTest::newRow("ELLIPSE without 41 and 42")
            << Drawing("0|ELLIPSE|8|0|10|2|20|1|11|4|21|0|40|0.5|")
            << Expected{Curve({2, 1}, {4, 0}, {0, 2}, 0, 2 * Pi)};
        // CAD programs ignore a radius's sign: the same arc as of radius 2.
        QTest::newRow("ARC of a negative radius")
            << Drawing("0|ARC|8|0|10|5|20|5|40|-2|50|0|51|90|")
            << Expected{Curve({5, 5}, {2, 0}, {0, 2}, 0, Pi / 2)};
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
        // Extrusion (1, 0, 0): the object x axis is the world's Y, its y axis
        // the world's Z, and the elevation lies along the world's X.
        QTest::newRow("LWPOLYLINE, elevation, extrusion (1, 0, 0)")
            << Drawing("0|LWPOLYLINE|8|0|90|2|70|0|38|3|210|1|220|0|230|0|10|0|20|0|10|2|20|1|")
            << Expected{{P(3, 0), P(3, 2)}};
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

        // Filled shapes, drawn as their outlines: a SOLID's corners run 10,
        // 11, 13, 12 round it.
        QTest::newRow("SOLID, its outline in the corners' own order")
            << Drawing("0|SOLID|8|0|10|0|20|0|11|4|21|0|12|0|22|3|13|4|23|3|")
            << Expected{{P(0, 0), P(4, 0), P(4, 3), P(0, 3), P(0, 0)}};
        QTest::newRow("SOLID of three corners (13 is 12), extrusion (0, 0, -1): mirrored")
            << Drawing("0|SOLID|8|0|10|1|20|0|11|4|21|0|12|1|22|3|13|1|23|3|210|0|220|0|230|-1|")
            << Expected{{P(-1, 0), P(-4, 0), P(-1, 3), P(-1, 0)}};
        QTest::newRow("TRACE, its fourth corner not given")
            << Drawing("0|TRACE|8|0|10|0|20|0|11|2|21|0|12|0|22|2|")
            << Expected{{P(0, 0), P(2, 0), P(0, 2), P(0, 0)}};

        // A DIMENSION draws its block, whose lines and arrowheads are where
        // they show already; only its code 12 point, in its own plane, moves them.
        const QByteArray dimensionBlock = BlockText(
            "*D1", "10|0|20|0",
            UnitLine + "0|SOLID|8|0|10|3|20|1|11|2|21|1.5|12|2|22|0.5|13|2|23|0.5|0|TEXT|8|0|1|5|");
        QTest::newRow("DIMENSION, its block's line and arrowhead as they stand")
            << Drawing("0|DIMENSION|8|0|2|*D1|10|9|20|9|11|7|21|7|13|1|23|0|14|3|24|1|70|1|",
                       dimensionBlock)
            << Expected{{P(1, 0), P(3, 1)}, {P(3, 1), P(2, 1.5), P(2, 0.5), P(3, 1)}};
        QTest::newRow("DIMENSION, moved to its code 12 point in its plane, not turned")
            << Drawing("0|DIMENSION|8|0|2|*D1|12|5|22|1|32|0|210|0|220|0|230|-1|", dimensionBlock)
            << Expected{{P(-4, 1), P(-2, 2)}, {P(-2, 2), P(-3, 2.5), P(-3, 1.5), P(-2, 2)}};
        QTest::newRow("ARC_DIMENSION and LARGE_RADIAL_DIMENSION, their blocks as a DIMENSION's")
            << Drawing("0|ARC_DIMENSION|8|0|2|*D1|12|5|22|1|13|1|23|0|14|3|24|1|15|2|25|0|"
                       "0|LARGE_RADIAL_DIMENSION|8|0|2|*D1|12|0|22|4|",
                       dimensionBlock)
            << Expected{{P(6, 1), P(8, 2)},
                        {P(8, 2), P(7, 2.5), P(7, 1.5), P(8, 2)},
                        {P(1, 4), P(3, 5)},
                        {P(3, 5), P(2, 5.5), P(2, 4.5), P(3, 5)}};
        // Layer 0 in its block takes the dimension's layer, as in any block.
        QTest::newRow("DIMENSION on a layer that is off")
            << Drawing("0|DIMENSION|8|OFF|2|*D2|",
                       BlockText("*D2", "10|0|20|0", UnitLine + "0|LINE|8|ON|10|0|20|5|11|1|21|5|"),
                       Layers)
            << Expected{{P(0, 5), P(1, 5)}};

        // Leaders: an arrowhead of $DIMASZ x $DIMSCALE at the first vertex,
        // pointing along the first segment, a sixth of its length to each side.
        const QByteArray header = Dxf("0|SECTION|2|HEADER|9|$DIMASZ|40|2|9|$DIMSCALE|40|1.5|"
                                      "0|ENDSEC|");
        QTest::newRow("LEADER, its arrowhead sized by the header")
            << header + Drawing("0|LEADER|8|0|71|1|72|0|76|3|10|0|20|0|30|0|10|3|20|4|30|0|"
                                "10|8|20|4|30|0|")
            << Expected{{P(0, 0), P(3, 4), P(8, 4)},
                        {P(0, 0), P(1.8 - 0.4, 2.4 + 0.3), P(1.8 + 0.4, 2.4 - 0.3), P(0, 0)}};
        // Metric units without a size: 2.5; a scale of 0 is taken as 1. A
        // repeated first vertex points nowhere: the next one sets the way.
        QTest::newRow("LEADER, the metric default size, a repeated first vertex")
            << Dxf("0|SECTION|2|HEADER|9|$MEASUREMENT|70|1|9|$DIMSCALE|40|0|0|ENDSEC|") +
                   Drawing("0|LEADER|8|0|10|0|20|0|10|0|20|0|10|0|20|10|")
            << Expected{{P(0, 0), P(0, 0), P(0, 10)},
                        {P(0, 0), P(-2.5 / 6, 2.5), P(2.5 / 6, 2.5), P(0, 0)}};
        QTest::newRow("LEADER without an arrowhead (71 = 0)")
            << header + Drawing("0|LEADER|8|0|71|0|10|0|20|0|10|3|20|4|")
            << Expected{{P(0, 0), P(3, 4)}};
        // The leader's own dimension style (code 3) sizes it before the
        // header, and an override of the style in its extended data before
        // both; a style's DIMLDRBLK draws a block of its record instead.
        const QByteArray styles =
            Dxf("0|SECTION|2|TABLES|0|TABLE|2|DIMSTYLE|0|DIMSTYLE|105|1A|2|Leaders|70|0|40|1.5|"
                "41|0.5|341|2B|0|ENDTAB|0|TABLE|2|BLOCK_RECORD|0|BLOCK_RECORD|5|2b|2|ARROW|"
                "0|ENDTAB|0|ENDSEC|");
        QTest::newRow("LEADER, its style's scale and an override's size, no block")
            << styles + Drawing("0|LEADER|8|0|3|LEADERS|10|0|20|0|10|3|20|4|1001|ACAD|1000|DSTYLE|"
                                "1002|{|1070|41|1040|2|1070|341|1005|0|1002|}|")
            << Expected{{P(0, 0), P(3, 4)},
                        {P(0, 0), P(1.8 - 0.4, 2.4 + 0.3), P(1.8 + 0.4, 2.4 - 0.3), P(0, 0)}};
        // The block points along +x at its origin: turned to point down the
        // leader at its tip, 0.5 x 1.5 to a unit.
        QTest::newRow("LEADER, its arrowhead a block")
            << styles + Drawing("0|LEADER|8|0|3|Leaders|10|0|20|0|10|0|20|10|",
                                BlockText("ARROW", "10|0|20|0",
                                          "0|LINE|8|0|10|-1|20|0.5|11|0|21|0|"
                                          "0|LINE|8|0|10|0|20|0|11|-1|21|-0.5|"))
            << Expected{{P(0.375, 0.75), P(0, 0)}, {P(0, 0), P(-0.375, 0.75)}, {P(0, 0), P(0, 10)}};
        // Two lines of one leader, each on to the leader's last point and
        // along its dogleg (2 along (1, 0)), each with an arrowhead of the
        // context's size (140); the context's own code 10 is its text's.
        const double a = 1 / std::sqrt(5.0); // (2a, a): the first line's way
        QTest::newRow("MULTILEADER, its leader lines and arrowheads")
            << Drawing("0|MULTILEADER|8|0|100|AcDbMLeader|300|CONTEXT_DATA{|40|1|10|20|20|9|30|0|"
                       "140|1|302|LEADER{|290|1|291|1|10|10|20|5|30|0|11|1|21|0|31|0|90|0|40|2|"
                       "304|LEADER_LINE{|10|0|20|0|30|0|91|0|305|}|"
                       "304|LEADER_LINE{|10|10|20|0|30|0|91|1|305|}|271|0|303|}|301|}|"
                       "170|1|291|1|42|4|")
            << Expected{{P(0, 0), P(10, 5), P(12, 5)},
                        {P(0, 0), P(2 * a - a / 6, a + 2 * a / 6), P(2 * a + a / 6, a - 2 * a / 6),
                         P(0, 0)},
                        {P(10, 0), P(10, 5), P(12, 5)},
                        {P(10, 0), P(10 - 1.0 / 6, 1), P(10 + 1.0 / 6, 1), P(10, 0)}};
        QTest::newRow("MULTILEADER, its leader lines invisible (170 = 0)")
            << Drawing("0|LINE|8|0|10|0|20|0|11|1|21|1|0|MULTILEADER|8|0|300|CONTEXT_DATA{|"
                       "302|LEADER{|10|10|20|5|304|LEADER_LINE{|10|0|20|0|305|}|303|}|301|}|170|0|")
            << Expected{{P(0, 0), P(1, 1)}};
        // Each element along its vertex's miter by the first of its
        // parameters; the second element's second one is a dash, not an offset.
        QTest::newRow("MLINE, its element lines, closed")
            << Drawing("0|MLINE|8|0|2|STANDARD|40|1|70|0|71|3|72|3|73|2|10|0|20|0|30|0|"
                       "11|0|21|0|31|0|12|1|22|0|32|0|13|0|23|1|33|0|74|1|41|0.5|75|0|74|1|41|-0.5|"
                       "75|0|"
                       "11|10|21|0|31|0|12|0|22|1|32|0|13|-0.6|23|0.8|33|0|74|1|41|1|75|0|"
                       "74|2|41|-1|41|3|75|0|"
                       "11|10|21|10|31|0|12|-1|22|0|32|0|13|-1|23|0|33|0|74|1|41|0.5|75|0|"
                       "74|1|41|-0.5|75|0|")
            << Expected{{P(0, 0.5), P(9.4, 0.8), P(9.5, 10), P(0, 0.5)},
                        {P(0, -0.5), P(10.6, -0.8), P(10.5, 10), P(0, -0.5)}};
        // A helix is a spline; its axis and turns after it are no control points.
        QTest::newRow("HELIX, its spline alone")
            << Drawing("0|HELIX|8|0|100|AcDbSpline|70|4|71|2|72|6|73|3|40|0|40|0|40|0|40|1|40|1|"
                       "40|1|41|1|41|" +
                       QByteArray::number(r2, 'g', 17) +
                       "|41|1|10|5|20|1|30|0|10|5|20|5|30|0|10|1|20|5|30|0|100|AcDbHelix|"
                       "90|29|91|63|10|50|20|50|30|0|11|5|21|1|31|0|12|0|22|0|32|1|40|0.5|41|3|"
                       "42|0|290|1|280|1|")
            << Expected{Curve({1, 1}, {4, 0}, {0, 4}, 0, Pi / 2)};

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
        // The block's z shows as the world's x: of a line that rises, each end its own.
        const QByteArray rising =
            BlockText("R", "10|0|20|0", "0|LINE|8|0|10|0|20|0|30|0|11|1|21|0|31|5|");
        QTest::newRow("a line rising in z, placed on its side")
            << Drawing("0|INSERT|8|0|2|R|210|1|220|0|230|0|", rising)
            << Expected{{P(0, 0), P(5, 1)}};
        QTest::newRow("a raised line, z scale -1, placed on its side")
            << Drawing("0|INSERT|8|0|2|Z|43|-1|210|1|220|0|230|0|",
                       BlockText("Z", "10|0|20|0", "0|LINE|8|0|10|0|20|0|30|5|11|1|21|0|31|5|"))
            << Expected{{P(-5, 0), P(-5, 1)}};
        // Grid counts of 0 are none: the block is placed once, the spacing unused.
        QTest::newRow("INSERT with 0 columns and 0 rows, and a spacing")
            << Drawing("0|INSERT|8|0|2|L|10|10|20|20|70|0|71|0|44|5|45|5|", line)
            << Expected{{P(10, 20), P(12, 21)}};
        // A column spacing of 0 stacks the columns, not the rows.
        QTest::newRow("MINSERT, 1 column x 3 rows, column spacing 0")
            << Drawing("0|INSERT|8|0|2|L|10|0|20|0|70|1|71|3|44|0|45|5|", line)
            << Expected{{P(0, 0), P(2, 1)}, {P(0, 5), P(2, 6)}, {P(0, 10), P(2, 11)}};
        QTest::newRow("two blocks of one name: the first holds")
            << Drawing("0|INSERT|8|0|2|L|10|10|20|20|",
                       line + BlockText("L", "10|0|20|0", "0|LINE|8|0|10|0|20|0|11|0|21|9|"))
            << Expected{{P(10, 20), P(12, 21)}};
        // The walk goes 200 blocks deep and no deeper.
        auto chain = [&](int depth) {
            QByteArray blocks;
            for (int k = 1; k <= depth; ++k)
                blocks += BlockText("C" + QByteArray::number(k), "10|0|20|0",
                                    k < depth ? "0|INSERT|8|0|2|C" + QByteArray::number(k + 1) + "|"
                                              : UnitLine);
            return Drawing("0|INSERT|8|0|2|C1|", blocks);
        };
        QTest::newRow("a chain of 200 nested blocks") << chain(200) << Expected{{P(1, 0), P(3, 1)}};
        QTest::newRow("a chain of 201 nested blocks, the last left out")
            << chain(201) << Expected{};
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
        QTest::newRow("a CIRCLE in paper space")
            << Drawing("0|CIRCLE|8|0|67|1|10|0|20|0|40|5|0|LINE|8|0|10|0|20|0|11|1|21|1|")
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
    // the entity where the limit falls, the lines of a block one by one, the
    // copies of a grid row by row; what the rest would have placed is counted.
    void placementLimit_data() {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("cut");
        QTest::addColumn<double>("lastY"); // of the last piece's first point
        QTest::newRow("two copies of three lines")
            << Drawing("0|INSERT|8|0|2|B|10|0|20|0|0|INSERT|8|0|2|B|10|0|20|10|",
                       BlockText("B", "10|0|20|0",
                                 "0|LINE|8|0|10|0|20|0|11|1|21|0|0|LINE|8|0|10|1|20|0|11|1|21|1|"
                                 "0|LINE|8|0|10|1|20|1|11|0|21|1|"))
            << 4 << 2 << 10.0;
        // Cut at the second row's second copy: two of the grid's six are left.
        QTest::newRow("a grid of 3 columns x 2 rows, cut within a row")
            << Drawing("0|INSERT|8|0|2|B|10|0|20|0|70|3|71|2|44|10|45|5|",
                       BlockText("B", "10|0|20|0", "0|LINE|8|0|10|0|20|0|11|1|21|0|"))
            << 4 << 2 << 5.0;
    }
    void placementLimit() {
        QFETCH(QByteArray, drawing);
        QFETCH(int, pieces);
        QFETCH(int, cut);
        QFETCH(double, lastY);
        const FlatDrawing flat = FlattenDrawing(Read(drawing), Limits{4});
        QCOMPARE(flat.pieces.size(), std::size_t(pieces));
        QCOMPARE(flat.report.placementsCut, std::int64_t{cut});
        QCOMPARE(flat.pieces[pieces - 1][0].y, lastY);
    }

    // The table of kinds gives each entity as many numbers as the reader
    // gave it: the entities of every list take up its numbers one after
    // another, none between them and none over, so no view reads into the
    // next entity's numbers. Drawings of every kind, each kind seen at least once.
    void numbersOfEveryKind() {
        const QByteArray vertex = "0|VERTEX|8|0|10|1|20|2|30|3|70|32|";
        const std::array<QByteArray, 10> drawings{
            File("kinds/kinds-curves.dxf"),
            File("kinds/kinds-polylines.dxf"),
            File("kinds/kinds-blocks.dxf"),
            File("wireframes/cube.dxf"),
            File("wireframes/polyface.dxf"),
            File("wireframes/polygon-mesh.dxf"),
            File("annotations/dimensioned-part.dxf"),
            File("text/lettering.dxf"),
            File("layouts/paper-space-sheet.dxf"),
            // Lines flat and not in turn, each run its own; a 3D polyline; a
            // kind left out between them.
            Drawing("0|LINE|8|0|10|0|20|0|11|1|21|1|0|LINE|8|0|10|0|20|0|30|1|11|1|21|1|31|1|"
                    "0|HATCH|8|0|0|LINE|8|0|10|2|20|0|11|3|21|1|0|POLYLINE|8|0|66|1|70|8|" +
                    vertex + vertex + "0|SEQEND|"),
        };
        std::array<bool, KindCount> seen{};
        for (std::size_t d = 0; d < drawings.size(); ++d) {
            QVERIFY2(!drawings[d].isEmpty(), qPrintable(QString::number(d)));
            DrawingData data;
            data.readText = true;
            MemorySource source(test::View(drawings[d]));
            ReadDrawingInput(
                source, "drawing",
                [&](std::uint64_t offset) {
                    MemorySource again(test::View(drawings[d]));
                    return LineAt(again, offset);
                },
                data);
            std::vector<const EntityList*> lists{&data.paperSpaceEntities};
            for (const EntityList& page : data.modelSpace)
                lists.push_back(&page);
            for (const Block& block : data.blocks)
                lists.push_back(&block.entities);
            for (const EntityList* list : lists) {
                std::size_t end = 0;
                const char* before = "list's start";
                for (const Entity& e : list->entities) {
                    const QString where = QStringLiteral("drawing %1: a %2 at number %3, the %4 "
                                                         "before it ending at %5")
                                              .arg(d)
                                              .arg(LayoutOf(e.kind).name)
                                              .arg(e.first)
                                              .arg(before)
                                              .arg(end);
                    QVERIFY2(e.first == end, qPrintable(where));
                    end = e.first + NumberCount(e, *list);
                    before = LayoutOf(e.kind).name;
                    seen[static_cast<std::size_t>(e.kind)] = true;
                }
                QCOMPARE(end, list->numbers.size());
            }
        }
        for (const KindLayout& kind : KindLayouts)
            QVERIFY2(seen[static_cast<std::size_t>(kind.kind)], kind.name);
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
    void bezierSpline_data() {
        QTest::addColumn<QByteArray>("drawing");
        const QByteArray control = "10|0|20|0|10|10|20|30|10|40|20|-20|10|50|20|10|";
        QTest::newRow("with its knots")
            << Drawing("0|SPLINE|8|0|71|3|40|0|40|0|40|0|40|0|40|2|40|2|40|2|40|2|" + control);
        // Without knots, or too few, the curve runs from the first control
        // point to the last: a Bezier curve of four.
        QTest::newRow("without knots") << Drawing("0|SPLINE|8|0|71|3|72|0|" + control);
    }
    void bezierSpline() {
        QFETCH(QByteArray, drawing);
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

    // A spline of fit points only passes through each of them, in order, as
    // a smooth curve (not the polyline of its points); where the file gives
    // end tangents, it leaves and arrives along them.
    void fitPointSpline_data() {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<QList<QPointF>>("fit");
        QTest::addColumn<QPointF>("start"); // tangent; (0, 0) for none
        QTest::addColumn<QPointF>("end");
        const QList<QPointF> fit{{0, 0}, {10, 10}, {20, 0}, {30, 10}};
        const QByteArray points = "11|0|21|0|11|10|21|10|11|20|21|0|11|30|21|10|";
        QTest::newRow("fit points only")
            << Drawing("0|SPLINE|8|0|70|8|71|3|74|4|" + points) << fit << QPointF() << QPointF();
        QTest::newRow("different start and end tangents")
            << Drawing("0|SPLINE|8|0|70|8|71|3|74|4|12|1|22|0|32|0|13|0|23|1|33|0|" + points) << fit
            << QPointF(1, 0) << QPointF(0, 1);
        // A point given twice is one point of the curve.
        QTest::newRow("a fit point repeated")
            << Drawing("0|SPLINE|8|0|70|8|71|3|74|5|11|0|21|0|11|10|21|10|11|10|21|10|11|20|21|0|"
                       "11|30|21|10|")
            << QList<QPointF>{{0, 0}, {10, 10}, {10, 10}, {20, 0}, {30, 10}} << QPointF()
            << QPointF();
    }
    void fitPointSpline() {
        QFETCH(QByteArray, drawing);
        QFETCH(QList<QPointF>, fit);
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        const FlatDrawing flat = FlattenDrawing(Read(drawing));
        QCOMPARE(flat.pieces.size(), std::size_t{1});
        const auto piece = flat.pieces[0];
        std::size_t at = 0;
        for (const QPointF q : fit) {
            // Within the flattening tolerance of a chord, each further along than the last.
            const Vec2 f{q.x(), q.y()};
            std::size_t where = at;
            while (where + 1 < piece.size() &&
                   DistanceToSegment(f, piece[where], piece[where + 1]) > 0.0005 * 30)
                ++where;
            QVERIFY2(where + 1 < piece.size(), qPrintable(Text(f)));
            at = where;
        }
        QVERIFY(Near(piece.front(), {fit.front().x(), fit.front().y()}, 30));
        QVERIFY(Near(piece.back(), {fit.back().x(), fit.back().y()}, 30));
        // The angle between two directions, in degrees.
        auto turn = [](Vec2 a, Vec2 b) {
            return std::fabs(std::atan2(Cross(a, b), Dot(a, b))) * 180 / Pi;
        };
        for (std::size_t k = 0; k + 2 < piece.size(); ++k) {
            const double angle = turn(piece[k + 1] - piece[k], piece[k + 2] - piece[k + 1]);
            QVERIFY2(angle < 20, qPrintable(QStringLiteral("a corner of %1 degrees at %2")
                                                .arg(angle)
                                                .arg(Text(piece[k + 1]))));
        }
        const std::size_t last = piece.size() - 1;
        if (!start.isNull())
            QVERIFY2(turn({start.x(), start.y()}, piece[1] - piece[0]) < 15,
                     qPrintable(Text(piece[1])));
        if (!end.isNull())
            QVERIFY2(turn({end.x(), end.y()}, piece[last] - piece[last - 1]) < 15,
                     qPrintable(Text(piece[last - 1])));
    }
};

QTEST_APPLESS_MAIN(TestConvertEntities)
#include "tst_convertentities.moc"
