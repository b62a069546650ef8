// plimsek-convert as a user runs it: its options, exit statuses and what it
// tells; the pieces it prints for other readers to compare with; and its
// output read by another DXF reader (ezdxf, where it is installed).

#include "convert/ConvertTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QPointF>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace plimsek::test;

namespace {

// Outcome of one run of the tool; status stays -1 unless the process exited normally.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// `wait`: -1 leaves the bound to the test's own timeout.
Run Tool(const QStringList& arguments, int wait = 20000) {
    QProcess process;
    process.start(TOOL_PATH, arguments);
    Run run;
    if (!process.waitForFinished(wait)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not finish";
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Points of a piece, or of a run of them.
using Points = QList<QPointF>;

// Two lines that share no end point, (0,0)-(1,1) and (0.1,5)-(3,4), with a text between them that
// the converter has to leave out. The counts and coordinates expected below follow from this.
const QByteArray TwoLines = Drawing("0|LINE|8|0|10|0|20|0|11|1|21|1|0|TEXT|8|0|1|a|"
                                    "0|LINE|8|0|10|0.1|20|5|11|3|21|4|");

QByteArray Block(const QByteArray& name, const QByteArray& entities) {
    return "0|BLOCK|8|0|2|" + name + "|70|0|10|0|20|0|" + entities + "0|ENDBLK|8|0|";
}

// A MINSERT of `columns` x `rows` copies `spacing` apart.
QByteArray Grid(const QByteArray& block, int columns, int rows, const QByteArray& spacing) {
    return "0|INSERT|8|0|2|" + block + "|10|0|20|0|70|" + QByteArray::number(columns) + "|71|" +
           QByteArray::number(rows) + "|44|" + spacing + "|45|" + spacing + "|";
}

QByteArray Line(double x1, double y1, double x2, double y2) {
    return "0|LINE|8|0|10|" + QByteArray::number(x1, 'g', 17) + "|20|" +
           QByteArray::number(y1, 'g', 17) + "|11|" + QByteArray::number(x2, 'g', 17) + "|21|" +
           QByteArray::number(y2, 'g', 17) + "|";
}

// Short lines strewn over a square 10 units wide, and one more 10^5 units away.
QByteArray ClusterAndStray(int lines) {
    QByteArray text;
    std::uint32_t state = 12345;
    auto next = [&state] { // in [0, 1)
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    for (int k = 0; k < lines; ++k) {
        const double x = 10 * next(), y = 10 * next(), angle = 6.283 * next();
        text += Line(x, y, x + 0.3 * std::cos(angle), y + 0.3 * std::sin(angle));
    }
    // Too long to be left out as a stray (a fiftieth of the rest), so the
    // short lines are joined beside it.
    return Drawing(text + Line(1e5, 1e5, 1e5 + 0.3 * lines / 50, 1e5));
}

} // namespace

class TestConvertCommand : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString in;

private slots:
    void initTestCase() {
        in = dir.filePath("in.dxf");
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed as it goes out of scope, so the bytes are there before
        // the first run.
        file.write(TwoLines);
    }

    void usage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0
                                << QByteArray(
                                       "usage: plimsek-convert [--quiet] [--text] [--view VIEW] "
                                       "[--layout NAME] IN.dxf OUT.dxf\n")
                                << QByteArray();
        QTest::newRow("--version")
            << QStringList{"--version"} << 0 << QByteArray("plimsek-convert " PLIMSEK_VERSION "\n")
            << QByteArray();
        QTest::newRow("nothing") << QStringList{} << 2 << QByteArray()
                                 << QByteArray(
                                        "plimsek-convert: give a drawing and an output file\n"
                                        "usage: ");
        QTest::newRow("one file") << QStringList{"in.dxf"} << 2 << QByteArray()
                                  << QByteArray("plimsek-convert: give a drawing");
        QTest::newRow("three files") << QStringList{"a", "b", "c"} << 2 << QByteArray()
                                     << QByteArray("plimsek-convert: give a drawing");
        QTest::newRow("an unknown option")
            << QStringList{"--fast", "a", "b"} << 2 << QByteArray()
            << QByteArray("plimsek-convert: unknown option --fast\n");
        QTest::newRow("--pieces with two files")
            << QStringList{"--pieces", "a", "b"} << 2 << QByteArray()
            << QByteArray("plimsek-convert: --pieces takes one");
        QTest::newRow("--view without a view")
            << QStringList{"a", "b", "--view"} << 2 << QByteArray()
            << QByteArray("plimsek-convert: --view takes top, front, right or iso\n");
        QTest::newRow("an unknown view")
            << QStringList{"--view", "side", "a", "b"} << 2 << QByteArray()
            << QByteArray("plimsek-convert: unknown view side: give top, front, right or iso\n");
        QTest::newRow("--text with --show")
            << QStringList{"--text", "--show", "a"} << 2 << QByteArray()
            << QByteArray("plimsek-convert: --show takes drawings to show, and no other option");
        QTest::newRow("--view with --show")
            << QStringList{"--view", "iso", "--show", "a"} << 2 << QByteArray()
            << QByteArray("plimsek-convert: --show shows the plan");
    }
    void usage() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const Run run = Tool(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.out.startsWith(out) && (out.isEmpty() == run.out.isEmpty()), run.out);
        QVERIFY2(run.err.startsWith(err) && (err.isEmpty() == run.err.isEmpty()), run.err);
    }

    void converts() {
        const QString out = dir.filePath("out.dxf");
        const Run run = Tool({in, out});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("read: 2 LINE, 1 TEXT\n"
                                    "left out: 1 TEXT (not lines)\n"),
                 run.err);
        QVERIFY2(run.err.contains("\nwritten: 2 polylines, 4 points\n"), run.err);

        // Standard output gets the very same bytes, --quiet nothing but them.
        const Run piped = Tool({"--quiet", in, "-"});
        QCOMPARE(piped.status, 0);
        QCOMPARE(piped.err, QByteArray());
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray converted = file.readAll();
        QCOMPARE(piped.out, converted);
        // And so does /dev/stdout, a pipe here, which has no name to open.
        const Run named = Tool({"--quiet", in, "/dev/stdout"});
        QCOMPARE(named.err, QByteArray());
        QCOMPARE(named.status, 0);
        QCOMPARE(named.out, converted);
    }

    // A file cut off in its entities gives what it holds, and says, even
    // when told to be quiet, that there may have been more.
    void cutOff_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cut");
        QTest::newRow("within an entity")
            << TwoLines.left(TwoLines.indexOf("0\r\nLINE", 40) + 24) << true;
        QTest::newRow("after ENDSEC") << TwoLines.left(TwoLines.indexOf("EOF")) << true;
        QTest::newRow("whole") << TwoLines << false;
        QTest::newRow("whole, EOF without a line end") << TwoLines.chopped(2) << false;
    }
    void cutOff() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cut);
        const QString cutIn = dir.filePath("cut.dxf");
        QFile file(cutIn);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const QByteArray warning =
            cut ? "warning: the file ends before its end marker (EOF): the drawing may be "
                  "incomplete\n"
                : "";
        const Run run = Tool({cutIn, dir.filePath("cut-out.dxf")});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.startsWith(warning + "read: 2 LINE"), run.err);
        const Run quiet = Tool({"--quiet", cutIn, dir.filePath("cut-out.dxf")});
        QCOMPARE(quiet.status, 0);
        QCOMPARE(quiet.err, warning);
    }

    void errors_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("missing") << "missing.dxf" << QByteArray("missing.dxf: File not found.\n");
        QTest::newRow("nothing to draw") << "text.dxf" << QByteArray("nothing to draw: 1 TEXT\n");
    }
    void errors() {
        QFETCH(QString, file);
        QFETCH(QByteArray, err);
        QFile text(dir.filePath("text.dxf"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(Drawing("0|TEXT|8|0|1|a|"));
        text.close();
        const Run run = Tool({"--quiet", dir.filePath(file), dir.filePath("never.dxf")});
        QCOMPARE(run.status, 1);
        // What stands before the expected end, such as the temporary directory's path, varies from
        // run to run.
        QVERIFY2(run.err.startsWith("plimsek-convert: ") && run.err.endsWith(err), run.err);
        QVERIFY(!QFile::exists(dir.filePath("never.dxf")));
    }

    // Drawings that once took minutes or hours, or all the memory there is,
    // end at once, saying what they left out.
    void bounded_data() {
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("copies of copies of an empty block")
            << Drawing(Grid("B", 32767, 32767, "1"),
                       Block("E", "") + Block("B", Grid("E", 32767, 32767, "1")))
            << 1 << QByteArray("nothing to draw: the model space places no entity to draw\n");
        QTest::newRow("copies of a block of text")
            << Drawing(Grid("T", 32767, 32767, "1"), Block("T", "0|TEXT|8|0|1|a|")) << 1
            << QByteArray("nothing to draw: 1,073,676,289 TEXT\n");
        QTest::newRow("copies of a block on a layer that is off")
            << Drawing(Grid("H", 32767, 32767, "1"), Block("H", "0|LINE|8|OFF|11|1|21|1|"),
                       "0|LAYER|2|OFF|70|0|62|-7|")
            << 1 << QByteArray("nothing to draw: 1,073,676,289 on layers that are off or frozen\n");
        QByteArray controls;
        for (int k = 0; k < 40; ++k)
            controls += "10|" + QByteArray::number(k) + "|20|" +
                        QByteArray::number(3 * std::cos(0.9 * k), 'f', 3) + "|";
        QTest::newRow("2000 x 2000 copies of a spline")
            << Drawing(Grid("S", 2000, 2000, "50"),
                       Block("S", "0|SPLINE|8|0|71|7|73|40|" + controls))
            << 0
            << QByteArray(" of the 4,000,000 entities that blocks place, past what one "
                          "conversion takes on\n");
        // Each edge of a mesh is work, though all its faces are one.
        QByteArray mesh = "0|POLYLINE|8|0|66|1|70|64|0|VERTEX|8|0|70|192|"
                          "0|VERTEX|8|0|10|1|70|192|0|VERTEX|8|0|20|1|70|192|";
        for (int k = 0; k < 2000; ++k)
            mesh += "0|VERTEX|8|0|70|128|71|1|72|2|73|3|";
        QTest::newRow("2000 x 2000 copies of a polyface mesh of 2000 faces")
            << Drawing(Grid("M", 2000, 2000, "2"), Block("M", mesh + "0|SEQEND|8|0|")) << 0
            << QByteArray(" of the 4,000,000 entities that blocks place, past what one "
                          "conversion takes on\n");
        const QByteArray square =
            Line(0, 0, 1, 0) + Line(1, 0, 1, 1) + Line(1, 1, 0, 1) + Line(0, 1, 0, 0);
        QTest::newRow("blocks nested around four lines")
            << Drawing("0|INSERT|8|0|2|C|10|0|20|0|", Block("A", square) +
                                                          Block("B", Grid("A", 40, 40, "1e-9")) +
                                                          Block("C", Grid("B", 40, 40, "1e-9")))
            << 0
            << QByteArray("left out: 6,240,000 of the 10,240,000 entities that blocks place, past "
                          "what one conversion takes on\n");
        // Each copy's circle has more points than its samples, which the
        // pieces' room was made for: grown point by point, it took hours.
        QTest::newRow("copies of a block of a large circle, nearly on one another")
            << Drawing(Grid("R", 200, 200, "0.001"), Block("R", "0|CIRCLE|8|0|10|0|20|0|40|50|"))
            << 0 << QByteArray("pieces: 40,000 flattened, joined into ");
        QTest::newRow("a circle too small to fit")
            << Drawing("0|CIRCLE|8|0|10|0|20|0|40|1e-308|") << 1
            << QByteArray("nothing to draw: 1 piece of no size\n");
        QTest::newRow("short lines together and one far away")
            << ClusterAndStray(20000) << 0 << QByteArray("pieces: 20,001 flattened, joined into ");
    }
    void bounded() {
        QFETCH(QByteArray, drawing);
        QFETCH(int, status);
        QFETCH(QByteArray, err);
        const QString file = dir.filePath("bounded.dxf");
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(drawing);
        text.close();
        const Run run = Tool({file, dir.filePath("bounded-out.dxf")}, -1);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(err), run.err);
    }

    // A sheet drawn only in paper space, on two layouts (the active one's
    // entities in the ENTITIES section, code 67 = 1; the other's in its
    // *Paper_Space0 block), its layouts named in the OBJECTS section.
    void layouts_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("points"); // written
        QTest::newRow("the layout with the most to draw")
            << QStringList{} << 0
            << QByteArray("layout: Sheet (paper space), as the model space has nothing to draw\n"
                          "left out: 1 TEXT (not lines); 4 in paper space\n"
                          "drawing: 200 x 100 units\n")
            << 52;
        QTest::newRow("another, by its name in any case")
            << QStringList{"--layout", "offcut"} << 0
            << QByteArray("layout: Offcut (paper space), as asked\n"
                          "left out: 10 in paper space\n"
                          "drawing: 30 x 10 units\n")
            << 5;
        QTest::newRow("by its block's name")
            << QStringList{"--layout", "*Paper_Space0"} << 0
            << QByteArray("layout: Offcut (paper space), as asked\n") << 5;
        QTest::newRow("a name no layout has")
            << QStringList{"--layout", "Sheet 2"} << 1
            << QByteArray("plimsek-convert: no layout \"Sheet 2\": the drawing's layouts are "
                          "\"Sheet\", \"Offcut\"\n")
            << 0;
        // Its own model space has nothing to draw.
        QTest::newRow("the model space, by its layout's name")
            << QStringList{"--layout", "model"} << 1
            << QByteArray("plimsek-convert: nothing to draw: 14 in paper space\n") << 0;
        QTest::newRow("an empty name")
            << QStringList{"--layout", ""} << 2
            << QByteArray("plimsek-convert: --layout takes a layout's name\n") << 0;
    }
    void layouts() {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QByteArray, err);
        QFETCH(int, points);
        const QString out = dir.filePath("sheet-out.dxf");
        QFile::remove(out);
        const Run run = Tool(options + QStringList{FIXTURES "/layouts/paper-space-sheet.dxf", out});
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(err), run.err);
        if (status != 0) {
            QVERIFY(!QFile::exists(out));
            return;
        }
        QVERIFY2(run.err.contains(", " + QByteArray::number(points) + " points\n"), run.err);
    }

    // The lettering fixture: each TEXT alignment, an MTEXT with codes and
    // paragraphs, a visible and an invisible ATTRIB after an INSERT, and text
    // in the block it places. Without --text the report says what it always
    // said of text, and none of it is drawn.
    void text_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<QByteArray>("notErr");
        QTest::addColumn<int>("pieces");
        QTest::newRow("without --text")
            << QStringList{}
            << QByteArray("left out: 10 TEXT, 2 ATTRIB, 1 ATTDEF, 1 MTEXT (not lines)\n")
            << QByteArray("text:") << 3;
        QTest::newRow("with --text")
            << QStringList{"--text"}
            << QByteArray("left out: 1 ATTDEF (not lines); 1 on layers that are off or frozen, "
                          "or invisible\n"
                          "text: 12 strings drawn in single-stroke lettering\n"
                          "drawing: 200 x 120 units\n")
            << QByteArray("TEXT (not lines)") << 182;
    }
    void text() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, err);
        QFETCH(QByteArray, notErr);
        QFETCH(int, pieces);
        const QString file = FIXTURES "/text/lettering.dxf";
        const Run converted = Tool(options + QStringList{file, dir.filePath("text-out.dxf")});
        QCOMPARE(converted.status, 0);
        QVERIFY2(converted.err.contains(err), converted.err);
        QVERIFY2(!converted.err.contains(notErr), converted.err);
        const Run printed = Tool(options + QStringList{"--pieces", file});
        QCOMPARE(printed.status, 0);
        QCOMPARE(int(printed.out.count("\n\n")), pieces);
    }

    // The pieces, exactly as other readers' are compared with them.
    void pieces() {
        const Run run = Tool({"--pieces", in});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("0 0\n1 1\n\n0.10000000000000001 5\n3 4\n\n"));
        QCOMPARE(run.err, QByteArray());

        // A stray far off is a piece of the drawing as the file has it,
        // though the conversion leaves it out.
        const QString strayIn = dir.filePath("stray.dxf");
        QFile file(strayIn);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Drawing("0|LINE|8|0|10|0|20|0|11|100|21|0|0|LINE|8|0|10|100|20|0|11|100|21|60|"
                           "0|LINE|8|0|10|5000|20|5000|11|5001|21|5000|"));
        file.close();
        const Run stray = Tool({"--pieces", strayIn});
        QCOMPARE(stray.out, QByteArray("0 0\n100 0\n\n100 0\n100 60\n\n5000 5000\n5001 5000\n\n"));
        const Run converted = Tool({strayIn, dir.filePath("stray-out.dxf")});
        QVERIFY2(converted.err.contains("\nleft out: 1 stray piece far from the rest\n"),
                 converted.err);
    }

    // The wireframe fixtures from each side: their visible edges, each once
    // as it looks from there, and a drawing of them (once "nothing to draw").
    void wireframes_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("edges");
        QTest::addColumn<QByteArray>("err");
        const QString cube = WIREFRAMES "/cube.dxf";
        const QString polyface = WIREFRAMES "/polyface.dxf";
        const QString mesh = WIREFRAMES "/polygon-mesh.dxf";
        // Top and bottom alike from above, the upright edges end-on: the square.
        QTest::newRow("cube, top") << cube << "top" << 4 << QByteArray("read: 6 3DFACE\n");
        QTest::newRow("cube, front") << cube << "front" << 4 << QByteArray("drawing: 1 x 1 units");
        QTest::newRow("cube, right") << cube << "right" << 4 << QByteArray("drawing: 1 x 1 units");
        // 12 edges but the one invisible in both of its faces.
        QTest::newRow("cube, iso") << cube << "iso" << 11 << QByteArray("drawing: 1.414 x 1.633");
        // The base and the 4 edges up to the apex; the base's diagonal invisible.
        QTest::newRow("polyface, top") << polyface << "top" << 8 << QByteArray("read: 1 POLYLINE");
        QTest::newRow("polyface, front") << polyface << "front" << 3 << QByteArray("2 x 2 units");
        QTest::newRow("polygon mesh, top") << mesh << "top" << 4 << QByteArray("2 x 1 units");
        // The 3 rings and the 4 edges between them seen edge-on as 3 lines and 4.
        QTest::newRow("polygon mesh, front") << mesh << "front" << 7 << QByteArray("2 x 2 units");
        QTest::newRow("polygon mesh, iso") << mesh << "iso" << 20 << QByteArray("pieces: 7 ");
    }
    void wireframes() {
        QFETCH(QString, file);
        QFETCH(QString, view);
        QFETCH(int, edges);
        QFETCH(QByteArray, err);
        const Run pieces = Tool({"--view", view, "--pieces", file});
        QCOMPARE(pieces.status, 0);
        // A blank line ends each piece.
        int segments = 0;
        int points = 0;
        for (const QByteArray& line : pieces.out.split('\n')) {
            if (!line.isEmpty()) {
                ++points;
            } else if (points > 0) {
                segments += points - 1;
                points = 0;
            }
        }
        QCOMPARE(segments, edges);
        const QString out = dir.filePath("wireframe-out.dxf");
        const Run converted = Tool({"--view", view, file, out});
        QCOMPARE(converted.status, 0);
        QVERIFY2(converted.err.contains(err), converted.err);
        QVERIFY(QFileInfo(out).size() > 0);
    }

    // Annotations as a CAD program draws them, read back from the pieces as
    // numbers: each run of points must stand, in order, in one piece.
    void annotations_data() {
        QTest::addColumn<QString>("file"); // a fixture, or the drawing below
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<QList<Points>>("runs");
        // The leader's arrowhead: its override's DIMASZ 2 x its style's DIMSCALE
        // 1.5 long (the header's $DIMASZ 5 is not its own), along (1, 2).
        const QPointF tip(70, 30), along = QPointF(1, 2) / std::sqrt(5.0);
        const QPointF base = tip + 3 * along, side = 0.5 * QPointF(-along.y(), along.x());
        // A dimension's arrowhead: the closed filled arrow block, a quarter in size.
        const double h = 0.25 * 0.16439898372402548;
        QTest::newRow("a dimensioned part")
            << FIXTURES "/annotations/dimensioned-part.dxf" << QByteArray()
            << QByteArray("read: 10 POINT, 9 LINE, 5 INSERT, 3 DIMENSION, 3 MTEXT, 2 ARC, 2 SOLID, "
                          "1 CIRCLE, 1 LEADER, 1 LWPOLYLINE, 1 MLINE; 6 blocks\n"
                          "left out: 10 POINT, 3 MTEXT (not lines)\n")
            << QList<Points>{{{120, 0}, {130, 0}, {130, 10}, {120, 10}, {120, 0}}, // the SOLID
                             {{70, 30}, {90, 70}, {110, 70}},                      // the LEADER
                             {tip, base + side, base - side, tip},                 // its arrowhead
                             {{10, 10}, {40, 10}, {40, 40}},                       // the MLINE's
                             {{10, 9}, {41, 9}, {41, 40}},                         // two elements
                             {{0.25, -15}, {48.5, -15}},                           // linear
                             {{100, 0}, {100, -15}},                               // dimension
                             {{99.75, -15 + h}, {100, -15}, {99.75, -15 - h}, {99.75, -15 + h}},
                             {{70, 30}, {77.07106781186548, 37.071067811865476}}, // radial
                             {{30, 90}, {15, 75}}};                               // angular
        const QByteArray line = "0|LINE|8|0|10|0|20|0|11|1|21|1|";
        QTest::newRow("a dimension whose block is missing")
            << QString() << Drawing(line + "0|DIMENSION|8|0|2|*D7|70|0|")
            << QByteArray("\nleft out: 1 dimensions whose block the file does not define\n")
            << QList<Points>{{{0, 0}, {1, 1}}};
        QTest::newRow("a dimension without a block's name")
            << QString() << Drawing(line + "0|DIMENSION|8|0|70|0|")
            << QByteArray("\nleft out: 1 dimensions whose block the file does not define\n")
            << QList<Points>{{{0, 0}, {1, 1}}};
    }
    void annotations() {
        QFETCH(QString, file);
        QFETCH(QByteArray, drawing);
        QFETCH(QByteArray, err);
        QFETCH(QList<Points>, runs);
        if (file.isEmpty()) {
            file = dir.filePath("annotations.dxf");
            QFile text(file);
            QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
            text.write(drawing);
        }
        const Run converted = Tool({file, dir.filePath("annotations-out.dxf")});
        QCOMPARE(converted.status, 0);
        QVERIFY2(converted.err.contains(err), converted.err);
        const Run pieces = Tool({"--pieces", file});
        QCOMPARE(pieces.status, 0);
        QList<Points> got{{}};
        for (const QByteArray& line : pieces.out.split('\n')) {
            if (line.isEmpty()) {
                if (!got.last().isEmpty()) got.append(Points{});
                continue;
            }
            const QList<QByteArray> xy = line.split(' ');
            bool x = false, y = false;
            got.last().append({xy.value(0).toDouble(&x), xy.value(1).toDouble(&y)});
            QVERIFY2(x && y && xy.size() == 2, line.constData());
        }
        auto near = [](QPointF a, QPointF b) {
            return std::fabs(a.x() - b.x()) <= 1e-9 && std::fabs(a.y() - b.y()) <= 1e-9;
        };
        for (const Points& run : runs) {
            const bool found = std::any_of(got.begin(), got.end(), [&](const Points& piece) {
                for (qsizetype at = 0; at + run.size() <= piece.size(); ++at)
                    if (std::equal(run.begin(), run.end(), piece.begin() + at, near)) return true;
                return false;
            });
            QString text;
            for (const QPointF p : run)
                text += QStringLiteral(" (%1, %2)").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
            QVERIFY2(found, qPrintable("no piece runs through" + text));
        }
    }

    // Another reader takes the output as a well-formed R12 drawing.
    void readByEzdxf() {
        const QString out = dir.filePath("for-ezdxf.dxf");
        QCOMPARE(Tool({"--quiet", in, out}).status, 0);
        QProcess python;
        python.start("/usr/bin/python3", {"-c", R"(
import sys
try:
    import ezdxf
except ImportError:
    sys.exit(77)
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
kinds = sorted({e.dxftype() for e in doc.modelspace()})
print(doc.dxfversion, len(auditor.errors), len(auditor.fixes), kinds, len(doc.modelspace()))
for polyline in doc.modelspace():
    print(" ".join("%r,%r" % (v.dxf.location.x, v.dxf.location.y) for v in polyline.vertices))
)",
                                          out});
        QVERIFY(python.waitForFinished(60000));
        if (python.exitCode() == 77) QSKIP("python3-ezdxf is not installed");
        QCOMPARE(python.readAllStandardError(), QByteArray());
        QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
        QCOMPARE(lines.value(0), QByteArray("AC1009 0 0 ['POLYLINE'] 2"));
        // The lines fitted into -95...95 by hand: the drawing is 3 x 5 around
        // (1.5, 2.5), so one unit is 38 display units.
        QList<QPointF> expected{{-57, -95}, {-19, -57}, {-53.2, 95}, {57, 57}};
        for (const QByteArray& polyline : lines.mid(1, 2))
            for (const QByteArray& vertex : polyline.split(' ')) {
                const QList<QByteArray> xy = vertex.split(',');
                const QPointF p(xy.value(0).toDouble(), xy.value(1).toDouble());
                const auto at = std::find_if(expected.begin(), expected.end(), [&](QPointF q) {
                    return std::fabs(p.x() - q.x()) <= 0.5e-4 && std::fabs(p.y() - q.y()) <= 0.5e-4;
                });
                QVERIFY2(at != expected.end(), vertex.constData());
                expected.erase(at);
            }
        QVERIFY(expected.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestConvertCommand)
#include "tst_convertcommand.moc"
