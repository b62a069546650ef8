// The converter's geometry steps alone, on plain numbers and point lists:
// arc sweeps and bulges, the arbitrary-axis rule, how finely an arc is cut,
// joining, the grid, the budget and the order for the display's passes.

#include "Arcs.h"
#include "Arrange.h"
#include "Budget.h"
#include "Fit.h"
#include "Join.h"
#include "Strays.h"
#include "Transform.h"
#include "convert/ConvertTestSupport.h"

#include <QRectF>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

using namespace plimsek::convert;
using plimsek::test::DistanceToSegment;

namespace {

constexpr double Pi = std::numbers::pi;

Pieces Make(const std::vector<std::vector<Vec2>>& pieces) {
    Pieces p;
    for (const auto& piece : pieces) {
        p.points.insert(p.points.end(), piece.begin(), piece.end());
        p.close();
    }
    return p;
}

QString Text(const Pieces& p) {
    QStringList strokes;
    for (std::size_t i = 0; i < p.size(); ++i) {
        QStringList points;
        for (const Vec2 v : p[i])
            points << QStringLiteral("%1,%2").arg(v.x).arg(v.y);
        strokes << points.join(' ');
    }
    return strokes.join(" | ");
}

GridPolylines Grid(const std::vector<std::vector<GridPoint>>& strokes) {
    GridPolylines g;
    for (const auto& s : strokes) {
        g.points.insert(g.points.end(), s.begin(), s.end());
        g.close();
    }
    return g;
}

Vec2 V(GridPoint p) {
    return {double(p.x), double(p.y)};
}

// Douglas-Peucker as it is defined, every distance a std::hypot: the point
// farthest from the chord (the first of equals) is kept below its distance,
// capped by the split above it, and each side is split again.
void SplitAt(const std::vector<GridPoint>& s, std::size_t a, std::size_t b, double limit,
             std::vector<double>& out) {
    if (b - a < 2) return;
    std::size_t far = a + 1;
    double farthest = -1;
    for (std::size_t k = a + 1; k < b; ++k)
        if (const double d = DistanceToSegment(V(s[k]), V(s[a]), V(s[b])); d > farthest) {
            farthest = d;
            far = k;
        }
    out[far] = std::min(farthest, limit);
    SplitAt(s, a, far, out[far], out);
    SplitAt(s, far, b, out[far], out);
}

// The display's three passes over polylines 1 to 100 (long, medium, short,
// each in file order), as the polylines they draw.
std::vector<std::size_t> DrawnOrder(const GridPolylines& polylines) {
    std::vector<std::size_t> order;
    for (int pass = 2; pass >= 0; --pass)
        for (std::size_t i = 0; i < polylines.size() && i < 100; ++i) {
            const std::size_t n = polylines[i].size();
            const int group = n >= 50 ? 2 : n >= 10 ? 1 : 0;
            if (group == pass) order.push_back(i);
        }
    return order;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<std::vector<Vec2>>)
using SampledList = std::vector<Sampled>;
Q_DECLARE_METATYPE(SampledList)
Q_DECLARE_METATYPE(std::vector<std::vector<GridPoint>>)
Q_DECLARE_METATYPE(std::vector<std::size_t>)

class TestConvertGeometry : public QObject {
    Q_OBJECT

private slots:
    void sweep_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("sweep");
        QTest::newRow("a quarter") << 0.0 << 90.0 << 90.0;
        QTest::newRow("round past 360") << 350.0 << 10.0 << 20.0;
        QTest::newRow("backwards is the long way") << 90.0 << 0.0 << 270.0;
        QTest::newRow("equal: no arc") << 30.0 << 30.0 << 0.0;
        QTest::newRow("a turn apart: a circle") << 0.0 << 360.0 << 360.0;
        QTest::newRow("negative angles") << -90.0 << 90.0 << 180.0;
        QTest::newRow("two turns apart") << 45.0 << 765.0 << 360.0;
    }
    void sweep() {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, sweep);
        QCOMPARE(CounterClockwiseSweep(start, end, 360), sweep);
    }

    // Bulge b between two points: the arc's centre, radius and the point
    // halfway along it, worked out from the included angle 4 atan(b).
    void bulge_data() {
        QTest::addColumn<double>("bulge");
        QTest::addColumn<double>("cx");
        QTest::addColumn<double>("cy");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("mx");
        QTest::addColumn<double>("my");
        // From (0, 0) to (2, 0).
        QTest::newRow("half circle, counter-clockwise") << 1.0 << 1.0 << 0.0 << 1.0 << 1.0 << -1.0;
        QTest::newRow("half circle, clockwise") << -1.0 << 1.0 << 0.0 << 1.0 << 1.0 << 1.0;
        // A quarter turn: radius sqrt(2), centre 1 above the chord.
        QTest::newRow("quarter") << std::tan(Pi / 8) << 1.0 << 1.0 << std::sqrt(2.0) << 1.0
                                 << 1 - std::sqrt(2.0);
        // Three quarters: the centre below the chord.
        QTest::newRow("three quarters")
            << std::tan(3 * Pi / 8) << 1.0 << -1.0 << std::sqrt(2.0) << 1.0 << -1 - std::sqrt(2.0);
    }
    void bulge() {
        QFETCH(double, bulge);
        QFETCH(double, cx);
        QFETCH(double, cy);
        QFETCH(double, radius);
        QFETCH(double, mx);
        QFETCH(double, my);
        const auto arc = ArcOfBulge({0, 0}, {2, 0}, bulge);
        QVERIFY(arc);
        QVERIFY(std::fabs(arc->center.x - cx) < 1e-12 && std::fabs(arc->center.y - cy) < 1e-12);
        QVERIFY(std::fabs(arc->radius - radius) < 1e-12);
        const double t = arc->start + arc->sweep / 2;
        QVERIFY(std::fabs(cx + radius * std::cos(t) - mx) < 1e-12);
        QVERIFY(std::fabs(cy + radius * std::sin(t) - my) < 1e-12);
        QVERIFY(!ArcOfBulge({0, 0}, {2, 0}, 0));
        QVERIFY(!ArcOfBulge({1, 1}, {1, 1}, 1));
    }

    void arbitraryAxis_data() {
        QTest::addColumn<double>("nx");
        QTest::addColumn<double>("ny");
        QTest::addColumn<double>("nz");
        QTest::addColumn<QList<double>>("axes"); // x axis, then y axis
        QTest::newRow("up") << 0.0 << 0.0 << 1.0 << QList<double>{1, 0, 0, 0, 1, 0};
        QTest::newRow("down: x mirrored") << 0.0 << 0.0 << -1.0 << QList<double>{-1, 0, 0, 0, 1, 0};
        QTest::newRow("along X") << 1.0 << 0.0 << 0.0 << QList<double>{0, 1, 0, 0, 0, 1};
        QTest::newRow("along Y") << 0.0 << 1.0 << 0.0 << QList<double>{-1, 0, 0, 0, 0, 1};
        QTest::newRow("not of unit length")
            << 0.0 << 0.0 << -5.0 << QList<double>{-1, 0, 0, 0, 1, 0};
        // Within 1/64 of Z the x axis comes from world Y crossed with the normal.
        QTest::newRow("near Z")
            << 0.01 << 0.0 << 1.0
            << QList<double>{1 / std::hypot(1.0, 0.01), 0, -0.01 / std::hypot(1.0, 0.01), 0, 1, 0};
        // 0.02 is past 1/64: the x axis comes from world Z, as for any other normal.
        QTest::newRow("just past the reach of Z")
            << 0.02 << 0.0 << 1.0
            << QList<double>{0, 1, 0, -1 / std::hypot(1.0, 0.02), 0, 0.02 / std::hypot(1.0, 0.02)};
    }
    void arbitraryAxis() {
        QFETCH(double, nx);
        QFETCH(double, ny);
        QFETCH(double, nz);
        QFETCH(QList<double>, axes);
        const Transform t = ObjectCoordinates({nx, ny, nz});
        const double got[6] = {t.ux.x, t.ux.y, t.ux.z, t.uy.x, t.uy.y, t.uy.z};
        for (int k = 0; k < 6; ++k)
            QVERIFY2(std::fabs(got[k] - axes[k]) < 1e-12, qPrintable(QString::number(k)));
    }

    // However the arc is stretched, no chord strays past the tolerance, and
    // it takes no more than twice the chords a circle of its largest radius needs.
    void arcChords_data() {
        QTest::addColumn<double>("ux");
        QTest::addColumn<double>("uy");
        QTest::addColumn<double>("vx");
        QTest::addColumn<double>("vy");
        QTest::addColumn<double>("sweep");
        QTest::newRow("circle") << 10.0 << 0.0 << 0.0 << 10.0 << 2 * Pi;
        QTest::newRow("flat ellipse") << 100.0 << 0.0 << 0.0 << 1.0 << 2 * Pi;
        QTest::newRow("sheared, clockwise") << 5.0 << 3.0 << -2.0 << 7.0 << -1.5;
        QTest::newRow("tiny arc") << 0.001 << 0.0 << 0.0 << 0.001 << 1.0;
        // Far under the tolerance, yet a closed figure of four chords.
        QTest::newRow("tiny circle") << 0.001 << 0.0 << 0.0 << 0.001 << 2 * Pi;
    }
    void arcChords() {
        QFETCH(double, ux);
        QFETCH(double, uy);
        QFETCH(double, vx);
        QFETCH(double, vy);
        QFETCH(double, sweep);
        const EllipticArc arc{{1, 2}, {ux, uy}, {vx, vy}, 0.3, sweep};
        const double tolerance = 0.01;
        std::vector<Vec2> points{arc.at(arc.start)};
        AppendArc(arc, tolerance, points);
        const auto n = static_cast<int>(points.size()) - 1;
        QVERIFY(Length(points.back() - arc.at(arc.start + sweep)) < 1e-12);
        for (int k = 0; k < n; ++k)
            for (int s = 1; s < 16; ++s) {
                const Vec2 p = arc.at(arc.start + sweep * (k + s / 16.0) / n);
                QVERIFY2(DistanceToSegment(p, points[k], points[k + 1]) <= tolerance,
                         qPrintable(QString::number(k)));
            }
        const double r = std::max(std::hypot(ux, uy), std::hypot(vx, vy)) * 1.2;
        const double circle =
            r > tolerance ? std::ceil(std::fabs(sweep) / (2 * std::acos(1 - tolerance / r))) : 1;
        QVERIFY2(n <= std::max(2 * circle, 4.0), qPrintable(QString::number(n)));
        // No chord turns more than a quarter, however small the arc.
        QVERIFY2(n >= std::ceil(std::fabs(sweep) / (Pi / 2) - 1e-9),
                 qPrintable(QString::number(n)));
    }

    void join_data() {
        QTest::addColumn<std::vector<std::vector<Vec2>>>("pieces");
        QTest::addColumn<QString>("strokes");
        using P = std::vector<std::vector<Vec2>>;
        QTest::newRow("end to start") << P{{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}} << "0,0 1,0 1,1";
        QTest::newRow("end to end: the second turned round")
            << P{{{0, 0}, {1, 0}}, {{1, 1}, {1, 0}}} << "0,0 1,0 1,1";
        QTest::newRow("start to start: grown backwards")
            << P{{{1, 0}, {2, 0}}, {{1, 0}, {0, 0}}} << "0,0 1,0 2,0";
        QTest::newRow("within the tolerance, the first point kept")
            << P{{{0, 0}, {1, 0}}, {{1.005, 0}, {2, 0}}} << "0,0 1,0 2,0";
        // Ends exactly the tolerance apart meet: 0.015625 is a float as it
        // stands, and 0.015625 - 0.01 is 0.01 from it to the last bit. A gap
        // just past it aslant, each of its sides within it, does not.
        QTest::newRow("a gap of exactly the tolerance")
            << P{{{0, 0}, {0.015625 - 0.01, 0}}, {{0.015625, 0}, {1, 0}}} << "0,0 0.005625,0 1,0";
        QTest::newRow("a diagonal gap just past the tolerance")
            << P{{{0, 0}, {1, 0}}, {{1.0071, 0.0071}, {2, 0.0071}}}
            << "0,0 1,0 | 1.0071,0.0071 2,0.0071";
        QTest::newRow("past the tolerance")
            << P{{{0, 0}, {1, 0}}, {{1.02, 0}, {2, 0}}} << "0,0 1,0 | 1.02,0 2,0";
        QTest::newRow("a square of four lines, any way round")
            << P{{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{1, 0}, {1, 1}}, {{0, 0}, {0, 1}}}
            << "0,0 1,0 1,1 0,1 0,0";
        QTest::newRow("at a fork, straight on")
            << P{{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 0}, {2, 0.1}}}
            << "0,0 1,0 2,0.1 | 1,0 1,1";
        // From the first piece's start, backwards: the way on is the one
        // that carries on from its own heading.
        QTest::newRow("at a fork, grown backwards")
            << P{{{1, 0}, {2, 0}}, {{1, 0}, {1, 1}}, {{1, 0}, {0, 0.1}}}
            << "0,0.1 1,0 2,0 | 1,0 1,1";
        QTest::newRow("a single point is left out") << P{{{5, 5}}, {{0, 0}, {1, 0}}} << "0,0 1,0";
        // The ends' cells are twice the tolerance wide, from the lowest end on.
        QTest::newRow("ends either side of a cell's edge")
            << P{{{0, 0}, {0.0199, 0}}, {{0.0201, 0}, {1, 0}}} << "0,0 0.0199,0 1,0";
        QTest::newRow("ends within reach of the lowest, before the first cell")
            << P{{{0.004, 0.5}, {0.004, 0.003}}, {{0, 0}, {0, -0.5}}}
            << "0.004,0.5 0.004,0.003 0,-0.5";
        QTest::newRow("a part far away stays apart, and the near ends meet")
            << P{{{0, 0}, {1, 0}},
                 {{-5000, -7000}, {-4999, -7000}},
                 {{1, 0}, {1, 1}},
                 {{-4999, -7000}, {-4999, -6999}}}
            << "0,0 1,0 1,1 | -5000,-7000 -4999,-7000 -4999,-6999";
        QTest::newRow("a stroke too short for the grid")
            << P{{{0, 0}, {1, 0}}, {{5, 5}, {5, 5.0000001}}} << "0,0 1,0 | 5,5 5,5";
    }
    void join() {
        QFETCH(std::vector<std::vector<Vec2>>, pieces);
        QFETCH(QString, strokes);
        const Pieces made = Make(pieces);
        const Pieces joined = JoinPieces(made, 0.01);
        QCOMPARE(Text(joined), strokes);
        // Joined straight onto the grid, the very points of the two steps.
        const Fit fit = FitInto(ExtentOf(made.points));
        std::int64_t count = 0, empty = 0, emptyAfter = 0;
        const GridPolylines direct = JoinToGrid(made, 0.01, fit, count, empty);
        const GridPolylines after = ToGrid(joined, fit, emptyAfter);
        QCOMPARE(direct.points, after.points);
        QCOMPARE(direct.ends, after.ends);
        QCOMPARE(count, static_cast<std::int64_t>(joined.size()));
        QCOMPARE(empty, emptyAfter);
    }

    // The join's tolerance: the drawing's, unless the pieces are so small that
    // half the median size of those of some size is less.
    void joinTolerance_data() {
        QTest::addColumn<std::vector<std::vector<Vec2>>>("pieces");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<double>("expected");
        using P = std::vector<std::vector<Vec2>>;
        QTest::newRow("pieces far larger") << P{{{0, 0}, {1, 0}}, {{0, 1}, {0, 3}}} << 0.01 << 0.01;
        QTest::newRow("small pieces and a stray far away") << P{{{0, 0}, {0.1, 0}},
                                                                {{0, 0}, {0, 0.1}},
                                                                {{1, 1}, {1.1, 1.05}},
                                                                {{1e5, 1e5}, {1e5 + 1, 1e5}}}
                                                           << 10.0 << 0.05;
        QTest::newRow("pieces of no size do not count")
            << P{{{1, 1}, {1, 1}}, {{2, 2}, {2, 2}}, {{3, 3}, {3, 3}}, {{0, 0}, {2, 0}}} << 10.0
            << 1.0;
        QTest::newRow("no pieces") << P{} << 0.5 << 0.5;
    }
    void joinTolerance() {
        QFETCH(std::vector<std::vector<Vec2>>, pieces);
        QFETCH(double, tolerance);
        QFETCH(double, expected);
        QCOMPARE(JoinTolerance(Make(pieces), tolerance), expected);
    }

    // On the grid, no vertex is (0, 0), nor rounds to it; equal points merge;
    // halves of a step round away from 0, either side of it.
    void grid_data() {
        QTest::addColumn<std::vector<std::vector<Vec2>>>("pieces");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("empty");
        using P = std::vector<std::vector<Vec2>>;
        QTest::newRow("the centre and points beside it, a stroke of one point")
            << P{{{-10, -10}, {0, 0}, {1e-7, -1e-7}, {10, 10}},
                 {{3, 3}, {3, 3}},
                 {{-4e-6, 0}, {5, 0}}}
            << 9.5 << "-950000,-950000 1,0 950000,950000 | 1,0 475000,0" << 1;
        // Fitted at a scale of 1: 0.00125 is 12.5 steps, 0.00025 2.5 steps.
        QTest::newRow("halves of a step")
            << P{{{-95, -95},
                  {0.00125, -0.00125},
                  {0.00025, -0.00025},
                  {-0.00125, 0.00025},
                  {95, 95}}}
            << 1.0 << "-950000,-950000 13,-13 3,-3 -13,3 950000,950000" << 0;
    }
    void grid() {
        QFETCH(std::vector<std::vector<Vec2>>, pieces);
        QFETCH(double, scale);
        QFETCH(QString, grid);
        QFETCH(int, empty);
        const Pieces strokes = Make(pieces);
        std::int64_t emptied = 0;
        const Fit fit = FitInto(ExtentOf(strokes.points));
        QCOMPARE(fit.scale, scale);
        const GridPolylines got = ToGrid(strokes, fit, emptied);
        QCOMPARE(emptied, std::int64_t{empty});
        QStringList text;
        for (std::size_t i = 0; i < got.size(); ++i) {
            QStringList points;
            for (const GridPoint p : got[i])
                points << QStringLiteral("%1,%2").arg(p.x).arg(p.y);
            text << points.join(' ');
        }
        QCOMPARE(text.join(" | "), grid);
    }

    // Small pieces far from the rest are strays, and nothing else is: not
    // what draws nothing, not what is near, not a second view of some size,
    // and never more than 1 % of the drawn length in all.
    void strays_data() {
        QTest::addColumn<SampledList>("sampled");
        QTest::addColumn<int>("strays");
        QTest::addColumn<QRectF>("rest");
        // A 100 x 60 rectangle with a circle inside: 571 units of length.
        const SampledList plate{{0, 0, 100, 60, 320}, {30, 10, 70, 50, 251}};
        const QRectF plateBox(0, 0, 100, 60);
        auto with = [&](SampledList more) {
            more.insert(more.begin(), plate.begin(), plate.end());
            return more;
        };
        QTest::newRow("a point far off draws nothing, and is none")
            << with({{1e7, 1e7, 1e7, 1e7, 0}}) << 0 << plateBox;
        QTest::newRow("a short line far off")
            << with({{5000, 5000, 5001, 5000, 1}}) << 1 << plateBox;
        QTest::newRow("one far below, one far left, one far off both ways")
            << with({{50, -900, 51, -900, 1}, {-5000, 0, -4999, 0, 1}, {1e6, -1e6, 1e6, -1e6, 1}})
            << 3 << plateBox;
        QTest::newRow("a small group far off, all of it")
            << with({{5000, 5000, 5001, 5000, 1}, {5001, 5000, 5001, 5001, 1}}) << 2 << plateBox;
        QTest::newRow("a short line nearer than the drawing is large")
            << with({{150, 0, 151, 0, 1}}) << 0 << QRectF(0, 0, 151, 60);
        QTest::newRow("a second view far off")
            << with({{5000, 0, 5100, 60, 320}}) << 0 << QRectF(0, 0, 5100, 60);
        QTest::newRow("5 % of the length far off")
            << with({{5000, 0, 5030, 0, 30}}) << 0 << QRectF(0, 0, 5030, 60);
        QTest::newRow("one far off on either side")
            << with({{-5000, 0, -4998, 0, 2}, {5000, 0, 5002, 0, 2}}) << 2 << plateBox;
        // Each of the two is under 1 %, both together are not: neither is
        // farther from the rest with the other than the rest is large.
        QTest::newRow("no more than 1 % in all")
            << with({{-5000, 0, -4996, 0, 4}, {5000, 0, 5003, 0, 3}}) << 0
            << QRectF(-5000, 0, 10003, 60);
        QTest::newRow("two equal small pieces far apart")
            << SampledList{{0, 0, 1, 0, 1}, {1000, 0, 1001, 0, 1}} << 0 << QRectF(0, 0, 1001, 0);
        SampledList row;
        for (int k = 0; k < 50; ++k)
            row.push_back({k * 10.0f, 0, k * 10.0f + 1, 1, 3});
        QTest::newRow("a row of small parts") << row << 0 << QRectF(0, 0, 491, 1);
    }
    void strays() {
        QFETCH(SampledList, sampled);
        QFETCH(int, strays);
        QFETCH(QRectF, rest);
        std::vector<bool> stray;
        const Strays found = FindStrays(sampled, stray);
        QCOMPARE(found.count, std::int64_t{strays});
        QCOMPARE(std::count(stray.begin(), stray.end(), true), std::ptrdiff_t{strays});
        QCOMPARE(
            QRectF(found.rest.min.x, found.rest.min.y, found.rest.width(), found.rest.height()),
            rest);
    }

    // Over the budget, the simplified strokes fit it, keep their ends, and
    // every point left out lies within the tolerance of what is kept.
    void simplifies() {
        std::vector<GridPoint> wave;
        for (int k = 0; k < 20000; ++k)
            wave.push_back({k * 50, static_cast<std::int32_t>(300000 * std::sin(k * 0.003))});
        const GridPolylines strokes = Grid({wave, {{0, 5}, {900, 5}, {0, 5}}});
        const Budgeted b = FitBudget(strokes, 5000);
        QCOMPARE(b.dropped, std::int64_t{0});
        QVERIFY(b.tolerance > 0);
        QCOMPARE(b.strokes.size(), std::size_t{2});
        QVERIFY(b.strokes.points.size() + 2 <= 5000);
        QVERIFY(b.strokes.points.size() + 2 > 4900); // it used the room it had
        const auto kept = b.strokes[0];
        QCOMPARE(kept.front(), wave.front());
        QCOMPARE(kept.back(), wave.back());
        std::size_t segment = 0;
        for (const GridPoint p : wave) {
            while (!(V(p).x <= V(kept[segment + 1]).x))
                ++segment;
            QVERIFY(DistanceToSegment(V(p), V(kept[segment]), V(kept[segment + 1])) <= b.tolerance);
        }
        // A closed figure keeps a point beside its start, however small.
        QCOMPARE(b.strokes[1].size(), std::size_t{3});

        // Points in line with their neighbours go first, at a tolerance far
        // under a step (0 but for the rounding of the distances).
        std::vector<GridPoint> straight;
        for (int k = 0; k <= 6000; ++k)
            straight.push_back({k < 3000 ? k * 100 : 300000, k < 3000 ? 0 : (k - 3000) * 100});
        const Budgeted thinned = FitBudget(Grid({straight}), 5000);
        QVERIFY(thinned.simplified);
        QVERIFY2(thinned.tolerance < 1e-6, qPrintable(QString::number(thinned.tolerance)));
        const auto corners = thinned.strokes[0];
        QVERIFY(std::find(corners.begin(), corners.end(), GridPoint{300000, 0}) != corners.end());
        QCOMPARE(corners.back(), (GridPoint{300000, 300000}));
    }

    // The tolerance below which each point stays is the one Douglas-Peucker
    // gives it, to the last bit: on curves, on straight runs whose points lie
    // exactly on their chords, on repeated points, on closed figures.
    void importance() {
        std::uint64_t random = 7;
        auto next = [&random](int n) {
            random = random * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<std::int32_t>((random >> 33) % n);
        };
        const double inf = std::numeric_limits<double>::infinity();
        std::vector<double> got;
        for (int round = 0; round < 300; ++round) {
            std::vector<GridPoint> s;
            const int n = 2 + next(200);
            for (int k = 0; k < n; ++k) {
                switch (round % 3) {
                case 0: // a wobbly curve
                    s.push_back(
                        {k * 300, static_cast<std::int32_t>(40000 * std::sin(k * 0.1)) + next(50)});
                    break;
                case 1: // straight runs and points that repeat
                    s.push_back({next(4) == 0 && k > 0 ? s.back() : GridPoint{k * 100, 7}});
                    break;
                default:
                    s.push_back({next(1000), next(1000)});
                }
            }
            if (round % 4 == 0 && n >= 3) s.back() = s.front();
            std::vector<double> want(s.size(), 0.0);
            want.front() = want.back() = inf;
            std::size_t far = s.size() - 1;
            if (s.size() >= 3 && s.front() == s.back()) {
                double farthest = -1;
                for (std::size_t k = 1; k + 1 < s.size(); ++k)
                    if (const double d = Length(V(s[k]) - V(s[0])); d > farthest) {
                        farthest = d;
                        far = k;
                    }
                want[far] = inf;
            }
            SplitAt(s, 0, far, inf, want);
            SplitAt(s, far, s.size() - 1, inf, want);
            Importance(s, got);
            QVERIFY2(got == want, qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    // Within the budget nothing changes; past what simplifying can do, the
    // smallest strokes go, and only as many as needed.
    void drops() {
        const GridPolylines within = Grid({{{0, 0}, {5, 5}, {9, 0}}, {{1, 1}, {2, 2}}});
        const Budgeted same = FitBudget(within, 7);
        QCOMPARE(same.strokes.points, within.points);
        QCOMPARE(same.tolerance, 0.0);
        QVERIFY(!same.simplified);

        std::vector<std::vector<GridPoint>> lines;
        for (int k = 0; k < 10; ++k)
            lines.push_back({{0, k * 1000}, {(k + 1) * 100, k * 1000}});
        const Budgeted b = FitBudget(Grid(lines), 20); // room for 6 lines of 3 entries
        QCOMPARE(b.dropped, std::int64_t{4});
        QCOMPARE(b.strokes.size(), std::size_t{6});
        QCOMPARE(b.strokes[0][1].x, 500); // the 4 shortest are gone, the order stays

        // Small closed figures cost their separator and the three points that
        // always stay (both ends and the one across), whether weighed or not.
        std::vector<std::vector<GridPoint>> squares;
        for (int k = 1; k <= 100; ++k)
            squares.push_back({{0, k * 1000}, {k, k * 1000}, {k, k * 1000 + k}, {0, k * 1000}});
        const Budgeted few = FitBudget(Grid(squares), 30 * 4);
        QCOMPARE(few.dropped, std::int64_t{70});
        QCOMPARE(few.strokes.size(), std::size_t{30});
        QCOMPARE(few.strokes[0][1].x, 71);
        for (std::size_t i = 0; i < few.strokes.size(); ++i)
            QCOMPARE(few.strokes[i].size(), std::size_t{3});

        // A scribble too dense for the largest tolerance allowed is still drawn,
        // simplified further, rather than dropped with all the rest.
        std::vector<GridPoint> scribble;
        std::uint64_t random = 1;
        auto next = [&random] {
            random = random * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<std::int32_t>((random >> 33) % 1900000) - 950000;
        };
        for (int k = 0; k < 20000; ++k)
            scribble.push_back({next(), next()});
        const Budgeted dense = FitBudget(Grid({{{0, 1}, {5, 1}}, scribble}), 5000);
        QCOMPARE(dense.strokes.size(), std::size_t{1});
        QCOMPARE(dense.strokes[0].front(), scribble.front());
        QVERIFY(dense.strokes.points.size() + 1 <= 5000);
        QVERIFY(dense.tolerance > MostSimplification * 1900000);
    }

    // Up to 100 strokes: largest first, one polyline each; the outline is
    // drawn before smaller strokes with more points, given points along its
    // edges up to the group of the largest after it (10 and 50 points), when
    // the table has room for all of them; no point added is (0, 0).
    void arrangeFew_data() {
        using Strokes = std::vector<std::vector<GridPoint>>;
        using Indexes = std::vector<std::size_t>;
        QTest::addColumn<Strokes>("strokes");
        QTest::addColumn<qint64>("entries");
        QTest::addColumn<Indexes>("order"); // of the strokes given, as arranged
        QTest::addColumn<Indexes>("sizes"); // of the strokes arranged
        QTest::addColumn<Indexes>("drawn"); // the arranged, in the display's order
        auto ring = [](int points) {
            std::vector<GridPoint> circle;
            for (int k = 0; k < points; ++k)
                circle.push_back({static_cast<std::int32_t>(10000 * std::cos(k * 0.105)) + 1,
                                  static_cast<std::int32_t>(10000 * std::sin(k * 0.105))});
            return circle;
        };
        const std::vector<GridPoint> frame{{-900000, -900000},
                                           {900000, -900000},
                                           {900000, 900000},
                                           {-900000, 900000},
                                           {-900000, -900000}};
        const std::vector<GridPoint> tick{{5000, 5000}, {6000, 5000}};
        QTest::newRow("the outline before a circle")
            << Strokes{tick, ring(61), frame} << qint64{5000} << Indexes{2, 1, 0}
            << Indexes{50, 61, 2} << Indexes{0, 1, 2};
        QTest::newRow("before 50 points")
            << Strokes{tick, ring(50), frame} << qint64{5000} << Indexes{2, 1, 0}
            << Indexes{50, 50, 2} << Indexes{0, 1, 2};
        QTest::newRow("before 49 points")
            << Strokes{tick, ring(49), frame} << qint64{5000} << Indexes{2, 1, 0}
            << Indexes{10, 49, 2} << Indexes{0, 1, 2};
        QTest::newRow("before 10 points")
            << Strokes{tick, ring(10), frame} << qint64{5000} << Indexes{2, 1, 0}
            << Indexes{10, 10, 2} << Indexes{0, 1, 2};
        QTest::newRow("before 9 points: none added")
            << Strokes{tick, ring(9), frame} << qint64{5000} << Indexes{2, 1, 0} << Indexes{5, 9, 2}
            << Indexes{0, 1, 2};
        // 68 points and 3 ends: room for the 45 the frame lacks, and no more.
        QTest::newRow("room for exactly the points added")
            << Strokes{tick, ring(61), frame} << qint64{68 + 3 + 45} << Indexes{2, 1, 0}
            << Indexes{50, 61, 2} << Indexes{0, 1, 2};
        QTest::newRow("room for one point less: none added")
            << Strokes{tick, ring(61), frame} << qint64{68 + 3 + 44} << Indexes{2, 1, 0}
            << Indexes{5, 61, 2} << Indexes{1, 0, 2};
        QTest::newRow("a diagonal through (0, 0)")
            << Strokes{{{-900000, -900000}, {900000, 900000}}, ring(61)} << qint64{5000}
            << Indexes{0, 1} << Indexes{50, 61} << Indexes{0, 1};
    }
    void arrangeFew() {
        using Strokes = std::vector<std::vector<GridPoint>>;
        using Indexes = std::vector<std::size_t>;
        QFETCH(Strokes, strokes);
        QFETCH(qint64, entries);
        QFETCH(Indexes, order);
        QFETCH(Indexes, sizes);
        QFETCH(Indexes, drawn);
        std::int64_t breaks = 0;
        const GridPolylines out = ArrangeForDisplay(Grid(strokes), entries, breaks);
        QCOMPARE(breaks, std::int64_t{0});
        QCOMPARE(out.size(), order.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::vector<GridPoint>& given = strokes[order[i]];
            QCOMPARE(out[i].size(), sizes[i]);
            QCOMPARE(out[i].front(), given.front());
            QCOMPARE(out[i].back(), given.back());
            // Every point on the stroke given, within a step.
            for (const GridPoint p : out[i]) {
                QVERIFY(!(p == GridPoint{0, 0}));
                double nearest = Length(V(p) - V(given.front()));
                for (std::size_t k = 0; k + 1 < given.size(); ++k)
                    nearest =
                        std::min(nearest, DistanceToSegment(V(p), V(given[k]), V(given[k + 1])));
                QVERIFY2(nearest <= 1, qPrintable(QStringLiteral("%1,%2").arg(p.x).arg(p.y)));
            }
        }
        QCOMPARE(DrawnOrder(out), drawn);
    }

    // Centre and hidden lines come after every other stroke, however large,
    // and are never given points to be drawn early; of the outline, only
    // strokes near the largest's size are.
    void arrangeSecondary() {
        std::vector<GridPoint> centreCircle;
        for (int k = 0; k <= 60; ++k)
            centreCircle.push_back({static_cast<std::int32_t>(950000 * std::cos(k * 0.105)) + 1,
                                    static_cast<std::int32_t>(950000 * std::sin(k * 0.105))});
        const std::vector<GridPoint> axis{{-950000, 1}, {950000, 1}};
        const std::vector<GridPoint> plate{{-600000, -400000},
                                           {600000, -400000},
                                           {600000, 400000},
                                           {-600000, 400000},
                                           {-600000, -400000}};
        // Past a quarter of the drawing, but under half the plate.
        const std::vector<GridPoint> rib{{-250000, -300000}, {250000, -300000}};
        std::vector<GridPoint> hole;
        for (int k = 0; k <= 40; ++k)
            hole.push_back({static_cast<std::int32_t>(50000 * std::cos(k * 0.157)) + 1,
                            static_cast<std::int32_t>(50000 * std::sin(k * 0.157))});
        std::int64_t breaks = 0;
        const GridPolylines out =
            ArrangeForDisplay(Grid({axis, centreCircle, hole, rib, plate}), 5000, breaks,
                              {true, true, false, false, false});
        QCOMPARE(out.size(), std::size_t{5});
        QCOMPARE(out[0].front(), plate.front());
        QVERIFY(out[0].size() >= 50); // before the centre circle, in the same group
        QCOMPARE(out[1].size(), rib.size());
        QCOMPARE(out[2].size(), hole.size());
        QCOMPARE(out[3].size(), centreCircle.size());
        QCOMPARE(out[4].size(), axis.size());
        QCOMPARE(DrawnOrder(out).front(), std::size_t{0});
    }

    // More: packed into polylines, each stroke after a (0, 0) break, so that
    // the display draws them all, largest first.
    void arrangeMany() {
        std::vector<std::vector<GridPoint>> strokes;
        for (int k = 0; k < 400; ++k)
            strokes.push_back({{k * 10 + 1, 0}, {k * 10 + 1, 500 + k * 7}, {k * 10 + 5, 0}});
        std::int64_t breaks = 0;
        const GridPolylines out = ArrangeForDisplay(Grid(strokes), 5000, breaks);
        QVERIFY(out.size() <= 100);
        QCOMPARE(out.points.size() + out.size(), std::size_t{400 * 4});
        QCOMPARE(breaks, std::int64_t{400} - static_cast<std::int64_t>(out.size()));
        // Replayed in the display's order, the strokes come tallest first.
        std::int32_t last = 1 << 30;
        std::size_t seen = 0;
        for (const std::size_t i : DrawnOrder(out)) {
            const auto p = out[i];
            for (std::size_t k = 0; k < p.size(); k += 4) {
                QVERIFY(p[k + 1].y <= last);
                last = p[k + 1].y;
                ++seen;
                if (k + 3 < p.size()) QCOMPARE(p[k + 3], (GridPoint{0, 0}));
            }
        }
        QCOMPARE(seen, std::size_t{400});
    }
};

QTEST_APPLESS_MAIN(TestConvertGeometry)
#include "tst_convertgeometry.moc"
