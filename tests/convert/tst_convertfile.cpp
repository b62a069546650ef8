// Whole conversions, file to file: what the display's own loader reads back
// of each (within its tables, the points where the conversion put them), the
// errors and what they leave behind, and which drawings the display already
// shows as they stand.

#include "Convert.h"
#include "DrawOrder.h"
#include "DrawingData.h"
#include "IoError.h"
#include "LoadDrawing.h"
#include "LoadSummary.h"
#include "Tables.h"
#include "convert/ConvertTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace plimsek;
using namespace plimsek::convert;
using namespace plimsek::test;

namespace {

// Builds one LINE entity as fields joined by "|", each of which becomes a line of its own in the
// finished DXF text. The 17 significant digits bring a double back exactly, so 1e6 + 0.26 reaches
// the converter as the test holds it; the default 6 digits would turn it into 1e+06.
QByteArray LineText(double x1, double y1, double x2, double y2) {
    return "0|LINE|8|0|10|" + QByteArray::number(x1, 'g', 17) + "|20|" +
           QByteArray::number(y1, 'g', 17) + "|11|" + QByteArray::number(x2, 'g', 17) + "|21|" +
           QByteArray::number(y2, 'g', 17) + "|";
}

// The 90 field must equal the number of 10/20 pairs that follow. Closing is done by bit 1 of the
// 70 field alone; the first point is not written again.
QByteArray LwPolyline(const std::vector<Vec2>& points, bool closed = false) {
    QByteArray text = "0|LWPOLYLINE|8|0|90|" + QByteArray::number(points.size()) + "|70|" +
                      (closed ? "1" : "0") + "|";
    for (const Vec2 p : points)
        text += "10|" + QByteArray::number(p.x, 'g', 17) + "|20|" +
                QByteArray::number(p.y, 'g', 17) + "|";
    return text;
}

// The old form of a polyline: a header, a VERTEX entity for each point and a SEQEND. `extra` lands
// in the header, before the first VERTEX, so "70|1|" there sets the closed flag of the polyline
// and not of a vertex.
QByteArray OldPolyline(const std::vector<Vec2>& points, const QByteArray& extra = {}) {
    QByteArray text = "0|POLYLINE|8|0|66|1|10|0|20|0|30|0|" + extra;
    for (const Vec2 p : points)
        text += "0|VERTEX|8|0|10|" + QByteArray::number(p.x, 'g', 17) + "|20|" +
                QByteArray::number(p.y, 'g', 17) + "|";
    return text + "0|SEQEND|";
}

// A grid of `n` short lines, each apart from the others, the k-th of length 1 + k % 7.
QByteArray SeparateLines(int n) {
    QByteArray text;
    // Sixty lines to a row, with starts 20 apart both ways. The longest line is 7 wide and 1 high,
    // so no two touch and each has to stay a stroke of its own.
    for (int k = 0; k < n; ++k) {
        const double x = (k % 60) * 20, y = (k / 60) * 20;
        text += LineText(x, y, x + 1 + k % 7, y + 1);
    }
    return Drawing(text);
}

// A spiral with radius 1 + t at angle t, in steps of 0.01 radian. 30000 points reach radius 301
// over almost 48 turns; 5000 points reach only about 51. The radius starts at 1, so no point lies
// at (0, 0).
std::vector<Vec2> Spiral(int n) {
    std::vector<Vec2> points;
    for (int k = 0; k < n; ++k) {
        const double t = k * 0.01;
        points.push_back({(1 + t) * std::cos(t), (1 + t) * std::sin(t)});
    }
    return points;
}

// Returns the path of the new file, or an empty string when it could not be opened or was not
// written in full. A file of the same name is overwritten, which lets the data rows of a test
// reuse one name.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

// Turns the outcome of a conversion into text the data tables can compare. The "IoError " prefix
// keeps the two kinds of exception apart, and "converted" stands for success, so a conversion that
// should have failed shows up as a wrong message. Other exceptions pass through.
QString FailureOf(const std::filesystem::path& in, const std::filesystem::path& out) {
    try {
        ConvertDrawing(in, out);
    } catch (const convert::ConvertError& e) {
        return e.what();
    } catch (const IoError& e) {
        return QStringLiteral("IoError ") + e.what();
    }
    return "converted";
}

std::filesystem::path Path(const QString& s) {
    return s.toStdString();
}

// The drawing's segments, flattened as the converter reads them, looked up
// by the cells of a grid that their boxes, widened by `reach`, meet.
class Segments {
public:
    Segments(const Pieces& pieces, const Extent& area, double reach)
        : origin_(area.min), reach_(reach) {
        cell_ = std::max(area.largerSide() / Cells, reach);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            for (std::size_t k = 0; k < pieces[i].size(); ++k) {
                const Vec2 a = pieces[i][k], b = pieces[i][k + 1 < pieces[i].size() ? k + 1 : k];
                const int x0 = cell(std::min(a.x, b.x) - reach, 0),
                          x1 = cell(std::max(a.x, b.x) + reach, 0);
                const int y0 = cell(std::min(a.y, b.y) - reach, 1),
                          y1 = cell(std::max(a.y, b.y) + reach, 1);
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        cells_[y * Cells + x].push_back({a, b});
            }
    }
    // Whether p lies within the reach of a segment.
    bool near(Vec2 p) const {
        for (const auto& [a, b] : cells_[cell(p.y, 1) * Cells + cell(p.x, 0)])
            if (DistanceToSegment(p, a, b) <= reach_) return true;
        return false;
    }

private:
    static constexpr int Cells = 128;
    int cell(double v, int axis) const {
        const double from = axis == 0 ? origin_.x : origin_.y;
        return std::clamp(static_cast<int>(std::floor((v - from) / cell_)), 0, Cells - 1);
    }
    Vec2 origin_;
    double reach_;
    double cell_ = 1;
    std::vector<std::pair<Vec2, Vec2>> cells_[Cells * Cells];
};

// Reads `out` back with the display's loader and puts every vertex through
// the fit that `area` of the drawing should have had, its centre to the
// origin and its larger side to 190: each must land on the drawing, within
// two steps of the written grid (its rounding, the display's floats, a point
// moved off (0, 0), a point added halfway along an edge). Empty when all do;
// else the first that does not. An empty `area` is the drawing's own extent.
QString OffTheDrawing(const QString& out, const QByteArray& drawing, Extent area = {}) {
    const FlatDrawing flat = FlattenDrawing(Read(drawing));
    if (area.empty) area = ExtentOf(flat.pieces.points);
    const double scale = 190 / area.largerSide();
    const Vec2 centre = 0.5 * (area.min + area.max);
    const double reach = 2e-4 / scale;
    const auto segments = std::make_unique<Segments>(flat.pieces, area, reach);
    LoadDrawing(Path(out));
    if (PointCount == 0) return "nothing read back";
    for (int k = 0; k < PointCount; ++k) {
        const Point3 v = SourcePoints[k];
        if (IsSeparator(v)) continue;
        const Vec2 p = centre + (20 / scale) * Vec2{v.x, v.y};
        if (!segments->near(p))
            return QStringLiteral("vertex %1 (%2, %3) is at (%4, %5), on nothing drawn")
                .arg(k)
                .arg(v.x * 20)
                .arg(v.y * 20)
                .arg(p.x, 0, 'g', 10)
                .arg(p.y, 0, 'g', 10);
    }
    return {};
}

// What `run` gives, run in a child process as `uid` (0: as we are).
template <class Run> QString AsUser(uid_t uid, gid_t gid, Run&& run) {
    if (uid == 0) return run();
    int pipe[2];
    if (::pipe(pipe) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        QByteArray said = "could not become the user";
        if (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0)
            said = run().toUtf8();
        const ssize_t ignored = ::write(pipe[1], said.constData(), said.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipe[1]);
    QByteArray said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(said);
}

Extent Area(double x0, double y0, double x1, double y1) {
    Extent e;
    e.add({x0, y0});
    e.add({x1, y1});
    return e;
}

} // namespace

Q_DECLARE_METATYPE(Extent)

class TestConvertFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void roundTrip_data() {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<bool>("simplified");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<bool>("packed");
        QTest::addColumn<int>("strays");
        // What the fit should take in; empty for the whole drawing.
        QTest::addColumn<Extent>("area");

        std::vector<Vec2> circle;
        for (int k = 0; k <= 40; ++k)
            circle.push_back({std::cos(k * 0.157), std::sin(k * 0.157)});
        QTest::newRow("a few strokes, as they are")
            << Drawing(LineText(0, 0, 10, 0) + LineText(10, 0, 10, 5) + LwPolyline(circle) +
                       "0|ARC|8|0|10|5|20|5|40|3|50|0|51|180|")
            << false << false << false << 0 << Extent{};
        QTest::newRow("more than 100 strokes within the budget, packed")
            << SeparateLines(300) << false << false << true << 0 << Extent{};
        QTest::newRow("more points than the table holds, simplified")
            << Drawing(LwPolyline(Spiral(30000))) << true << false << false << 0 << Extent{};
        // Lines have nothing to simplify: only dropping makes them fit.
        QTest::newRow("more strokes than the table holds, the smallest dropped")
            << SeparateLines(3000) << false << true << true << 0 << Extent{};
        // Centred on its middle vertex, which must not land on (0, 0) nor
        // round to it, nor may the vertex a hair beside it.
        QTest::newRow("vertices at the centre")
            << Drawing(LwPolyline({{-10, -10}, {0, 0}, {10, 10}, {-10, 10}}) +
                       LineText(1e-7, 0, 5, -3) + LineText(-4e-6, 0, -5, -3))
            << false << false << false << 0 << Extent{};

        // A rectangle with a circle, and a piece left far off by an old edit.
        const QByteArray plate = LwPolyline({{0, 0}, {100, 0}, {100, 60}, {0, 60}}, true) +
                                 "0|CIRCLE|8|0|10|50|20|30|40|20|";
        QTest::newRow("a line of no length far off sets no fit")
            << Drawing(plate + LineText(1e7, 1e7, 1e7, 1e7)) << false << false << false << 0
            << Area(0, 0, 100, 60);
        QTest::newRow("a short line far off, left out")
            << Drawing(plate + LineText(5000, 5000, 5001, 5000)) << false << false << false << 1
            << Area(0, 0, 100, 60);
        // Centred on the middle of its height, not of its width.
        QTest::newRow("portrait") << Drawing(
                                         LwPolyline({{0, 0}, {60, 0}, {60, 100}, {0, 100}}, true))
                                  << false << false << false << 0 << Area(0, 0, 60, 100);
    }
    void roundTrip() {
        QFETCH(QByteArray, drawing);
        QFETCH(bool, simplified);
        QFETCH(bool, dropped);
        QFETCH(bool, packed);
        QFETCH(int, strays);
        QFETCH(Extent, area);
        const QString in = Write(dir, "in.dxf", drawing);
        const QString out = dir.filePath("out.dxf");
        const ConvertReport report = ConvertDrawing(Path(in), Path(out));
        QCOMPARE(report.strays, std::int64_t{strays});
        const QString off = OffTheDrawing(out, drawing, area);
        QVERIFY2(off.isEmpty(), qPrintable(off));

        LoadDrawing(Path(out));
        QVERIFY2(PointCount <= 5000, qPrintable(QString::number(PointCount)));
        QCOMPARE(LastLoadSummary.verticesDropped, std::int64_t{0});
        QVERIFY(LastLoadSummary.polylinesRead <= 100);
        QCOMPARE(LastLoadSummary.polylinesRead, report.polylines);
        QCOMPARE(LastLoadSummary.endsInsidePolyline, false);
        std::int64_t real = 0, zero = 0;
        float most = 0;
        for (int k = 0; k < PointCount; ++k) {
            const Point3 p = SourcePoints[k];
            if (IsSeparator(p)) {
                ++zero;
                continue;
            }
            ++real;
            most = std::max({most, std::fabs(p.x), std::fabs(p.y)});
        }
        // Every vertex written is read as one: none became a separator.
        QCOMPARE(real, report.points);
        QCOMPARE(zero, report.polylines + report.breaks);
        // Fitted into -95...95, and filling it.
        QVERIFY2(most <= 95.0f / 20 && most > 94.0f / 20, qPrintable(QString::number(most)));
        QCOMPARE(report.simplified, simplified);
        QCOMPARE(report.tolerance > 0, simplified);
        QCOMPARE(report.dropped > 0, dropped);
        QCOMPARE(report.breaks > 0, packed);
        if (!dropped)
            QCOMPARE(report.breaks + report.polylines, report.strokes - report.emptyStrokes);

        // Its own drawing shows as it stands (Open With and the thumbnails
        // take it so), and converted again it keeps its strokes apart: none
        // is joined to the origin through the breaks between them.
        QVERIFY(ShowsAsItStands(Path(out)));
        const ConvertReport again = ConvertDrawing(Path(out), Path(dir.filePath("again.dxf")));
        QCOMPARE(again.pieces, report.polylines + report.breaks);
    }

    // A projection: a plate drawn as lines, holes, and two centre lines
    // across all of it, longer than the plate. The animation must begin with
    // the plate, and the centre lines, which are never given points to be
    // drawn early, come last.
    void drawOrder_data() {
        QTest::addColumn<QByteArray>("drawing");
        const QByteArray plate = LineText(0, 0, 100, 0) + LineText(100, 0, 100, 60) +
                                 LineText(100, 60, 0, 60) + LineText(0, 60, 0, 0);
        const QByteArray holes = "0|CIRCLE|8|0|10|25|20|30|40|8|0|CIRCLE|8|0|10|75|20|30|40|8|";
        auto centre = [](const QByteArray& layer, const QByteArray& linetype) {
            const QByteArray common = "0|LINE|8|" + layer + "|" + linetype;
            return common + "10|-10|20|30|11|110|21|30|" + common + "10|50|20|-10|11|50|21|70|";
        };
        QTest::newRow("centre lines by their own linetype")
            << Drawing(plate + holes + centre("0", "6|CENTER|"));
        QTest::newRow("centre lines by their layer's") << Drawing(
            plate + holes + centre("AXES", ""), {}, "0|LAYER|2|AXES|70|0|62|1|6|center2|");
        QTest::newRow("hidden lines by the reference that places them, BYBLOCK") << Drawing(
            plate + holes + "0|INSERT|8|0|2|AXES|6|HIDDEN|10|0|20|0|",
            "0|BLOCK|8|0|2|AXES|70|0|10|0|20|0|" + centre("0", "6|BYBLOCK|") + "0|ENDBLK|");
        // The lines' own linetype wins over their layer's.
        QTest::newRow("dash-dot lines on a layer of continuous lines")
            << Drawing(plate + holes + centre("AXES", "6|DASHDOT|"), {},
                       "0|LAYER|2|AXES|70|0|62|1|6|CONTINUOUS|");
    }
    void drawOrder() {
        QFETCH(QByteArray, drawing);
        const QString in = Write(dir, "order.dxf", drawing);
        const QString out = dir.filePath("order-out.dxf");
        ConvertDrawing(Path(in), Path(out));
        LoadDrawing(Path(out));
        BuildDrawOrder();
        // The polylines' boxes as the display draws them, in table units.
        std::vector<std::pair<Vec2, Vec2>> boxes;
        std::vector<int> sizes;
        bool open = false;
        for (int k = 0; k < DrawOrderTerminator(); ++k) {
            const Point3 p = DrawPoints[k];
            if (IsSeparator(p)) {
                open = false;
                continue;
            }
            if (!open) {
                boxes.push_back({{p.x, p.y}, {p.x, p.y}});
                sizes.push_back(0);
                open = true;
            }
            auto& [min, max] = boxes.back();
            min = {std::min(min.x, double(p.x)), std::min(min.y, double(p.y))};
            max = {std::max(max.x, double(p.x)), std::max(max.y, double(p.y))};
            ++sizes.back();
        }
        QCOMPARE(boxes.size(), std::size_t{5});
        // The plate is 100 of the 120 units the centre lines span: 158 of 190.
        const Vec2 first = boxes[0].second - boxes[0].first;
        QVERIFY2(first.x * 20 > 150 && first.y * 20 > 90,
                 qPrintable(QStringLiteral("%1 x %2").arg(first.x * 20).arg(first.y * 20)));
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Vec2 side = boxes[i].second - boxes[i].first;
            if (side.x != 0 && side.y != 0) continue; // not a centre line
            QVERIFY2(i >= 3, qPrintable(QStringLiteral("a centre line drawn %1th").arg(i + 1)));
            QVERIFY2(sizes[i] < 10, qPrintable(QString::number(sizes[i])));
        }
    }

    // The paper space is drawn only when the model space has nothing to
    // draw: a line on a layer that is off is nothing.
    void paperSpaceWhenNothingElse_data() {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<QString>("layout"); // taken; empty: the model space
        QTest::addColumn<int>("paperSpace"); // left out
        const QByteArray paper = "0|LINE|8|0|67|1|10|0|20|0|11|9|21|1|";
        QTest::newRow("only paper space, no blocks")
            << Drawing(paper + "0|CIRCLE|8|0|67|1|10|3|20|3|40|1|") << "*Paper_Space" << 0;
        QTest::newRow("the model space's line on a layer that is off")
            << Drawing("0|LINE|8|OFF|10|0|20|0|11|5|21|5|" + paper, {}, "0|LAYER|2|OFF|70|0|62|-7|")
            << "*Paper_Space" << 0;
        QTest::newRow("the model space's text")
            << Drawing("0|TEXT|8|0|10|0|20|0|40|1|1|a|" + paper) << "*Paper_Space" << 0;
        QTest::newRow("a model space to draw keeps the paper space out")
            << Drawing("0|LINE|8|0|10|0|20|0|11|5|21|5|" + paper) << "" << 1;
    }
    void paperSpaceWhenNothingElse() {
        QFETCH(QByteArray, drawing);
        QFETCH(QString, layout);
        QFETCH(int, paperSpace);
        const QString in = Write(dir, "paper.dxf", drawing);
        ConvertReport report;
        ConvertToText(Path(in), report);
        QCOMPARE(QString::fromStdString(report.layout), layout);
        QCOMPARE(report.paperSpace, std::int64_t{paperSpace});
        QCOMPARE(report.layoutAsked, false);
    }

    // An outline drawn as thousands of lines in a row is thinned to its
    // corners at no tolerance at all, and the report says so in words, not
    // as the smallest number a double holds (as it once did).
    void straightRunsOnly() {
        QByteArray lines;
        for (int k = 0; k < 6000; ++k) {
            const double along = 11.26 * (k % 1500) / 1500, next = 11.26 * (k % 1500 + 1) / 1500;
            const int side = k / 1500;
            lines += side == 0   ? LineText(along, 0, next, 0)
                     : side == 1 ? LineText(11.26, along * 4 / 11.26, 11.26, next * 4 / 11.26)
                     : side == 2 ? LineText(11.26 - along, 4, 11.26 - next, 4)
                                 : LineText(0, 4 - along * 4 / 11.26, 0, 4 - next * 4 / 11.26);
        }
        const QString in = Write(dir, "straight.dxf", Drawing(lines));
        const ConvertReport report =
            ConvertDrawing(Path(in), Path(dir.filePath("straight-out.dxf")));
        QVERIFY(report.simplified);
        QCOMPARE(report.tolerance, 0.0);
        QCOMPARE(report.strokes, std::int64_t{1});
        const std::string text = report.Describe();
        QVERIFY2(text.find("simplified: only points on straight runs left out, to fit 5,000 "
                           "points\n") != std::string::npos,
                 text.c_str());
        QVERIFY2(text.find("e-") == std::string::npos, text.c_str());
    }

    // Coordinates far from the origin keep their small details: a float
    // would put 1000000.25 and 1000000.26 at the same place.
    void farFromTheOrigin() {
        const QByteArray drawing =
            Drawing(LwPolyline({{1e6, 2e6}, {1e6 + 1, 2e6}, {1e6 + 1, 2e6 + 1}}) +
                    LineText(1e6 + 0.25, 2e6 + 0.5, 1e6 + 0.26, 2e6 + 0.5));
        const QString in = Write(dir, "far.dxf", drawing);
        const QString out = dir.filePath("far-out.dxf");
        const ConvertReport report = ConvertDrawing(Path(in), Path(out));
        QCOMPARE(report.strokes, std::int64_t{2});
        const QString off = OffTheDrawing(out, drawing);
        QVERIFY2(off.isEmpty(), qPrintable(off));
        LoadDrawing(Path(out));
        // The short line is 0.01 of 1 unit: 1.9 of 190 display units, 0.095 in the table.
        bool found = false;
        for (int k = 0; k + 1 < PointCount; ++k) {
            const Point3 a = SourcePoints[k], b = SourcePoints[k + 1];
            if (IsSeparator(a) || IsSeparator(b)) continue;
            if (std::fabs(std::hypot(b.x - a.x, b.y - a.y) - 0.095f) < 0.001f) found = true;
        }
        QVERIFY(found);
    }

    void errors_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // IN stands for the input file's name.
        QTest::newRow("DWG") << QByteArray("AC1032\0\0\0\0\0\x1f\x01", 13)
                             << "IN is a DWG drawing: export it as DXF";
        // The length is passed because the bytes contain NULs: without it the array would end at
        // the first one. 18 characters of text, CR, LF, 0x1a and three NULs make 24.
        QTest::newRow("binary DXF") << QByteArray("AutoCAD Binary DXF\r\n\x1a\0\0\0", 24)
                                    << "IN is a binary DXF drawing: save it as ASCII DXF";
        QByteArray texts;
        for (int k = 0; k < 12; ++k)
            texts += "0|TEXT|8|0|1|a|";
        QTest::newRow("nothing to draw") << Drawing(texts + "0|HATCH|8|0|0|HATCH|8|0|0|HATCH|8|0|")
                                         << "nothing to draw: 12 TEXT, 3 HATCH";
        // Entities that cross the reader's refills keep their names.
        QByteArray manyTexts;
        // Enough text to span many reads of the file. The expected message also fixes the grouping
        // of thousands in the count.
        for (int k = 0; k < 20000; ++k)
            manyTexts += "0|TEXT|8|0|10|0|20|0|40|5|1|Plate|";
        QTest::newRow("nothing to draw, past the first buffers")
            << Drawing(manyTexts) << "nothing to draw: 20,000 TEXT";
        // A name from the file never reaches a terminal with its control characters.
        QTest::newRow("nothing to draw, a kind named with an escape")
            << Drawing("0|EVIL\x1b[2J|8|0|") << "nothing to draw: 1 EVIL?[2J";
        // An empty file is not a format error: it gets the message for a drawing without entities.
        QTest::newRow("nothing at all")
            << QByteArray() << "nothing to draw: the drawing has no entities";
        QTest::newRow("bad group code")
            << Dxf("0|SECTION|2|ENTITIES|0|LINE|8|0|1O|5|") << "IN: line 9: Invalid numeric input";
        QByteArray far = "0\nSECTION\n2\nENTITIES\n";
        for (int k = 0; k < 20000; ++k)
            far += "0\nLINE\n8\n0\n";
        QTest::newRow("bad group code past the first buffers, LF line ends")
            << far + "  x 0\n"
            << "IN: line 80005: Invalid numeric input";
        const QByteArray line = "0|LINE|8|0|10|0|20|0|11|1|21|1|";
        // The block is defined as "A" but refers to itself as "a": the names must match regardless
        // of case for the loop to be found.
        QTest::newRow("a block that inserts itself")
            << Drawing("0|INSERT|8|0|2|A|",
                       "0|BLOCK|2|A|10|0|20|0|" + line + "0|INSERT|8|0|2|a|0|ENDBLK|")
            << "block \"A\" inserts itself";
        // Here the loop closes only on the second level, A to B and back to A, so comparing a
        // block with its direct references would not find it.
        QTest::newRow("a block that inserts itself through another")
            << Drawing("0|INSERT|8|0|2|A|",
                       "0|BLOCK|2|A|10|0|20|0|0|INSERT|8|0|2|B|0|ENDBLK|0|BLOCK|2|B|10|0|20|0|" +
                           line + "0|INSERT|8|0|2|A|0|ENDBLK|")
            << "block \"A\" inserts itself";
    }
    void errors() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir here;
        const QString in = Write(here, "in.dxf", bytes);
        const QString out = here.filePath("out.dxf");
        const QString got = FailureOf(Path(in), Path(out));
        // Replaces every capital "IN" in the message, so an expected text must not contain those
        // letters for another reason, as LINE would. Only the start is compared; the real message
        // may go on.
        QVERIFY2(got.startsWith(message.replace("IN", in)), qPrintable(got));
        // A failed conversion leaves nothing behind, no temporary file either.
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"in.dxf"});
    }

    void unreadable_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("message");
        // The messages are compared whole and carry the prefix from FailureOf, so each row also
        // fixes the type of the exception.
        QTest::newRow("missing file") << "missing.dxf"
                                      << "IoError File not found";
        QTest::newRow("missing folder") << "no-folder/in.dxf"
                                        << "IoError Invalid filename";
        QTest::newRow("a folder") << "."
                                  << "IoError File access denied";
    }
    void unreadable() {
        QFETCH(QString, in);
        QFETCH(QString, message);
        QCOMPARE(FailureOf(Path(dir.filePath(in)), Path(dir.filePath("never.dxf"))), message);
        QVERIFY(!QFile::exists(dir.filePath("never.dxf")));
    }

    // The output is never the input, whatever name either has; a write that
    // cannot be made leaves no file and an existing output as it was.
    void outputs_data() {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("message");
        // The most bytes the conversion may write to a file; 0 for no bound.
        QTest::addColumn<int>("sizeLimit");
        QTest::newRow("the same name") << "in.dxf"
                                       << "is the drawing being converted" << 0;
        QTest::newRow("another name for it") << "./sub/../in.dxf"
                                             << "is the drawing being converted" << 0;
        QTest::newRow("a hard link to it") << "hard.dxf"
                                           << "is the drawing being converted" << 0;
        QTest::newRow("a symbolic link to it") << "soft.dxf"
                                               << "is the drawing being converted" << 0;
        QTest::newRow("a folder that does not exist")
            << "none/out.dxf"
            << "none/out.dxf: No such file or directory" << 0;
        QTest::newRow("a file where the folder should be") << "in.dxf/out.dxf"
                                                           << "Not a directory" << 0;
        QTest::newRow("a folder") << "sub"
                                  << "Is a directory" << 0;
        // Cut short after the temporary file was made: it goes too.
        QTest::newRow("a write past the file size limit") << "out.dxf"
                                                          << "File too large" << 16;
    }
    void outputs() {
        QFETCH(QString, out);
        QFETCH(QString, message);
        QTemporaryDir here;
        const QByteArray drawing = Drawing("0|LINE|8|0|10|0|20|0|11|1|21|1|");
        const QString in = Write(here, "in.dxf", drawing);
        QVERIFY(QDir(here.path()).mkdir("sub"));
        QCOMPARE(::link(qPrintable(in), qPrintable(here.filePath("hard.dxf"))), 0);
        QVERIFY(QFile::link(in, here.filePath("soft.dxf")));
        const QStringList before = QDir(here.path()).entryList(QDir::AllEntries | QDir::Hidden);
        QFETCH(int, sizeLimit);
        struct rlimit unbounded;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &unbounded), 0);
        // The signal would end the test; ignored, the write fails with EFBIG.
        const auto handler = ::signal(SIGXFSZ, SIG_IGN);
        if (sizeLimit > 0) {
            const struct rlimit bound { rlim_t(sizeLimit), unbounded.rlim_max };
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &bound), 0);
        }
        const QString got = FailureOf(Path(in), Path(here.filePath(out)));
        ::setrlimit(RLIMIT_FSIZE, &unbounded);
        ::signal(SIGXFSZ, handler);
        QVERIFY2(got.contains(message), qPrintable(got));
        QCOMPARE(QDir(here.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
        QFile file(in);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), drawing);
    }

    // A new output is an ordinary document: as open as the umask lets it be.
    void newOutputMode_data() {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 002") << 002;
        QTest::newRow("umask 077") << 077;
    }
    void newOutputMode() {
        QFETCH(int, mask);
        QTemporaryDir here;
        const QString in = Write(here, "in.dxf", Drawing("0|LINE|8|0|10|0|20|0|11|1|21|1|"));
        const QString out = here.filePath("out.dxf");
        const mode_t before = ::umask(static_cast<mode_t>(mask));
        ConvertDrawing(Path(in), Path(out));
        ::umask(before);
        struct stat made;
        QCOMPARE(::stat(qPrintable(out), &made), 0);
        QCOMPARE(int(made.st_mode & 0777), 0666 & ~mask);
    }

    // A conversion replaces an existing output whole, keeping its permissions.
    void replacesOutput() {
        QTemporaryDir here;
        const QString in = Write(here, "in.dxf", Drawing("0|LINE|8|0|10|0|20|0|11|1|21|1|"));
        const QString out = Write(here, "out.dxf", "old");
        // Owner read and write plus group read differs from what a new file gets under the common
        // umask of 022, so a replacement that did not copy the permissions would show.
        QVERIFY(
            QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        ConvertDrawing(Path(in), Path(out));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("  0\r\nSECTION\r\n"));
        // Qt also reports what the current user may do as the User flags. They are masked out to
        // leave the owner, group and other bits that were set above.
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"in.dxf", "out.dxf"}));
    }

    // A link is written through, and what cannot be replaced (a FIFO) or
    // would lose its other names (a hard link) is written to: none is turned
    // into a file of its own.
    void writesThroughLinksAndDevices() {
        QTemporaryDir here;
        const QByteArray drawing = Drawing("0|LINE|8|0|10|0|20|0|11|1|21|1|");
        const QString in = Write(here, "in.dxf", drawing);
        const QString target = Write(here, "target.dxf", "old");
        auto written = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) &&
                   file.readAll().startsWith("  0\r\nSECTION\r\n");
        };
        QVERIFY(QFile::link(target, here.filePath("link.dxf")));
        ConvertDrawing(Path(in), Path(here.filePath("link.dxf")));
        QVERIFY(QFileInfo(here.filePath("link.dxf")).isSymLink());
        QVERIFY(written(target));

        // A relative link leads from its own folder, not the current one.
        QVERIFY(QDir(here.path()).mkdir("sub"));
        QVERIFY(Write(here, "target.dxf", "old").size() > 0);
        QCOMPARE(::symlink("../target.dxf", qPrintable(here.filePath("sub/relative.dxf"))), 0);
        ConvertDrawing(Path(in), Path(here.filePath("sub/relative.dxf")));
        QVERIFY(QFileInfo(here.filePath("sub/relative.dxf")).isSymLink());
        QVERIFY(written(target));

        // Both names of a file with two keep it, written through either.
        const QString first = Write(here, "first.dxf", "old");
        QCOMPARE(::link(qPrintable(first), qPrintable(here.filePath("second.dxf"))), 0);
        ConvertDrawing(Path(in), Path(first));
        struct stat a, b;
        QCOMPARE(::stat(qPrintable(first), &a), 0);
        QCOMPARE(::stat(qPrintable(here.filePath("second.dxf")), &b), 0);
        QCOMPARE(a.st_ino, b.st_ino);
        QCOMPARE(a.st_nlink, nlink_t{2});
        QVERIFY(written(here.filePath("second.dxf")));
        QCOMPARE(std::int64_t(a.st_size), std::int64_t(QFileInfo(target).size()));

        // A FIFO of the test's own, its reader open without waiting for a
        // writer: a conversion that replaced it would leave the reader with
        // nothing, not hang.
        const QString fifo = here.filePath("pipe.dxf");
        QCOMPARE(::mkfifo(qPrintable(fifo), 0600), 0);
        const int reader = ::open(qPrintable(fifo), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        ConvertDrawing(Path(in), Path(fifo));
        QByteArray through(1 << 16, '\0');
        const ssize_t n = ::read(reader, through.data(), through.size());
        ::close(reader);
        QVERIFY2(n > 0, "nothing came through the FIFO");
        QVERIFY(through.startsWith("  0\r\nSECTION\r\n"));
        QVERIFY(!QFileInfo(fifo).isFile());
        QCOMPARE(
            QDir(here.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{"first.dxf", "in.dxf", "link.dxf", "pipe.dxf", "second.dxf", "sub",
                         "target.dxf"}));
    }

    // What the output's own name or links keep from being written is said,
    // and nothing is left behind; a name as long as a name may be is
    // written, the temporary beside it notwithstanding.
    void outputNames() {
        QTemporaryDir here;
        const QString in = Write(here, "in.dxf", Drawing("0|LINE|8|0|10|0|20|0|11|1|21|1|"));
        QCOMPARE(::symlink("loop-b.dxf", qPrintable(here.filePath("loop-a.dxf"))), 0);
        QCOMPARE(::symlink("loop-a.dxf", qPrintable(here.filePath("loop-b.dxf"))), 0);
        const QString loop = FailureOf(Path(in), Path(here.filePath("loop-a.dxf")));
        QVERIFY2(loop.endsWith("loop-a.dxf: Too many levels of symbolic links"), qPrintable(loop));
        QVERIFY(QFileInfo(here.filePath("loop-a.dxf")).isSymLink());

        const QString longest = here.filePath(QString(251, 'n') + ".dxf");
        QCOMPARE(FailureOf(Path(in), Path(longest)), QStringLiteral("converted"));
        QVERIFY(QFileInfo(longest).size() > 0);
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
    }

    // Where cp or a shell's > would not write, neither does a conversion,
    // though the folder would let it replace the file; what another user
    // lets us write stays theirs. Run as another user where the test is root.
    void refusesWhatItMayNotWrite_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only") << 0444 << true << "OUT is read-only";
        QTest::newRow("another user's") << 0644 << false
                                        << "OUT belongs to another user, who does not let you "
                                           "write it";
        QTest::newRow("another user's, that we may write") << 0666 << false << "converted";
    }
    void refusesWhatItMayNotWrite() {
        QFETCH(int, mode);
        QFETCH(bool, ours);
        QFETCH(QString, message);
        const bool root = ::geteuid() == 0;
        if (!ours && !root) QSKIP("needs root to make a file of another user");
        QTemporaryDir here;
        const QString in = Write(here, "in.dxf", Drawing("0|LINE|8|0|10|0|20|0|11|1|21|1|"));
        const QString out = Write(here, "out.dxf", "old");
        QCOMPARE(::chmod(qPrintable(out), static_cast<mode_t>(mode)), 0);
        QCOMPARE(::chmod(qPrintable(in), 0644), 0);
        // The caller owns the folder; as root, "the caller" is nobody.
        const uid_t caller = root ? 65534 : ::geteuid();
        const gid_t group = root ? 65534 : ::getegid();
        QCOMPARE(::chown(qPrintable(here.path()), caller, group), 0);
        if (ours) QCOMPARE(::chown(qPrintable(out), caller, group), 0);
        struct stat before;
        QCOMPARE(::stat(qPrintable(out), &before), 0);

        const QString got =
            AsUser(root ? caller : 0, group, [&] { return FailureOf(Path(in), Path(out)); });
        QCOMPARE(got, message.replace("OUT", out));
        struct stat after;
        QCOMPARE(::stat(qPrintable(out), &after), 0);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_mode, before.st_mode);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().startsWith("  0\r\nSECTION"), message == "converted");
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"in.dxf", "out.dxf"}));
    }

    void showsAsItStands_data() {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<bool>("shows");
        const std::vector<Vec2> square{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}};
        QTest::newRow("polylines within -100...100") << Drawing(OldPolyline(square)) << true;
        QTest::newRow("and text, which neither shows")
            << Drawing(OldPolyline(square) + "0|TEXT|8|0|1|a|") << true;
        QTest::newRow("a vertex past 100") << Drawing(OldPolyline({{0, 1}, {100.5, 1}})) << false;
        QTest::newRow("a vertex at (0, 0)") << Drawing(OldPolyline({{0, 0}, {5, 1}})) << false;
        // The comment the converter opens its drawings with when it packs
        // strokes: (0, 0) is then a break, and a polyline of several strokes
        // still one of the display's 100.
        const QByteArray marked =
            "999|" + QByteArray(BreaksMarker.data(), BreaksMarker.size()) + "|";
        QTest::newRow("breaks at (0, 0), marked as the converter marks them")
            << Dxf(marked) + Drawing(OldPolyline({{1, 1}, {5, 1}, {0, 0}, {-5, 1}, {-1, 1}}))
            << true;
        QByteArray hundred;
        for (int k = 0; k < 100; ++k)
            hundred += OldPolyline({{1, 1}, {2, double(k % 90 + 2)}, {0, 0}, {-1, 1}, {-2, 2}});
        QTest::newRow("100 polylines of two strokes each, marked")
            << Dxf(marked) + Drawing(hundred) << true;
        QTest::newRow("101 of them")
            << Dxf(marked) + Drawing(hundred + OldPolyline({{1, 1}, {0, 0}, {-1, 1}, {-2, 2}}))
            << false;
        QTest::newRow("closed") << Drawing(OldPolyline(square, "70|1|")) << false;
        QTest::newRow("a bulge")
            << Drawing("0|POLYLINE|8|0|66|1|0|VERTEX|8|0|10|1|20|1|42|0.5|0|VERTEX|8|0|10|2|20|1|"
                       "0|SEQEND|")
            << false;
        QTest::newRow("a line") << Drawing(OldPolyline(square) + LineText(1, 1, 2, 2)) << false;
        QTest::newRow("a lightweight polyline") << Drawing(LwPolyline(square)) << false;
        // Annotations, which the converter draws and the display does not.
        QTest::newRow("a SOLID") << Drawing(OldPolyline(square) +
                                            "0|SOLID|8|0|10|1|20|1|11|2|21|1|12|1|22|2|")
                                 << false;
        QTest::newRow("a LEADER") << Drawing(OldPolyline(square) +
                                             "0|LEADER|8|0|10|1|20|1|10|2|20|2|")
                                  << false;
        QTest::newRow("a DIMENSION")
            << Drawing(OldPolyline(square) + "0|DIMENSION|8|0|2|*D1|",
                       "0|BLOCK|2|*D1|10|0|20|0|" + LineText(1, 1, 2, 2) + "0|ENDBLK|")
            << false;
        QTest::newRow("a block") << Drawing(OldPolyline(square) + "0|INSERT|8|0|2|B|",
                                            "0|BLOCK|2|B|10|0|20|0|" + OldPolyline(square) +
                                                "0|ENDBLK|")
                                 << false;
        QTest::newRow("a layer that is off")
            << Drawing(OldPolyline(square).replace("8|0|", "8|HIDE|"), {},
                       "0|LAYER|2|HIDE|70|0|62|-1|")
            << false;
        QByteArray many;
        for (int k = 0; k < 101; ++k)
            many += OldPolyline({{1, 1}, {2, double(k + 2)}});
        QTest::newRow("more than 100 polylines") << Drawing(many) << false;
        // 4999 points and the end: the table's 5000 entries exactly.
        QTest::newRow("5000 entries") << Drawing(OldPolyline(Spiral(4999))) << true;
        QTest::newRow("more than 5000 entries") << Drawing(OldPolyline(Spiral(5000))) << false;
        QTest::newRow("nothing") << Drawing({}) << false;
    }
    void showsAsItStands() {
        QFETCH(QByteArray, drawing);
        QFETCH(bool, shows);
        const QString in = Write(dir, "stands.dxf", drawing);
        QCOMPARE(ShowsAsItStands(Path(in)), shows);
    }
};

// Makes a main() without a QCoreApplication, so a test added here cannot rely on an event loop or
// an application object. The moc output is included after it because the Q_OBJECT class is
// declared in this source file.
QTEST_APPLESS_MAIN(TestConvertFile)
#include "tst_convertfile.moc"
