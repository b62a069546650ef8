// Text drawn in single-stroke lettering: the plain text an MTEXT's codes
// leave, where each alignment puts the strokes (read back from the written
// file as numbers), and strings a file may hold that must neither crash the
// conversion nor grow it past its bounds.
//
// The glyphs' measures below are the font's own, read off the font file by
// hand: at a height of 21 one font unit is one drawing unit. "H" is 22 units
// wide, its strokes 4 to 18 from its left side, 0 to 21 above the baseline;
// "?" is 18 wide, 3 to 15; a blank is 16; the degree sign drawn for %%d is
// 10 wide, 2 to 8 across and 15 to 21 up. Descenders reach 7 below the baseline.

#include "Convert.h"
#include "Layouts.h"
#include "LoadDrawing.h"
#include "Tables.h"
#include "TextContent.h"
#include "convert/ConvertTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace plimsek;
using namespace plimsek::convert;
using namespace plimsek::test;

namespace {

// A square frame of lines from -200 to 200 around every placement case, so
// that the fit is known: 400 units to the display's 190.
const QByteArray Frame = "0|LINE|8|0|10|-200|20|-200|11|200|21|-200|"
                         "0|LINE|8|0|10|200|20|-200|11|200|21|200|"
                         "0|LINE|8|0|10|200|20|200|11|-200|21|200|"
                         "0|LINE|8|0|10|-200|20|200|11|-200|21|-200|";
// Drawing units to written units: 0.475, so the frame's edge at 200 is written as 95 and a stroke
// at x = 34 as 16.15. The frame is centred on the origin, so no offset comes into it.
constexpr double FrameScale = 190.0 / 400;

// A TEXT of "H" 21 high, its codes after its first point at (30, 40).
QByteArray TextH(const QByteArray& codes, const QByteArray& text = "H") {
    // The codes come last and must be whole code and value pairs, each ended by a bar, because the
    // next entity may be appended straight after them.
    return "0|TEXT|8|0|10|30|20|40|40|21|1|" + text + "|" + codes;
}
// Unlike in TextH the codes go in before the string, which closes the entity; a case can so add
// its width, spacing or axis ahead of code 1.
QByteArray MTextH(const QByteArray& codes, const QByteArray& text = "H") {
    return "0|MTEXT|8|0|10|30|20|40|40|21|" + codes + "1|" + text + "|";
}

// The block's base point is (0, 0), so an insert's scale, turn and insertion point alone decide
// where its entities land.
QByteArray BlockText(const QByteArray& name, const QByteArray& entities) {
    return "0|BLOCK|8|0|2|" + name + "|70|0|10|0|20|0|" + entities + "0|ENDBLK|8|0|";
}

// While empty is true the corners mean nothing. The flag tells a case that must draw no stroke at
// all, expected as Box{}, from strokes that happen to lie at the origin.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
};

// Builds a box that counts as drawn, for the expected values and for the first point measured in
// placement().
Box B(double x0, double y0, double x1, double y1) {
    return {x0, y0, x1, y1, false};
}

} // namespace

// Lets a Box be a column of test data. The macro specialises a template of Qt's global namespace,
// so it stands outside the unnamed namespace and after the complete type.
Q_DECLARE_METATYPE(Box)

class TestConvertLettering : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Each row gives the raw string, whether it is read by an MTEXT's rules (paragraphs true) or a
    // TEXT's (false), and the exact bytes that must remain.
    void plainText_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("paragraphs");
        QTest::addColumn<QByteArray>("plain");
        // The code letters work in either case, and three percent signs leave one.
        QTest::newRow("special codes") << QByteArray("30%%d %%C %%p 100%%%") << false
                                       << QByteArray("30\u00B0 \u2300 \u00B1 100%");
        // Toggles leave nothing behind, and three digits name a character by its decimal number:
        // 065 is "A", hence A, B, A.
        QTest::newRow("underline and overline toggles, a character by number")
            << QByteArray("%%uA%%u%%oB%%O%%065") << false << QByteArray("ABA");
        QTest::newRow("a % that starts no code")
            << QByteArray("5% %%z 9%%") << false << QByteArray("5% %%z 9%%");
        // The four hex digits are read in either case. \P starts a new line only in an MTEXT, so
        // here it stays as two characters.
        QTest::newRow("\\U+ in a TEXT, its other backslashes as they stand")
            << QByteArray("\\U+00e9t\\U+00E9 a\\Pb c:\\dir") << false
            << QByteArray("\u00E9t\u00E9 a\\Pb c:\\dir");
        QTest::newRow("caret controls")
            << QByteArray("a^Ib^ c^Jd") << true << QByteArray("a b^c\nd");
        QTest::newRow("a TEXT's line breaks are blanks")
            << QByteArray("a\nb^Jc") << false << QByteArray("a b c");
        QTest::newRow("paragraphs, column breaks and real new lines")
            << QByteArray("one\\Ptwo\\Nthree\nfour\\Xfive") << true
            << QByteArray("one\ntwo\nthree\nfour\nfive");
        // Each of these codes takes an argument that runs to its semicolon. One letter follows
        // each argument, or the pair of colour codes, so a letter lost from "ABCDEFGHI" points at
        // the code that was misread.
        QTest::newRow("font, height, width, colour, alignment, tracking and slant codes")
            << QByteArray("\\fArial|b1|i0|c0|p34;A\\FTXT;B\\H2.5x;C\\W0.8;D\\C1;\\c255;E"
                          "\\A1;F\\Q15;G\\T1.1;H\\pxi-3,l3;I")
            << true << QByteArray("ABCDEFGHI");
        // These switches take no argument: reading on to a semicolon, as the codes above do, would
        // swallow the words.
        QTest::newRow("underline, overline and strike-through, and braces")
            << QByteArray("{\\Lunder\\l} {\\Oover\\o} {\\Kout\\k}") << true
            << QByteArray("under over out");
        // Within \S the slash stays, # becomes a slash and ^ becomes a blank. Nothing is put in
        // front of the stack, so 1 followed by 1/2 reads "11/2".
        QTest::newRow("stacked fractions and tolerances")
            << QByteArray("1\\S1/2;\" \\S3#4; \\S+0.1^-0.2;") << true
            << QByteArray("11/2\" 3/4 +0.1 -0.2");
        QTest::newRow("escaped characters")
            << QByteArray("a\\\\b\\{c\\}d\\~e") << true << QByteArray("a\\b{c}d e");
        // The whole \M+ sequence turns into a single replacement character, and the y after it
        // survives.
        QTest::newRow("\\U+ and \\M+ in an MTEXT")
            << QByteArray("\\U+2205x\\M+C8140y") << true << QByteArray("\u2205x\uFFFDy");
        // With no semicolon to end it, the argument runs to the end of the string and is dropped
        // with its code.
        QTest::newRow("codes cut off at the end")
            << QByteArray("ab\\H2") << true << QByteArray("ab");
        QTest::newRow("a backslash, a caret and %% at the very end")
            << QByteArray("x\\") << true << QByteArray("x\\");
        QTest::newRow("\\U+ with too few digits")
            << QByteArray("\\U+12") << false << QByteArray("\\U+12");
        // PlainText passes such bytes through unchanged; they become question marks only when
        // lettered, as a row of untrusted_data() shows.
        QTest::newRow("bytes that are no UTF-8 kept for the lettering")
            << QByteArray("a\xff\xfe") << false << QByteArray("a\xff\xfe");
        QTest::newRow("long: cut at the most kept")
            << QByteArray(10000, 'a') << true << QByteArray(int(MostTextBytes), 'a');
        // The accented letter takes two bytes and only one is left below the limit, so it is
        // dropped whole and the result ends one byte short.
        QTest::newRow("long: never inside a character")
            << QByteArray(int(MostTextBytes) - 1, 'a') + "\u00E9\u00E9" << true
            << QByteArray(int(MostTextBytes) - 1, 'a');
    }
    // The comparison is made on bytes, since turning the result into a QString would replace those
    // that are no UTF-8 and hide a difference.
    void plainText() {
        QFETCH(QByteArray, raw);
        QFETCH(bool, paragraphs);
        QFETCH(QByteArray, plain);
        const std::string got = PlainText(test::View(raw), paragraphs);
        QCOMPARE(QByteArray::fromStdString(got), plain);
    }

    // Where the strokes land: their box in the drawing's units, read back
    // from the written file through the frame's fit.
    void placement_data() {
        QTest::addColumn<QByteArray>("entities");
        QTest::addColumn<QByteArray>("blocks");
        QTest::addColumn<Box>("box");
        const QByteArray none;
        // The pattern for the boxes below: the glyph starts at x = 30, so its strokes run from 30
        // + 4 to 30 + 18, and from the baseline at 40 up to 40 + 21.
        QTest::newRow("TEXT left on the baseline") << TextH("") << none << B(34, 40, 48, 61);
        // Centring goes by the full width of 22, not by the strokes: the glyph starts at 30 - 11 =
        // 19, which puts them at 23 to 37.
        QTest::newRow("TEXT centred")
            << TextH("11|30|21|40|72|1|", "H") << none << B(23, 40, 37, 61);
        // The alignment point is the second: the first is the program's to work out.
        QTest::newRow("TEXT right, by its second point")
            << QByteArray("0|TEXT|8|0|10|0|20|0|40|21|1|H|72|2|11|30|21|40|") << none
            << B(12, 40, 26, 61);
        // Half the capital height, 10.5, lies on either side of the point: 40 - 10.5 = 29.5 and 40
        // + 10.5 = 50.5.
        QTest::newRow("TEXT middle (72 = 4)")
            << TextH("11|30|21|40|72|4|") << none << B(23, 29.5, 37, 50.5);
        // The baseline is lifted by the 7 units of the descenders, to 47, although "H" has none.
        QTest::newRow("TEXT bottom: its descenders on the point")
            << TextH("11|30|21|40|73|1|") << none << B(34, 47, 48, 68);
        QTest::newRow("TEXT middle of its capitals")
            << TextH("11|30|21|40|73|2|") << none << B(34, 29.5, 48, 50.5);
        QTest::newRow("TEXT top") << TextH("11|30|21|40|73|3|") << none << B(34, 19, 48, 40);
        QTest::newRow("TEXT right, top")
            << TextH("11|30|21|40|72|2|73|3|") << none << B(12, 19, 26, 40);
        // The points are 44 apart and "H" is 22 wide, so both directions scale by 2: x from 30 + 8
        // to 30 + 36, and a height of 42.
        QTest::newRow("TEXT aligned: taller to span its points")
            << TextH("11|74|21|40|72|3|") << none << B(38, 40, 66, 82);
        // The same factor of 2 as above, but applied across only, so the height stays 21.
        QTest::newRow("TEXT fitted: wider to span its points")
            << TextH("11|74|21|40|72|5|") << none << B(38, 40, 66, 61);
        // Scaled by 2 and turned by 90 degrees: the strokes' 8 to 36 across become y = 48 to 76,
        // and the 42 up run towards smaller x, from 30 to -12.
        QTest::newRow("TEXT aligned up a line of 90 degrees")
            << TextH("11|30|21|84|72|3|") << none << B(-12, 48, 30, 76);
        QTest::newRow("TEXT rotated 90 degrees") << TextH("50|90|") << none << B(9, 44, 30, 58);
        QTest::newRow("TEXT of width factor 2") << TextH("41|2|") << none << B(38, 40, 66, 61);
        // The slant moves each point right by its height above the baseline: the top right corner
        // goes from 48 to 69, while the left foot stays at 34.
        QTest::newRow("TEXT oblique 45 degrees") << TextH("51|45|") << none << B(34, 40, 69, 61);
        QTest::newRow("TEXT backwards") << TextH("71|2|") << none << B(12, 40, 26, 61);
        QTest::newRow("TEXT upside down") << TextH("71|4|") << none << B(34, 19, 48, 40);
        // The position is mirrored along with the glyph, so 34 to 48 becomes -48 to -34.
        QTest::newRow("TEXT with extrusion (0, 0, -1): mirrored in x")
            << TextH("210|0|220|0|230|-1|") << none << B(-48, 40, -34, 61);
        QTest::newRow("TEXT of two glyphs, centred")
            << TextH("11|30|21|40|72|1|", "HH") << none << B(12, 40, 48, 61);
        QTest::newRow("TEXT of %%d: the degree sign")
            << TextH("", "%%d") << none << B(32, 55, 38, 61);
        // The character is two bytes long but gives one question mark; one for each byte would
        // reach on to x = 63.
        QTest::newRow("TEXT of a character the font has not: '?'")
            << TextH("", "\xc3\xa9") << none << B(33, 40, 45, 61);
        QTest::newRow("MTEXT top left") << MTextH("71|1|") << none << B(34, 19, 48, 40);
        QTest::newRow("MTEXT by default top left") << MTextH("") << none << B(34, 19, 48, 40);
        QTest::newRow("MTEXT middle centre") << MTextH("71|5|") << none << B(23, 29.5, 37, 50.5);
        QTest::newRow("MTEXT bottom right") << MTextH("71|9|") << none << B(12, 47, 26, 68);
        // The lines are 21 * 5/3 = 35 apart. The first baseline is at 40 - 21 = 19, the second at
        // 19 - 35 = -16.
        QTest::newRow("MTEXT of two paragraphs, 5/3 of the height apart")
            << MTextH("71|1|", "H\\PH") << none << B(34, -16, 48, 40);
        QTest::newRow("MTEXT line spacing factor 2")
            << MTextH("71|1|44|2|", "H\\PH") << none << B(34, -51, 48, 40);
        // The last baseline sits 7 above the point, at 47; the first is 35 higher at 82, and its
        // capitals reach 103.
        QTest::newRow("MTEXT of two lines, bottom left: the last on the point")
            << MTextH("71|7|", "H\\PH") << none << B(34, 47, 48, 103);
        QTest::newRow("MTEXT whose codes draw nothing")
            << MTextH("71|1|", "{\\fArial;\\H2x;\\C3;H}") << none << B(34, 19, 48, 40);
        // With the text running up, its downward direction points to larger x, so hanging from the
        // point it covers x = 30 to 51.
        QTest::newRow("MTEXT along its x axis (0, 1, 0)")
            << MTextH("71|1|11|0|21|1|31|0|") << none << B(30, 44, 51, 58);
        QTest::newRow("MTEXT rotated by code 50 without an x axis")
            << MTextH("71|1|50|90|") << none << B(30, 44, 51, 58);
        // "H H" needs 22 + 16 + 22 = 60 units, more than the 30 allowed, so the second letter goes
        // to a line of its own.
        QTest::newRow("MTEXT wrapped at its reference width")
            << MTextH("71|1|41|30|", "H H") << none << B(34, -16, 48, 40);
        // Two letters with their blank take 60 of the 70 units and a third would make 98, so the
        // result is two lines of two. The right edge is 30 + 38 + 18 = 86.
        QTest::newRow("MTEXT wrapped at the last blank that keeps a line within its width")
            << MTextH("71|1|41|70|", "H H H H") << QByteArray() << B(34, -16, 86, 40);
        QTest::newRow("MTEXT wider than its text: not wrapped")
            << MTextH("71|1|41|100|", "H H") << none << B(34, 19, 86, 40);
        // An attribute carries its own position in the drawing: the insert's scale of 3, turn of
        // 45 degrees and offset of 100 must not touch it.
        QTest::newRow("ATTRIB after an INSERT, where it stands")
            << QByteArray("0|INSERT|8|0|66|1|2|EMPTY|10|100|20|100|41|3|42|3|50|45|"
                          "0|ATTRIB|8|0|10|30|20|40|40|21|1|H|2|TAG|70|0|0|SEQEND|8|0|")
            << BlockText("EMPTY", "") << B(34, 40, 48, 61);
        // Were 73 taken for the vertical alignment, as in a TEXT, its 1 would mean bottom and the
        // box would span 47 to 68.
        QTest::newRow("ATTRIB aligned by 74, 73 its field's length")
            << QByteArray("0|ATTRIB|8|0|10|0|20|0|40|21|1|H|2|TAG|70|0|73|1|74|3|11|30|21|40|")
            << none << B(34, 19, 48, 40);
        QTest::newRow("ATTRIB invisible")
            << QByteArray("0|ATTRIB|8|0|10|30|20|40|40|21|1|H|2|TAG|70|1|") << none << Box{};
        // The codes after 101 belong to the embedded object. Reading them as the attribute's own
        // would move it to (-150, -150) at a height of 50.
        QTest::newRow("ATTRIB's embedded MTEXT does not move it")
            << QByteArray("0|ATTRIB|8|0|10|30|20|40|40|21|1|H|2|TAG|70|0|101|Embedded Object|"
                          "10|-150|20|-150|40|50|")
            << none << B(34, 40, 48, 61);
        // Block text at (1, 0), 7 high: 2.33 to 7 across, 0 to 7 up; the
        // insert scales by 3, turns by 90 degrees and puts it at (30, 40).
        QTest::newRow("TEXT in a block, through the insert's transform")
            << QByteArray("0|INSERT|8|0|2|T|10|30|20|40|41|3|42|3|43|3|50|90|")
            << BlockText("T", "0|TEXT|8|0|10|1|20|0|40|7|1|H|") << B(9, 47, 30, 61);
        // placement() defines the layer OFF with colour -7; a negative colour switches a layer
        // off.
        QTest::newRow("TEXT on a hidden layer")
            << QByteArray("0|TEXT|8|OFF|10|30|20|40|40|21|1|H|") << none << Box{};
        QTest::newRow("TEXT in paper space") << TextH("67|1|") << none << Box{};
    }
    // Runs the whole way through files: writes the drawing, converts it, loads the result into
    // SourcePoints and measures the strokes found there.
    void placement() {
        QFETCH(QByteArray, entities);
        QFETCH(QByteArray, blocks);
        QFETCH(Box, box);
        const QString in = dir.filePath("placement.dxf");
        const QString out = dir.filePath("placement-out.dxf");
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Drawing(Frame + entities, blocks, "0|LAYER|2|OFF|70|0|62|-7|"));
        // Closed before the conversion opens the file by its path, so that no bytes are still held
        // in the buffer.
        file.close();
        ConvertOptions options;
        options.text = true;
        ConvertDrawing(in.toStdString(), out.toStdString(), options);
        LoadDrawing(out.toStdString());
        Box got;
        for (int k = 0; k < PointCount; ++k) {
            const Point3 v = SourcePoints[k];
            if (IsSeparator(v)) continue;
            const double x = v.x * 20, y = v.y * 20;                    // as written
            // Every point of the frame has a coordinate of 95 in size, while the farthest stroke
            // expected, at 103 units, is written as about 49, so this drops the frame alone.
            if (std::fabs(x) > 94.99 || std::fabs(y) > 94.99) continue; // the frame
            const double dx = x / FrameScale, dy = y / FrameScale;
            // The first point starts the box; growing the default one instead would always take in
            // the origin.
            got = got.empty ? B(dx, dy, dx, dy)
                            : B(std::min(got.x0, dx), std::min(got.y0, dy), std::max(got.x1, dx),
                                std::max(got.y1, dy));
        }
        QCOMPARE(got.empty, box.empty);
        if (box.empty) return;
        // In drawing units, which is 0.00475 in written ones: room for rounding on the way through
        // the file, yet far below the half units the cases differ by.
        const double tolerance = 0.01;
        const QString said =
            QStringLiteral("(%1, %2)-(%3, %4)").arg(got.x0).arg(got.y0).arg(got.x1).arg(got.y1);
        QVERIFY2(std::fabs(got.x0 - box.x0) < tolerance && std::fabs(got.y0 - box.y0) < tolerance &&
                     std::fabs(got.x1 - box.x1) < tolerance &&
                     std::fabs(got.y1 - box.y1) < tolerance,
                 qPrintable("the strokes span " + said));
    }

    // Strings no writer means: never a crash, never more than a bounded
    // string's strokes, the conversion's 5,000 points kept.
    void untrusted_data() {
        // An "H" flattens to three pieces and a "?" to two, which gives the counts below.
        QTest::addColumn<QByteArray>("entities");
        QTest::addColumn<int>("drawn");  // strings
        QTest::addColumn<int>("pieces"); // strokes flattened
        QTest::addColumn<int>("unreadable");
        const QByteArray many(100000, 'H');
        QByteArray chunks;
        for (int i = 0; i < 2000; ++i)
            chunks += "3|" + QByteArray(250, 'H') + "|";
        const int most = int(MostTextBytes);
        QTest::newRow("empty") << QByteArray("0|TEXT|8|0|10|0|20|0|40|1|1||") << 0 << 0 << 0;
        QTest::newRow("no text at all") << QByteArray("0|TEXT|8|0|10|0|20|0|40|1|") << 0 << 0 << 0;
        QTest::newRow("blanks only")
            << QByteArray("0|MTEXT|8|0|10|0|20|0|40|1|1|  \\P  |") << 0 << 0 << 0;
        QTest::newRow("bytes that are no UTF-8: a '?' each")
            << QByteArray("0|TEXT|8|0|10|0|20|0|40|1|1|\xff\xfe\xc3|") << 1 << 6 << 0;
        QTest::newRow("a character beyond the font: '?'")
            << QByteArray("0|MTEXT|8|0|10|0|20|0|40|1|1|\\U+4E2D|") << 1 << 2 << 0;
        // A height of zero or less draws nothing and is not reported, whereas one that is no
        // number or is absurdly large counts as unreadable.
        QTest::newRow("height 0") << QByteArray("0|TEXT|8|0|10|0|20|0|40|0|1|H|") << 0 << 0 << 0;
        QTest::newRow("height below 0")
            << QByteArray("0|TEXT|8|0|10|0|20|0|40|-3|1|H|") << 0 << 0 << 0;
        QTest::newRow("height not a number")
            << QByteArray("0|TEXT|8|0|10|0|20|0|40|nan|1|H|") << 0 << 0 << 1;
        QTest::newRow("height beyond any drawing")
            << QByteArray("0|TEXT|8|0|10|0|20|0|40|1e200|1|H|") << 0 << 0 << 1;
        // Height times width factor is 1e280, which a double can still hold; the text must count
        // as unreadable all the same.
        QTest::newRow("strokes beyond any drawing's reach")
            << QByteArray("0|TEXT|8|0|10|0|20|0|40|1e140|41|1e140|1|HH|") << 0 << 0 << 1;
        // A line of the file is read to its first 256 bytes; a longer MTEXT comes in chunks.
        QTest::newRow("100,000 characters on one line: the line's first 256")
            << "0|TEXT|8|0|10|0|20|0|40|1|1|" + many + "|" << 1 << 3 * int(Line::Capacity) << 0;
        // The chunks join to 500,000 letters, of which MostTextBytes are kept, at three strokes
        // each.
        QTest::newRow("2,000 chunks of an MTEXT")
            << QByteArray("0|MTEXT|8|0|10|0|20|0|40|1|") + chunks + "1|H|" << 1 << 3 * most << 0;
        QTest::newRow("10,000 paragraphs of nothing")
            << QByteArray("0|MTEXT|8|0|10|0|20|0|40|1|1|") +
                   QByteArray(10000, '\\').replace("\\", "\\P") + "|"
            << 0 << 0 << 0;
        // Taken from the paper space, as the model space has nothing: each
        // string goes with its text.
        QTest::newRow("texts only in paper space")
            << QByteArray("0|TEXT|8|0|67|1|10|0|20|0|40|1|1|H|0|LINE|8|0|67|1|10|0|20|0|11|1|21|0|"
                          "0|TEXT|8|0|67|1|10|5|20|0|40|1|1|??|")
            << 2 << 8 << 0;
        QTest::newRow("braces that never close")
            << QByteArray("0|MTEXT|8|0|40|1|1|{{{\\f|") << 0 << 0 << 0;
    }
    // Checks the counts twice over: first reading from memory and flattening, then, for rows that
    // draw something, through the full conversion of a file.
    void untrusted() {
        QFETCH(QByteArray, entities);
        QFETCH(int, drawn);
        QFETCH(int, pieces);
        QFETCH(int, unreadable);
        DrawingData data;
        data.readText = true;
        const QByteArray drawing = Drawing(entities);
        MemorySource source(test::View(drawing));
        ReadDrawingInput(
            source, "drawing", [](std::uint64_t) { return 0; }, data);
        TakeLayout(data, {});
        const FlatDrawing flat = FlattenDrawing(std::move(data));
        QCOMPARE(int(flat.report.lettered), drawn);
        QCOMPARE(int(flat.pieces.size()), pieces);
        QCOMPARE(int(flat.report.unreadable), unreadable);

        if (pieces == 0) return;
        // The whole conversion keeps to the display's 5,000 points.
        const QString in = dir.filePath("untrusted.dxf");
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Drawing(entities));
        file.close();
        ConvertReport report;
        ConvertOptions options;
        options.text = true;
        ConvertToText(in.toStdString(), report, options);
        // The breaks between strokes take up places in the display's list just as points do, so
        // both count towards the 5,000.
        QVERIFY(report.points + report.breaks <= 5000);
        QCOMPARE(int(report.lettered), drawn);
    }

    // Copies of a block of text are cut by the work of lettering them, their
    // strokes' points, not by their outlines' few.
    void blockOfTextCutByItsStrokes() {
        // The insert asks for 100 by 100 copies, 10,000 texts, far more than the work limit set
        // below allows.
        const QByteArray drawing =
            Drawing("0|INSERT|8|0|2|T|10|0|20|0|70|100|71|100|44|20|45|2|",
                    BlockText("T", "0|TEXT|8|0|10|0|20|0|40|1|1|HHHHHHHHHH|"));
        DrawingData data;
        data.readText = true;
        MemorySource source(test::View(drawing));
        ReadDrawingInput(
            source, "drawing", [](std::uint64_t) { return 0; }, data);
        Limits limits;
        limits.work = 20'000; // some 200 texts of 10 H's, 8 points each
        const FlatDrawing flat = FlattenDrawing(std::move(data), limits);
        // At 80 points a text, 20,000 allow at most 250. The lower bound makes sure the cut does
        // not come much too early.
        QVERIFY2(flat.report.lettered > 100 && flat.report.lettered <= 250,
                 qPrintable(QString::number(flat.report.lettered)));
        QVERIFY(flat.report.placementsCut > 0);
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestConvertLettering)
#include "tst_convertlettering.moc"
