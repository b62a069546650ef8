// The summary's entity count, made in the same pass as the load: it must give
// the tables the display's own load gives, and the counts that a plain reading
// of the whole file, pair by pair from its start, finds. Both are checked on
// hand-made files where the two readings could part (a VERTEX where a group
// code belongs, a bad code in what the display skips) and on every file of the
// fuzzer's corpus and the test fixtures.

#include "DrawingTestSupport.h"
#include "EntityCounts.h"
#include "IoError.h"
#include "LoadDrawingFrom.h"
#include "LoadSummary.h"

#include <QDir>
#include <QTest>

#include <map>
#include <string>

using namespace plimsek;
using namespace plimsek::test;

namespace {

// Refill sizes for MemorySource. With 1 every byte comes alone, so lines and CR LF pairs are split
// between refills; 1 << 20 is larger than each hand-made case.
const std::size_t Chunks[] = {1, 2, 7, 1 << 20};

// Borrows the bytes without copying them, so the QByteArray must outlive the view.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The counts as "NAME=n ...", by name, then "stopped" when a bad code ended them.
QString CountsText(const EntityCounts& counts) {
    QStringList parts;
    // Nothing is sorted here: the text is by name because kinds() gives that order.
    // WholeFileCounts gets the same order from its std::map, and Mismatch compares the two texts
    // as they are.
    for (const EntityCounts::Kind& kind : counts.kinds())
        parts << QString::fromLatin1(kind.name.data(), int(kind.name.size())) + "=" +
                     QString::number(kind.count);
    if (!counts.complete()) parts << "stopped";
    return parts.join(' ');
}

// The plain reading: every pair from the start of the file, the section and
// the name of each code 0 pair looked at directly.
QString WholeFileCounts(std::string_view bytes, std::size_t chunk) {
    MemorySource source(bytes, chunk);
    TextReader reader(source);
    Line value;
    std::map<std::string, long long> byName;
    bool inEntities = false;
    bool sectionName = false;
    bool stopped = false;
    try {
        while (!reader.atEnd()) {
            const int code = reader.readGroupCode();
            reader.readLine(value);
            // Tested before sectionName is set again, because the section's name stands in the
            // pair right after 0 SECTION. A name other than ENTITIES or BLOCKS turns counting off.
            if (sectionName && code == 2)
                inEntities = value.equals("ENTITIES") || value.equals("BLOCKS");
            sectionName = code == 0 && value.equals("SECTION");
            if (code != 0) continue;
            // Cleared before the test below, so ENDSEC itself is not counted, nor the 0 EOF that
            // follows it.
            if (value.equals("ENDSEC")) inEntities = false;
            const std::string name(value.view());
            // VERTEX and SEQEND belong to a POLYLINE already counted at its own pair; BLOCK and
            // ENDBLK only enclose the entities of a block.
            if (!inEntities || name == "VERTEX" || name == "SEQEND" || name == "BLOCK" ||
                name == "ENDBLK")
                continue;
            // Once MaxKinds names are held, a new name is passed over, but names already held go
            // on counting.
            if (byName.count(name) || byName.size() < EntityCounts::MaxKinds) ++byName[name];
        }
    } catch (const IoError&) {
        // The counts made before the bad code stay and are reported with "stopped" after them.
        stopped = true;
    }
    QStringList parts;
    for (const auto& [name, count] : byName)
        parts << QString::fromLatin1(name.data(), int(name.size())) + "=" + QString::number(count);
    if (stopped) parts << "stopped";
    return parts.join(' ');
}

// What one load leaves behind, copied out of the global tables and LastLoadSummary because the
// next load overwrites them.
struct Load {
    TablesSnapshot tables;
    LoadSummary summary;
    QString error;
};

// With no counts this is the display's own call of LoadDrawingFrom, with an EntityCounts the
// counting one; all else is the same for both.
template <typename... Counts>
Load LoadFrom(std::string_view bytes, std::size_t chunk, Counts&... counts) {
    // Both loads start from equal tables, so a difference afterwards comes from the load itself.
    ZeroTables();
    MemorySource source(bytes, chunk);
    Load load;
    try {
        LoadDrawingFrom(source, counts...);
    } catch (const IoError& e) {
        load.error = e.what();
    }
    // Taken after the catch, so failed loads are compared too.
    load.tables = TablesSnapshot::Take();
    load.summary = LastLoadSummary;
    return load;
}

// Empty when the counting load matches the display's and the plain reading.
QString Mismatch(std::string_view bytes, std::size_t chunk, QString* countsText = nullptr) {
    const Load plain = LoadFrom(bytes, chunk);
    EntityCounts counts;
    const Load counting = LoadFrom(bytes, chunk, counts);
    if (!(counting.tables == plain.tables) || counting.error != plain.error ||
        counting.summary.polylinesRead != plain.summary.polylinesRead ||
        counting.summary.verticesDropped != plain.summary.verticesDropped ||
        counting.summary.endsInsidePolyline != plain.summary.endsInsidePolyline)
        return "the tables differ from the display's load";
    // Handed to the caller before the error test below, so countsText is set for a failed load as
    // well, but not when the tables differ.
    const QString got = CountsText(counts);
    if (countsText) *countsText = got;
    if (!plain.error.isEmpty()) return {}; // a failed load shows no counts
    const QString whole = WholeFileCounts(bytes, chunk);
    return got == whole ? QString() : "counted " + got + ", the whole file holds " + whole;
}

} // namespace

class TestEntityCounts : public QObject {
    Q_OBJECT
private slots:
    void countsInTheLoadsPass_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("counts");
        const QByteArray polyline = "  0|POLYLINE| 66|1|  0|VERTEX| 10|1| 20|2|  0|SEQEND|";
        const QByteArray line = "  0|LINE|  8|0| 10|1| 20|2|";
        QTest::newRow("entities and blocks")
            << Dxf("  0|SECTION|  2|BLOCKS|  0|BLOCK|  2|B|" + line +
                   "  0|ENDBLK|  0|ENDSEC|"
                   "  0|SECTION|  2|ENTITIES|" +
                   line + "  0|ARC| 40|1|" + polyline + "  0|INSERT|  2|B|  0|ENDSEC|  0|EOF|")
            << "ARC=1 INSERT=1 LINE=2 POLYLINE=1";
        QTest::newRow("other sections not counted")
            << Dxf("  0|SECTION|  2|TABLES|  0|TABLE|  2|LAYER|  0|LAYER|  2|0|  0|ENDTAB|"
                   "  0|ENDSEC|  0|SECTION|  2|ENTITIES|" +
                   line + "  0|ENDSEC|  0|EOF|")
            << "LINE=1";
        QTest::newRow("between and inside polylines")
            << Dxf("  0|SECTION|  2|ENTITIES|" + polyline + line + "  0|CIRCLE|" + polyline +
                   "  0|POLYLINE|  0|VERTEX| 10|5|" + line + "  0|ENDSEC|")
            << "CIRCLE=1 LINE=2 POLYLINE=3";
        // VERTEX is here the value of a code 8, a layer name, so it neither starts a vertex nor
        // hides the ARC after it.
        QTest::newRow("a layer named VERTEX")
            << Dxf("  0|SECTION|  2|ENTITIES|  0|LINE|  8|VERTEX| 10|1|  0|ARC|" + polyline +
                   "  0|ENDSEC|")
            << "ARC=1 LINE=1 POLYLINE=1";
        // After the pair 20, 2 a code is due and VERTEX stands there. The count stops at it, so
        // the second LINE is missing from the result.
        QTest::newRow("VERTEX where a code belongs")
            << Dxf("  0|SECTION|  2|ENTITIES|" + line + "VERTEX| 10|3| 20|4|  0|SEQEND|" + line +
                   "  0|ENDSEC|")
            << "LINE=1 stopped";
        QTest::newRow("bad code in the skipped part")
            << Dxf("  0|SECTION|  2|ENTITIES|  0|LINE|  x|1|" + polyline + line + "  0|ENDSEC|")
            << "LINE=1 stopped";
        QTest::newRow("bad code after blanks, then VERTEX")
            << Dxf("  0|SECTION|  2|ENTITIES|  0|LINE| |  VERTEX|VERTEX| 10|3|  0|SEQEND|")
            << "LINE=1 stopped";
        // The extra empty lines all stand before a group code, where they are skipped; before a
        // value they would be the value.
        QTest::newRow("empty lines before codes")
            << Dxf("|  0|SECTION||  2|ENTITIES|||" + line + "|" + polyline + "  0|ENDSEC|")
            << "LINE=1 POLYLINE=1";
        // The blanks left before the end read as a code 0 with an empty value. That counts as an
        // entity without a name, written "=1" and sorted before LINE.
        QTest::newRow("blank lines at the end")
            << Dxf("  0|SECTION|  2|ENTITIES|" + line + "| |") << "=1 LINE=1";
        QTest::newRow("lone LF and CR line ends")
            << QByteArray("  0\nSECTION\r  2\nENTITIES\n  0\rLINE\n  0\nPOLYLINE\r  0\nVERTEX\n"
                          "  0\rSEQEND\n  0\nENDSEC\n")
            << "LINE=1 POLYLINE=1";
        // 70 different names, E100 to E169, of which the first 64 are expected, E100 to E163.
        QByteArray many = "  0|SECTION|  2|ENTITIES|";
        for (int k = 0; k < 70; ++k)
            many += "  0|E" + QByteArray::number(100 + k) + "|";
        QStringList first;
        for (int k = 0; k < 64; ++k)
            first << QStringLiteral("E%1=1").arg(100 + k);
        QTest::newRow("names past the bound") << Dxf(many) << first.join(' ');
    }
    void countsInTheLoadsPass() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, counts);
        for (std::size_t chunk : Chunks) {
            QString got;
            const QString mismatch = Mismatch(View(bytes), chunk, &got);
            // The two readings are compared first, then the counts written by hand, which would
            // also show an error common to both readings.
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            QCOMPARE(got, counts);
        }
    }

    // Read as the fuzzer reads them: the first byte picks the refill size.
    void countsInTheLoadsPassOnEveryKnownFile() {
        QStringList files;
        for (const char* folder : {FUZZ_CORPUS, FIXTURES_DIR})
            for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
                files << file.filePath();
        // A wrong folder path gives an empty list, and the loop would then pass without checking a
        // file.
        QVERIFY(files.size() > 100);
        for (const QString& name : files) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            if (bytes.isEmpty()) continue;
            // Plain char may be signed; a byte from 128 up would then be negative and pass the
            // test below.
            const auto first = static_cast<unsigned char>(bytes[0]);
            // 0 gives a chunk of 1 and 127 one of 128, so the chunk is never 0; larger bytes give
            // a full buffer.
            const std::size_t chunk = first < 128 ? first + 1 : TextReader::BufferSize;
            // The first byte is dropped from the fixtures too, though there it is part of the
            // drawing. No counts are known for these files, so only the agreement of the readings
            // is checked.
            const QString mismatch = Mismatch(View(bytes).substr(1), chunk);
            QVERIFY2(mismatch.isEmpty(), qPrintable(name + ": " + mismatch));
        }
    }
};

QTEST_APPLESS_MAIN(TestEntityCounts)
#include "tst_entitycounts.moc"
