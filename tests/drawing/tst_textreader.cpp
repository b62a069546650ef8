// The character rules of drawing files, fed to the reader as bytes. Every case
// runs with several refill sizes so that a line end, a group code or a word
// split between two reads is read like one that is not.

#include "IoError.h"
#include "TextReader.h"

#include <QTest>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

using namespace plimsek;

namespace {

// Size 1 splits the input at every byte, while 2, 3 and 7 let the splits fall at different places
// in a line. The last size is larger than any input used with this list, so the source hands over
// as much as it is asked for.
const std::size_t Chunks[] = {1, 2, 3, 7, 1 << 20};

// Makes a shortened line visible in a comparison: "<+blanks>" when nothing but blanks was cut off,
// "<+more>" when other characters were.
QString Text(const Line& line) {
    QString s = QString::fromLatin1(line.text.data(), int(line.text.size()));
    if (line.truncated) s += line.blankOverflow ? "<+blanks>" : "<+more>";
    return s;
}

// Reads with one Line object throughout, so a flag left over from a shortened line would show up
// as a mark on the next one.
QString AllLines(const QByteArray& bytes, std::size_t chunk) {
    MemorySource source(std::string_view(bytes.constData(), bytes.size()), chunk);
    TextReader reader(source);
    QStringList lines;
    Line line;
    // atEnd() is already true after a final line end, which is why "a\r\nb\r\n" gives two lines
    // and not a third, empty one.
    while (!reader.atEnd()) {
        reader.readLine(line);
        lines << Text(line);
    }
    return lines.join('|');
}

// The lines of `bytes` by the rules themselves, one byte at a time: a line
// ends at CR LF, a lone CR or a lone LF. Lines are short here.
QString LinesByRule(const QByteArray& bytes) {
    // An independent answer to compare the reader with, kept simple enough to check by eye. It has
    // no rule for Ctrl-Z and no limit on length, so its input must hold neither that byte nor a
    // line over 256 characters.
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            line += QLatin1Char(c);
            continue;
        }
        // Steps over the LF of a CR LF so that the pair counts as one end. An LF followed by CR
        // doesn't match and gives two ends, with an empty line between them.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        lines << line;
        line.clear();
    }
    // What follows the last line end counts as a line if there is anything in it, which matches
    // the reader being at its end after a final line end.
    if (!line.isEmpty()) lines << line;
    return lines.join('|');
}

} // namespace

class TestTextReader : public QObject {
    Q_OBJECT
private slots:
    void lines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << "a|b";
        QTest::newRow("lone LF") << QByteArray("a\nb\n") << "a|b";
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << "a|b";
        QTest::newRow("mixed") << QByteArray("a\rb\nc\r\nd") << "a|b|c|d";
        QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << "a||b";
        QTest::newRow("empty lines") << QByteArray("\r\n\r\nx") << "||x";
        QTest::newRow("no final line end") << QByteArray("a\r\nb") << "a|b";
        QTest::newRow("empty file") << QByteArray() << "";
        // The literal is split after \x1a because a hex escape takes every hex digit that follows:
        // "\x1ac" would be one escape and not Ctrl-Z and a 'c'.
        QTest::newRow("Ctrl-Z ends the file") << QByteArray("a\r\nb\x1a"
                                                            "c\r\nd\r\n")
                                              << "a|b";
        QTest::newRow("Ctrl-Z first") << QByteArray("\x1a"
                                                    "a\r\n")
                                      << "";
        QTest::newRow("other control bytes kept")
            << QByteArray("a\tb\x01\r\n") << QString::fromLatin1("a\tb\x01");
        // A Line keeps 256 characters, but the reader still goes on to the real line end: the next
        // line is "y", not the other 44 x's.
        QTest::newRow("long line kept in part")
            << QByteArray(300, 'x') + "\r\ny" << QString(256, 'x') + "<+more>|y";
        // The three characters of "1.5" and 253 blanks fill the 256 places. The 147 characters cut
        // off are all blanks, and that is reported apart from a loss of other text.
        QTest::newRow("long line of trailing blanks") << "1.5" + QByteArray(400, ' ') + "\r\n"
                                                      << "1.5" + QString(253, ' ') + "<+blanks>";
    }
    void lines() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, lines);
        for (std::size_t chunk : Chunks)
            QCOMPARE(AllLines(bytes, chunk), lines);
    }

    // Line ends are found a block of the buffer at a time: a line end at every
    // place of a block and of the one after it, lines that end where the
    // bytes in the buffer do (refills of every size, the buffer full), and
    // blocks that hold several line ends, each read as the rules say.
    void lineEndsAtEveryPlace_data() {
        QTest::addColumn<QByteArray>("eol");
        QTest::addColumn<int>("before"); // bytes of whole lines before the ones looked at
        QTest::newRow("CR LF") << QByteArray("\r\n") << 0;
        QTest::newRow("lone CR") << QByteArray("\r") << 0;
        QTest::newRow("lone LF") << QByteArray("\n") << 0;
        // Three line ends in a row, CR LF, LF and CR, so two empty lines must come out between the
        // text before and after them.
        QTest::newRow("mixed") << QByteArray("\r\n\n\r") << 0;
        // The buffer fills up near the lines looked at, and is moved along.
        const int nearFull = int(TextReader::BufferSize) - 150;
        // The line end under test moves from 150 bytes before the end of the buffer to 11 bytes
        // before it, and the lines that follow run across that end.
        QTest::newRow("CR LF where the buffer fills") << QByteArray("\r\n") << nearFull;
        QTest::newRow("lone CR where the buffer fills") << QByteArray("\r") << nearFull;
    }
    void lineEndsAtEveryPlace() {
        QFETCH(QByteArray, eol);
        QFETCH(int, before);
        // Builds exactly `before` bytes: whole lines of 50 bytes, then up to 50 v's without a line
        // end. The v's join the a's added below into one line of at most 50 + 139 characters,
        // still short enough to be kept whole.
        QByteArray start;
        while (start.size() + 50 < before)
            start += QByteArray(48, 'w') + "\r\n";
        start += QByteArray(before - start.size() > 0 ? before - start.size() : 0, 'v');
        for (int place = 0; place < 140; ++place) {
            // The a's push the line end one byte further on each round. The lengths that follow go
            // 0 to 8 one by one, then 10, 12, 14, 16, 19 and on in growing steps; each line ends
            // with the last one or two bytes of eol, so with CR LF some end in a lone LF.
            QByteArray bytes = start + QByteArray(place, 'a') + eol;
            // Then lines of every length up to two blocks, and a last line without an end.
            for (int length = 0; length < 130; length += 1 + length / 8)
                bytes += QByteArray(length, char('b' + length % 20)) + eol.right(1 + length % 2);
            bytes += "end";
            // Worked out once for each place, since the size of the reads must make no difference
            // to the lines.
            const QString expected = LinesByRule(bytes);
            for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{64},
                                      std::size_t{100}, std::size_t{1} << 20}) {
                if (before > 0 && chunk < 64) continue; // a second's work, no more cases
                // The message names the place and the read size, as the row's name alone would not
                // tell which of the many combinations failed.
                QVERIFY2(AllLines(bytes, chunk) == expected,
                         qPrintable(
                             QStringLiteral("line end at %1, reads of %2").arg(place).arg(chunk)));
            }
        }
    }

    // Each pair as "code=value"; "error" where reading the code fails, and then
    // the line tryReadGroupCode() leaves the reader at: the bad code's own line
    // when the code began it, the next one otherwise.
    void groupCodes_data() {
        // `after` is compared in the rows that fail; in the others it stays empty and is not
        // looked at.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("pairs");
        QTest::addColumn<QString>("after");
        QTest::newRow("plain") << QByteArray("0\r\nVERTEX\r\n10\r\n1.5\r\n") << "0=VERTEX 10=1.5"
                               << "";
        QTest::newRow("right-aligned")
            << QByteArray("  0\r\nSEQEND\r\n 10\r\n2\r\n") << "0=SEQEND 10=2"
            << "";
        QTest::newRow("blanks, tabs and empty lines before")
            << QByteArray("\r\n \t\r\n  20\r\nv\r\n") << "20=v"
            << "";
        // The code ends at the first blank and the rest of its line is skipped. Without a blank
        // the whole word has to be a number, so "1.0" below is an error and not code 1.
        QTest::newRow("rest of the line dropped") << QByteArray("10 junk\r\nv\r\n") << "10=v"
                                                  << "";
        QTest::newRow("signs") << QByteArray("+5\r\na\r\n-5\r\nb\r\n") << "5=a -5=b"
                               << "";
        QTest::newRow("int32 limits")
            << QByteArray("2147483647\r\na\r\n-2147483648\r\nb\r\n") << "2147483647=a -2147483648=b"
            << "";
        // The line has 33 characters, 31 zeros and "10". The first 32 end in the 1, so the code is
        // 1; the last 0 is dropped with the rest of the line.
        QTest::newRow("only 32 characters taken") << QByteArray(31, '0') + "10\r\nv\r\n"
                                                  << "1=v"
                                                  << "";
        // The search for a code passes over blanks and line ends and meets the end of the file.
        // That counts as code 0 with an empty value, not as an error.
        QTest::newRow("only blanks left is code 0")
            << QByteArray("10\r\nv\r\n  \r\n\r\n") << "10=v 0="
            << "";
        QTest::newRow("Ctrl-Z after the code") << QByteArray("10\x1a\r\nv\r\n") << "10="
                                               << "";
        // One past the largest int32, and the next row one past the smallest: out of range is an
        // error, not a wrapped or clipped code.
        QTest::newRow("too large") << QByteArray("2147483648\r\nv\r\n") << "error"
                                   << "2147483648";
        QTest::newRow("too small") << QByteArray("-2147483649\r\nv\r\n") << "error"
                                   << "-2147483649";
        QTest::newRow("decimal point") << QByteArray("1.0\r\nv\r\n") << "error"
                                       << "1.0";
        // The pairs read before the bad code stay valid, so the expected text has "10=v" in front
        // of the error.
        QTest::newRow("letters") << QByteArray("10\r\nv\r\nSECTION\r\nv\r\n") << "10=v error"
                                 << "SECTION";
        QTest::newRow("sign alone") << QByteArray("-\r\nv\r\n") << "error"
                                    << "-";
        QTest::newRow("two signs") << QByteArray("+-1\r\nv\r\n") << "error"
                                   << "+-1";
        QTest::newRow("hex") << QByteArray("0x10\r\nv\r\n") << "error"
                             << "0x10";
        // The empty line is passed over and VERTEX then begins its own line, so the reader is left
        // at that line and it can be read whole as text.
        QTest::newRow("bad code after an empty line")
            << QByteArray("\r\nVERTEX\r\nv\r\n") << "error"
            << "VERTEX";
        // Blanks stand before the bad code on its line, so the reader does not go back to it: the
        // next line read is "v". A tab, in the row below, counts the same.
        QTest::newRow("bad code after blanks") << QByteArray("\r\n  x1 y\r\nv\r\n") << "error"
                                               << "v";
        QTest::newRow("bad code after a tab") << QByteArray("\tVERTEX\rv\r") << "error"
                                              << "v";
        // The bad code is longer than the 32 characters taken for a number, yet all 40 must come
        // back when its line is read.
        QTest::newRow("long bad code") << QByteArray(40, 'x') + "\r\nv\r\n"
                                       << "error" << QString(40, 'x');
    }
    void groupCodes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, pairs);
        QFETCH(QString, after);
        for (std::size_t chunk : Chunks) {
            MemorySource source(std::string_view(bytes.constData(), bytes.size()), chunk);
            TextReader reader(source);
            QStringList got;
            Line value;
            // The try block encloses the whole loop, so the first bad code ends the reading and
            // "error" is the last thing recorded.
            try {
                while (!reader.atEnd()) {
                    const std::int32_t code = reader.readGroupCode();
                    reader.readLine(value);
                    got << QString::number(code) + "=" + Text(value);
                }
            } catch (const IoError& e) {
                QCOMPARE(QString(e.what()), QString("Invalid numeric input"));
                got << "error";
            }
            QCOMPARE(got.join(' '), pairs);

            // The first source is used up by now, so tryReadGroupCode() gets a fresh one over the
            // same bytes. It must yield the same pairs as readGroupCode() and report a failure by
            // its result instead of an exception.
            MemorySource again(std::string_view(bytes.constData(), bytes.size()), chunk);
            TextReader tolerant(again);
            QStringList read;
            std::int32_t code = 0;
            while (!tolerant.atEnd()) {
                if (!tolerant.tryReadGroupCode(code)) {
                    // Reading a line straight after the failure shows where the reader was left.
                    tolerant.readLine(value);
                    read << "error";
                    QCOMPARE(Text(value), after);
                    break;
                }
                tolerant.readLine(value);
                read << QString::number(code) + "=" + Text(value);
            }
            QCOMPARE(read.join(' '), pairs);
        }
    }

    // found: whether skipToLine("VERTEX") stops; next: the line after it.
    void skipToLine_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("next");
        QTest::newRow("first line") << QByteArray("VERTEX\r\nnext\r\n") << true << "next";
        // The whole line has to match: one letter too many, behind the word or before it, is
        // passed over.
        QTest::newRow("after lines")
            << QByteArray("0\r\nVERTEXX\r\nXVERTEX\r\nVERTEX\r\nnext") << true << "next";
        QTest::newRow("after lone LF") << QByteArray("a\nVERTEX\nnext") << true << "next";
        QTest::newRow("after lone CR") << QByteArray("a\rVERTEX\rnext") << true << "next";
        // The word may be ended by the end of the file instead of a line end. Nothing is left to
        // read then, so the next line is empty.
        QTest::newRow("last line, no line end") << QByteArray("a\r\nVERTEX") << true << "";
        QTest::newRow("inside a line") << QByteArray("a VERTEX\r\nb") << false << "";
        QTest::newRow("trailing blank") << QByteArray("VERTEX \r\nb") << false << "";
        QTest::newRow("leading blank") << QByteArray(" VERTEX\r\nb") << false << "";
        QTest::newRow("lower case") << QByteArray("vertex\r\nb") << false << "";
        QTest::newRow("cut short by the end") << QByteArray("a\r\nVERTE") << false << "";
        QTest::newRow("before Ctrl-Z") << QByteArray("VERTEX\x1a") << true << "";
        QTest::newRow("after Ctrl-Z") << QByteArray("a\x1a\r\nVERTEX\r\n") << false << "";
        // Ctrl-Z ends the file in the middle of the word, and the four letters before it are no
        // match.
        QTest::newRow("Ctrl-Z in the word") << QByteArray("VERT\x1aX\r\n") << false << "";
        // Every one of the 200000 V's could be the start of the word, but a match may begin only
        // at the start of a line.
        QTest::newRow("far in") << QByteArray(200000, 'V') + "\r\nVERTEX\r\nnext" << true << "next";
    }
    void skipToLine() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, found);
        QFETCH(QString, next);
        for (std::size_t chunk : Chunks) {
            MemorySource source(std::string_view(bytes.constData(), bytes.size()), chunk);
            TextReader reader(source);
            QCOMPARE(reader.skipToLine("VERTEX"), found);
            Line line;
            // Reading at the end of the file gives an empty line and no error, which the rows with
            // an empty `next` count on.
            reader.readLine(line);
            QCOMPARE(Text(line), next);
            // A search without success uses up the input, so a caller can't go on reading from
            // where it began.
            if (!found) QVERIFY(reader.atEnd());
        }
    }

    void convert_data() {
        const float inf = std::numeric_limits<float>::infinity();
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("value");
        QTest::newRow("plain") << "20.0" << 20.0f;
        QTest::newRow("leading spaces") << "   -3.25" << -3.25f;
        QTest::newRow("plus sign") << "+7" << 7.0f;
        QTest::newRow("exponent") << "1.5E+3" << 1500.0f;
        QTest::newRow("negative exponent") << "25e-2" << 0.25f;
        QTest::newRow("point last") << "5." << 5.0f;
        QTest::newRow("point first") << ".5" << 0.5f;
        QTest::newRow("rounded to float") << "0.1" << 0.1f;
        QTest::newRow("trailing spaces") << "12.5   " << 12.5f;
        QTest::newRow("trailing tab") << "12.5\t" << 12.5f;
        // Spaces may lead a number but a tab may not, although the row above accepts one at the
        // end.
        QTest::newRow("leading tab") << "\t12.5" << 0.0f;
        QTest::newRow("two points") << "1.2.3" << 0.0f;
        QTest::newRow("exponent without digits") << "1e" << 0.0f;
        QTest::newRow("text after") << "12 m" << 0.0f;
        QTest::newRow("comma") << "12,5" << 0.0f;
        QTest::newRow("empty") << "" << 0.0f;
        QTest::newRow("point alone") << "." << 0.0f;
        QTest::newRow("sign alone") << "-" << 0.0f;
        // The C function strtod takes hex, "inf" and "nan"; here all three are malformed and give
        // 0. Infinity can still come from a number that is too large, as in the rows below.
        QTest::newRow("hex") << "0x10" << 0.0f;
        QTest::newRow("inf word") << "inf" << 0.0f;
        QTest::newRow("nan word") << "nan" << 0.0f;
        QTest::newRow("beyond float") << "1e39" << inf;
        QTest::newRow("beyond float, negative") << "-1e39" << -inf;
        QTest::newRow("beyond double") << "1e400" << inf;
        QTest::newRow("many digits") << "1" + QString(60, '0') << inf;
        QTest::newRow("below float") << "1e-50" << 0.0f;
        // One rounding from the text: this decimal lies just below the point halfway
        // from the largest float to 2^128, though its nearest double is that point.
        const float largest = std::numeric_limits<float>::max();
        // This is 2^128 - 2^103. A tie goes to the even neighbour, which here is 2^128, and that
        // is infinity as a float.
        const QString halfway = "340282356779733661637539395458142568448";
        // Rounding to a double first would land on the halfway point and then go on to infinity.
        // The text itself lies below it, so the largest float is right.
        QTest::newRow("just below overflow's halfway") << "3.4028235677973366e38" << largest;
        QTest::newRow("just below overflow's halfway, negative")
            << "-3.4028235677973366e38" << -largest;
        QTest::newRow("overflow's halfway, to even") << halfway << inf;
        QTest::newRow("overflow's halfway, negative") << "-" + halfway << -inf;
        QTest::newRow("overflow's halfway, as an exponent")
            << "3." + halfway.mid(1) + "e+38" << inf;
        QTest::newRow("just past overflow's halfway")
            << "340282356779733661637539395458142568449" << inf;
        QTest::newRow("just past overflow's halfway, negative")
            << "-340282356779733661637539395458142568449" << -inf;
        QTest::newRow("long, just below overflow's halfway")
            << "3.4028235677973366" + QString(300, '0') + "e38" << largest;
        QTest::newRow("long, overflow's halfway") << halfway + "." + QString(300, '0') << inf;
        // The value vanishes but its sign stays: the result is negative zero, which the signbit
        // check in convert() tells from 0.
        QTest::newRow("below double") << "-1e-400" << -0.0f;
        // Longer than a line the reader keeps, still the number it is.
        QTest::newRow("long fraction") << "1." + QString(400, '0') + "1" << 1.0f;
        QTest::newRow("long, negative") << "-1." + QString(400, '0') + "1" << -1.0f;
        QTest::newRow("long leading zeros") << QString(300, '0') + "12.5" << 12.5f;
        // 300 zeros after the point put the 1 at 10^-301, and the exponent 305 brings it back to
        // 10^4. The digits and the exponent must be combined before anything is judged too small
        // or too large.
        QTest::newRow("long tiny times exponent") << "0." + QString(300, '0') + "1e305" << 1e4f;
        QTest::newRow("long integer") << "1" + QString(300, '0') << inf;
        QTest::newRow("long integer, exponent") << "1" + QString(300, '0') + "e-300" << 1.0f;
        QTest::newRow("long below float") << "0." + QString(400, '0') + "1" << 0.0f;
        // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and the tie goes
        // to the even one. In the next row a 1 after 400 zeros breaks the tie upwards, so the
        // dropped digits can't be ignored.
        QTest::newRow("long halfway, to even") << "16777217." + QString(400, '0') << 16777216.0f;
        QTest::newRow("long just past halfway")
            << "16777217." + QString(400, '0') + "1" << 16777218.0f;
        // 1 + 2^-24, halfway between two floats; a digit past the kept ones
        // that is not 0 decides, wherever it stands among those dropped.
        QTest::newRow("long past halfway, zeros last")
            << "1.000000059604644775390625" + QString(300, '0') + "1" + QString(50, '0')
            << 1.00000011920928955078125f;
        // Characters beyond the kept part are still checked: an x after 400 zeros makes the whole
        // text malformed, so the result is 0 and not 1.
        QTest::newRow("long, text after") << "1." + QString(400, '0') + "x" << 0.0f;
        QTest::newRow("long, two points") << "1." + QString(300, '0') + ".5" << 0.0f;
    }
    void convert() {
        QFETCH(QString, text);
        QFETCH(float, value);
        const QByteArray bytes = text.toLatin1();
        const float got = ConvertValue(std::string_view(bytes.constData(), bytes.size()));
        // Exact: a fuzzy compare would not see a float rounded the wrong way.
        QVERIFY2(got == value, qPrintable(QString::number(got, 'g', 9)));
        // 0.0 == -0.0 holds, so the comparison above does not see a lost sign.
        QCOMPARE(std::signbit(got), std::signbit(value));
    }

    // The double conversion takes the very same texts and keeps what a float
    // cannot: the grammar's refusals give 0 here as well.
    void convertDouble_data() {
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // Floats near a million are 0.0625 apart, so a float would lose the .01; a result that had
        // passed through one would fail here.
        QTest::newRow("large with small details") << "1000000.01" << 1000000.01;
        QTest::newRow("leading spaces, sign") << "  -0.1" << -0.1;
        QTest::newRow("exponent") << "2.5e-3" << 0.0025;
        QTest::newRow("trailing blanks") << "7.5 \t" << 7.5;
        QTest::newRow("beyond float, not double") << "1e39" << 1e39;
        QTest::newRow("leading tab") << "\t1" << 0.0;
        QTest::newRow("text after") << "1.5mm" << 0.0;
        QTest::newRow("two points") << "1.2.3" << 0.0;
        QTest::newRow("beyond double") << "-1e400" << -inf;
        QTest::newRow("below double") << "1e-400" << 0.0;
        QTest::newRow("long fraction") << "0.1" + QString(400, '0') << 0.1;
        QTest::newRow("long integer") << "1" + QString(400, '0') << inf;
        QTest::newRow("long, text after") << "1." + QString(400, '0') + "x" << 0.0;
        // Where summing digits or scaling by powers of 0.1 would round wrongly.
        QTest::newRow("tenths") << "0.3" << 0.3;
        // 2^53 + 1 is the first whole number a double can't hold. It lies halfway between two
        // doubles, and the even one is 2^53.
        QTest::newRow("past 2^53, to even") << "9007199254740993" << 9007199254740992.0;
        QTest::newRow("more digits than a double keeps")
            << "123456789.123456789" << 123456789.123456789;
        // 10^22 is the largest power of ten that a double holds exactly. The 23 decimals of the
        // next row go beyond it, where dividing by a rounded power could give a neighbouring
        // double.
        QTest::newRow("22 decimals") << "0.0000000000000000000001" << 1e-22;
        QTest::newRow("23 decimals") << "0.00000000000000000000001" << 1e-23;
        QTest::newRow("negative zero") << "-0.0" << -0.0;
        QTest::newRow("no integer digits") << "+.5" << 0.5;
        QTest::newRow("no decimals") << "5." << 5.0;
    }
    void convertDouble() {
        QFETCH(QString, text);
        QFETCH(double, value);
        const QByteArray bytes = text.toLatin1();
        const double got = ConvertDouble(std::string_view(bytes.constData(), bytes.size()));
        QVERIFY2(got == value, qPrintable(QString::number(got, 'g', 17)));
        QCOMPARE(std::signbit(got), std::signbit(value));
        // A line too long to keep whole is read through the scanner, to the same double.
        const QByteArray line = bytes + QByteArray(Line::Capacity + 10, ' ') + "\r\n";
        // The blanks added at the end don't change the value but make the line longer than a Line
        // keeps. Reads of 7 bytes split it many times.
        MemorySource source(std::string_view(line.constData(), line.size()), 7);
        TextReader reader(source);
        Line read;
        reader.readLine(read);
        // Without this check the row could pass on a line kept whole, and the path for long lines
        // would not have been tried.
        QVERIFY(read.truncated);
        QVERIFY2(ConvertDouble(read) == value, qPrintable(QString::number(ConvertDouble(read))));
    }

    // Decimals of every length and scale as writers print them are the very
    // doubles of a correctly rounded conversion.
    void convertDoubleRounding() {
        // A fixed start value gives the same 100000 numbers on each run, so a failure can be
        // repeated. The multiplication wraps modulo 2^64, which is well defined for an unsigned
        // type.
        std::uint64_t state = 0x9e3779b97f4a7c15;
        auto next = [&state](int n) {
            state = state * 6364136223846793005 + 1442695040888963407;
            // Uses the upper 31 bits, because the low bits of such a generator repeat after short
            // periods. The result is from 0 to n - 1.
            return static_cast<int>((state >> 33) % n);
        };
        for (int i = 0; i < 100000; ++i) {
            std::string digits;
            // Up to 19 digits before the point and 24 after it: more than the 17 significant
            // digits that tell any two doubles apart, so many of the texts need real rounding.
            const int integers = next(20);
            const int decimals = next(25);
            for (int k = 0; k < integers + decimals; ++k)
                digits += char('0' + next(10));
            // Counted from the back: "12345" with 2 decimals becomes "123.45", and with 5 it
            // becomes ".12345", without integer digits.
            if (decimals > 0) digits.insert(digits.size() - decimals, 1, '.');
            if (digits.empty() || digits == ".") continue;
            double expected = 0;
            // std::from_chars gives the double nearest to the text and serves as the reference. It
            // sees the digits without a sign; the sign is added to the text and the expected value
            // separately, on every second round.
            std::from_chars(digits.data(), digits.data() + digits.size(), expected);
            const std::string text = (i % 2 ? "-" : "") + digits;
            const double got = ConvertDouble(text);
            QVERIFY2(got == (i % 2 ? -expected : expected), text.c_str());
        }
    }

    // A value line longer than the reader keeps, in the buffer or past it,
    // converts as its whole text would.
    void convertLongLine_data() {
        // The rows of 1000 characters are longer than a Line keeps, and those of 200000 also go
        // past the reader's buffer, so the rest of the line has to be taken in while the buffer is
        // refilled.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<float>("value");
        QTest::newRow("blanks after") << "  2.5" + QByteArray(1000, ' ') << 2.5f;
        QTest::newRow("digits after") << "2.5" + QByteArray(1000, '0') + "1" << 2.5f;
        QTest::newRow("text after") << "2.5" + QByteArray(1000, ' ') + "x" << 0.0f;
        QTest::newRow("past the buffer") << "1." + QByteArray(200000, '0') + "1" << 1.0f;
        // 10^200000 is far beyond a double, but with the exponent the value is exactly 1. Every
        // dropped digit has to be counted to get there.
        QTest::newRow("past the buffer, exponent")
            << "1" + QByteArray(200000, '0') + "e-200000" << 1.0f;
        QTest::newRow("past the buffer, just past halfway")
            << "16777217." + QByteArray(200000, '0') + "1" << 16777218.0f;
    }
    void convertLongLine() {
        QFETCH(QByteArray, line);
        QFETCH(float, value);
        // The short second line shows that the reader stands at the right place after a long one.
        const QByteArray bytes = line + "\r\n2\r\n";
        for (std::size_t chunk : Chunks) {
            MemorySource source(std::string_view(bytes.constData(), bytes.size()), chunk);
            TextReader reader(source);
            Line read;
            reader.readLine(read);
            QVERIFY(read.truncated);
            // Converted before the next readLine(), which puts another line into the same object.
            const float got = ConvertValue(read);
            QVERIFY2(got == value, qPrintable(QString::number(got, 'g', 9)));
            reader.readLine(read);
            QCOMPARE(ConvertValue(read), 2.0f);
        }
    }
};

QTEST_APPLESS_MAIN(TestTextReader)
#include "tst_textreader.moc"
