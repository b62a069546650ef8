// LoadDrawing on small files written for each case: what lands in the tables,
// what a failed load leaves behind (nothing), and what each error says.

#include "DrawOrder.h"
#include "DrawingTestSupport.h"
#include "ErrorText.h"
#include "IoError.h"
#include "IoErrorMessage.h"
#include "LoadDrawing.h"
#include "LoadSummary.h"

#include <QTest>

#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace plimsek;
using namespace plimsek::test;

namespace {

// One polyline of n vertices at (1, k), k = 1..n, in file units of 20.
QByteArray Polyline(int vertices) {
    // Each vertex gives both its 10 and its 20, so no coordinate carries over from the one before
    // it. Polyline(3) loads as (1,1) (1,2) (1,3) and the separator that SEQEND adds: 4 entries.
    QByteArray text = "  0\r\nPOLYLINE\r\n  8\r\n0\r\n 66\r\n1\r\n";
    for (int k = 1; k <= vertices; ++k)
        text += "  0\r\nVERTEX\r\n  8\r\n0\r\n 10\r\n20\r\n 20\r\n" + QByteArray::number(k * 20) +
                "\r\n";
    return text + "  0\r\nSEQEND\r\n";
}

// A count n takes n + 1 entries of SourcePoints, its vertices and one separator; the expected ends
// and totals below rest on that. Drawing({5, 2}) fills 6 + 3 = 9 entries.
QByteArray Drawing(const QList<int>& vertexCounts) {
    QByteArray text = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    for (int n : vertexCounts)
        text += Polyline(n);
    return text + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

// Turns a failure into text that can be compared. A load that succeeds gives "loaded", which
// matches no expected message, so a missing error fails the test.
QString LoadError(const std::filesystem::path& path) {
    try {
        LoadDrawing(path);
    } catch (const IoError& e) {
        return e.what();
    }
    return "loaded";
}

} // namespace

// The tables are globals that the tests share, so each test has to set its own starting state. dir
// lives as long as the test object: a file written by a _data function is still there when its
// rows run.
class TestLoadDrawing : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Qt Test calls this before each data row too, so a row can't pass on what the row before it
    // loaded.
    void init() { ZeroTables(); }

    // points: SourcePoints[0..PointCount) in drawing units; ends: PolylineEnds from 1 on.
    void loads_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("ends");
        // Coordinates are divided by 20, so 60.0 and 40.0 become (3,2). An end counts the
        // separator as well: two vertices and (0,0) give 3.
        QTest::newRow("walk-through")
            << Dxf("  0|POLYLINE|  8|0| 66|1| 10|0.0| 20|0.0|  0|VERTEX|  8|0| 10|20.0| 20|40.0| "
                   "30|0.0|  0|VERTEX| 10|60.0| 20|40.0|  0|SEQEND|  0|EOF|")
            << "(1,2) (3,2) (0,0)"
            << "3";
        // The first vertex has X alone and takes Y 0, the second keeps X 1, the third keeps Y 2.
        // The vertex of the second polyline gives neither and repeats (3,2): a new POLYLINE resets
        // nothing.
        QTest::newRow("X and Y carry over, from 0 at the start")
            << Dxf("0|VERTEX|10|20|0|VERTEX|20|40|0|VERTEX|10|60|0|SEQEND|0|POLYLINE|0|VERTEX|0|"
                   "SEQEND|")
            << "(1,0) (1,2) (3,2) (0,0) (3,2) (0,0)"
            << "4 6";
        // The one end is 4, not 2: an end comes from SEQEND, not from an entry that happens to be
        // (0,0).
        QTest::newRow("vertex at (0,0) is stored like a separator")
            << Dxf("0|VERTEX|10|20|20|20|0|VERTEX|10|0|20|0|0|VERTEX|10|20|0|SEQEND|")
            << "(1,1) (0,0) (1,0) (0,0)"
            << "4";
        QTest::newRow("no SEQEND: points counted, no end")
            << Dxf("0|VERTEX|10|20|20|20|0|SEQEND|0|POLYLINE|0|VERTEX|10|40|0|VERTEX|10|60|0|EOF|")
            << "(1,1) (0,0) (2,1) (3,1)"
            << "2";
        QTest::newRow("file ends right after a value: vertex not added")
            << Dxf("0|VERTEX|10|20|0|VERTEX|10|40") << "(1,0)"
            << "";
        // The extra line of blanks reads as one more group code, 0, and that completes the pending
        // vertex (2,0), which the row above loses.
        QTest::newRow("blanks after the last value add the vertex")
            << Dxf("0|VERTEX|10|20|0|VERTEX|10|40|  |") << "(1,0) (2,0)"
            << "";
        QTest::newRow("LF line ends")
            << QByteArray("0\nVERTEX\n10\n20\n20\n40\n0\nSEQEND\n") << "(1,2) (0,0)"
            << "2";
        QTest::newRow("CR line ends")
            << QByteArray("0\rVERTEX\r10\r20\r20\r40\r0\rSEQEND\r") << "(1,2) (0,0)"
            << "2";
        QTest::newRow("Ctrl-Z ends the file")
            << Dxf("0|VERTEX|10|20|0|SEQEND|\x1a|0|VERTEX|10|40|0|SEQEND|") << "(1,0) (0,0)"
            << "2";
        // The name has to match exactly. "VERTEX " opens nothing, so its X of 20 is not used and
        // the first SEQEND stores no separator; what remains is the second polyline, 2 entries
        // long.
        QTest::newRow("VERTEX with a trailing blank is not a vertex")
            << Dxf("0|VERTEX |10|20|0|SEQEND|0|VERTEX|10|40|0|SEQEND|") << "(2,0) (0,0)"
            << "2";
        // The SEQEND under code 8 closes the polyline, but the pending vertex waits for a code 0
        // and is lost. That leaves a lone separator with end 1; the next polyline takes two
        // entries and ends at 3.
        QTest::newRow("SEQEND ends a polyline whatever its code")
            << Dxf("0|VERTEX|10|20|8|SEQEND|0|VERTEX|10|40|0|SEQEND|") << "(0,0) (2,0) (0,0)"
            << "1 3";
        QTest::newRow("number with trailing blanks")
            << Dxf("0|VERTEX|10|20.0  |20|40\t|0|SEQEND|") << "(1,2) (0,0)"
            << "2";
        // The Y value starts with 300 zeros, more than the 256 characters a Line keeps. Converting
        // the kept part alone would give 0 instead of 40 / 20 = 2.
        QTest::newRow("coordinates longer than a line the reader keeps")
            << Dxf("0|VERTEX|10|20." + QByteArray(400, '0') + "1|20|" + QByteArray(300, '0') +
                   "40|0|SEQEND|")
            << "(1,2) (0,0)"
            << "2";
        // A malformed value sets the coordinate to 0 rather than leaving the earlier one in force,
        // so the second vertex is (0,0) and not (1,2) again. The "2O" holds a letter O.
        QTest::newRow("malformed numbers are 0")
            << Dxf("0|VERTEX|10|20|20|40|0|VERTEX|10|2O|20|4,0|0|SEQEND|") << "(1,2) (0,0) (0,0)"
            << "3";
        QTest::newRow("Z and other codes have no effect")
            << Dxf("0|VERTEX|30|99|10|20|20|40|70|32|42|1.5|0|SEQEND|") << "(1,2) (0,0)"
            << "2";
        QTest::newRow("LWPOLYLINE only")
            << Dxf("0|SECTION|2|ENTITIES|0|LWPOLYLINE|90|2|10|20|20|40|10|60|20|40|0|ENDSEC|0|EOF|")
            << ""
            << "";
        QTest::newRow("empty file") << QByteArray() << ""
                                    << "";
    }
    void loads() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, points);
        QFETCH(QString, ends);
        // Each row overwrites case.dxf. If writing fails, WriteFile returns an empty path, which
        // LoadDrawing refuses with an IoError, so the failure can't pass for an empty drawing.
        LoadDrawing(WriteFile(dir, "case.dxf", bytes).toStdString());
        QCOMPARE(SourceText(), points);
        QCOMPARE(EndsText(), ends);
    }

    // Whatever goes wrong, the display keeps the drawing it had, all four tables.
    void failedLoadChangesNothing_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        // One polyline of each size class, short, medium and long, so the draw order differs from
        // the file order and DrawPoints is not just a copy of SourcePoints. The test loads this
        // file again by its name.
        const QString good = WriteFile(dir, "good.dxf", Drawing({3, 12, 60}));
        // The bad code "1O" comes after a whole polyline of 4 vertices, so the load fails when it
        // already has points to store. It also stands after EOF, which shows that reading goes on
        // past that entry.
        QTest::newRow("bad group code")
            << WriteFile(dir, "bad.dxf", Drawing({4}) + Dxf("  0|VERTEX|1O|20|"))
            << "Invalid numeric input";
        QTest::newRow("missing file") << dir.filePath("none.dxf") << "File not found";
        QTest::newRow("missing folder") << dir.filePath("none/x.dxf") << "Invalid filename";
        QTest::newRow("file used as a folder") << good + "/x.dxf"
                                               << "Invalid filename";
        QTest::newRow("folder") << dir.path() << "File access denied";
#ifdef Q_OS_UNIX
        // /dev/zero opens without trouble and has no end, so it must be refused for what it is;
        // reading until the end would not return.
        QTest::newRow("device") << "/dev/zero"
                                << "File access denied";
        // A plain open of a FIFO for reading waits until somebody opens it for writing. Nobody
        // does here, so a load that opened it that way would hang instead of failing.
        const QString fifo = dir.filePath("fifo");
        QVERIFY(mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        QTest::newRow("FIFO, no writer") << fifo << "File access denied";
        const QByteArray socketPath = dir.filePath("socket").toLocal8Bit();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a small fixed array and a temporary folder can have a long name. The strict
        // comparison leaves at least one byte of the zeroed address after the path as its
        // terminator.
        QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding is what creates the socket file; nothing has to listen on it, since the load
        // meets it as a path.
        QVERIFY(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        ::close(listening); // the socket file stays
        QTest::newRow("socket") << QString::fromLocal8Bit(socketPath) << "File access denied";
#endif
        QTest::newRow("empty name") << QString() << "No drawing file name";
    }
    void failedLoadChangesNothing() {
        QFETCH(QString, path);
        QFETCH(QString, message);
        // A real drawing has to be loaded first: against the zeroed tables from init(), a failed
        // load that cleared everything would go unnoticed.
        LoadDrawing(dir.filePath("good.dxf").toStdString());
        const TablesSnapshot before = TablesSnapshot::Take();
        QCOMPARE(LoadError(path.toStdString()), message);
        QVERIFY(TablesSnapshot::Take() == before);
    }

#ifdef Q_OS_UNIX
    void unreadableFile() {
        if (geteuid() == 0) QSKIP("root reads every file");
        const QString path = WriteFile(dir, "locked.dxf", Drawing({2}));
        QVERIFY(chmod(path.toLocal8Bit().constData(), 0) == 0);
        QCOMPARE(LoadError(path.toStdString()), QString("File access denied"));
    }

    void tooManyOpenFiles() {
        // The file must be written before the limit drops, as creating it needs a descriptor too.
        const QString path = WriteFile(dir, "small.dxf", Drawing({2}));
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
        rlimit low = saved;
        // With a soft limit of 0 no new descriptor can be opened, while those already open keep
        // working. The hard limit stays as it was, so the soft one can be raised again without
        // privileges.
        low.rlim_cur = 0;
        QVERIFY(setrlimit(RLIMIT_NOFILE, &low) == 0);
        const QString error = LoadError(path.toStdString());
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the later tests unable to open files.
        setrlimit(RLIMIT_NOFILE, &saved);
        QCOMPARE(error, QString("Too many open files"));
    }
#endif

    // A reload of a smaller drawing must look exactly like a first load of it.
    void reloadMatchesFirstLoad() {
        // The large drawing fills 170 + 6 = 176 entries and the small one 7 + 2 = 9, so entries 9
        // to 175 would give away anything the reload left behind.
        const std::string large =
            WriteFile(dir, "large.dxf", Drawing({70, 3, 30, 8, 55, 4})).toStdString();
        const std::string small = WriteFile(dir, "small.dxf", Drawing({5, 2})).toStdString();
        LoadDrawing(small);
        const TablesSnapshot first = TablesSnapshot::Take();
        LoadDrawing(large);
        // Makes sure the large drawing really changed the tables; otherwise the comparison after
        // the second small load would prove nothing.
        QVERIFY(!(TablesSnapshot::Take() == first));
        LoadDrawing(small);
        QVERIFY(TablesSnapshot::Take() == first);
        QCOMPARE(DrawOrderTerminator(), 9);
    }

    // Files bigger than the tables keep what fits: see AddVertex in LoadDrawing.cpp.
    void overCapacity_data() {
        QTest::addColumn<QList<int>>("vertexCounts");
        QTest::addColumn<int>("pointCount");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("dropped");
        QTest::addColumn<int>("lastEnd");
        // 50 polylines of 99 vertices and a separator are exactly 5000 entries. In the next row
        // nothing is left for the extra vertex, and its polyline is read but not kept.
        QTest::newRow("exactly full") << QList<int>(50, 99) << 5000 << 50 << 0 << 5000;
        QTest::newRow("one vertex too many")
            << QList<int>(50, 99) + QList<int>{1} << 5000 << 50 << 1 << 5000;
        // One entry is held back for the separator: 4999 vertices stay and 6000 - 4999 = 1001 are
        // dropped.
        QTest::newRow("one long polyline") << QList<int>{6000} << 5000 << 1 << 1001 << 5000;
        // 49 whole polylines take 49 * 101 = 4949 entries. The 50th gets the other 51, 50 vertices
        // and a separator, so 50 + 10 * 100 = 1050 vertices are dropped.
        QTest::newRow("cut inside the 50th") << QList<int>(60, 100) << 5000 << 50 << 1050 << 5000;
        // Here the ends run out, not the points: all 600 * 2 = 1200 entries are stored, but the
        // last recorded end is that of polyline 500, at 1000.
        QTest::newRow("more than 500 polylines") << QList<int>(600, 1) << 1200 << 500 << 0 << 1000;
    }
    void overCapacity() {
        QFETCH(QList<int>, vertexCounts);
        QFETCH(int, pointCount);
        QFETCH(int, kept);
        QFETCH(int, dropped);
        QFETCH(int, lastEnd);
        LoadDrawing(WriteFile(dir, "big.dxf", Drawing(vertexCounts)).toStdString());
        QCOMPARE(PointCount, pointCount);
        QCOMPARE(LastLoadSummary.polylinesRead, int(vertexCounts.size()));
        QCOMPARE(LastLoadSummary.polylinesKept, kept);
        QCOMPARE(LastLoadSummary.verticesDropped, dropped);
        QCOMPARE(PolylineEnds[kept], lastEnd);
        // The entry after the last kept end must be 0, since that is where a walk such as EndsText
        // stops. When kept is the last index of the table there is no such entry to look at.
        if (kept < PolylineEndsSize - 1) QCOMPARE(PolylineEnds[kept + 1], 0);
        // The last kept polyline is closed, and the draw order fits with its terminator.
        QVERIFY(IsSeparator(SourcePoints[lastEnd - 1]));
        // Strictly less, because the terminator needs an entry of its own: a drawing that fills
        // all 5000 source entries puts it at index 5000.
        QVERIFY(DrawOrderTerminator() < DrawPointsSize);
        QVERIFY(IsSeparator(DrawPoints[DrawOrderTerminator()]));
    }

    void ioErrorMessage_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        // ENOENT alone doesn't tell a missing file from a missing folder. The message depends on
        // whether the folder in the path exists, and a bare name counts as being in an existing
        // one.
        QTest::newRow("missing file") << ENOENT << dir.filePath("x.dxf") << "File not found";
        QTest::newRow("bare name") << ENOENT << "x.dxf"
                                   << "File not found";
        QTest::newRow("missing folder") << ENOENT << dir.filePath("no/x.dxf") << "Invalid filename";
        QTest::newRow("not a folder") << ENOTDIR << "/etc/passwd/x"
                                      << "Invalid filename";
        QTest::newRow("EMFILE") << EMFILE << "x"
                                << "Too many open files";
        QTest::newRow("ENFILE") << ENFILE << "x"
                                << "Too many open files";
        QTest::newRow("EACCES") << EACCES << "x"
                                << "File access denied";
        QTest::newRow("EPERM") << EPERM << "x"
                               << "File access denied";
        QTest::newRow("EISDIR") << EISDIR << "x"
                                << "File access denied";
        // The number of EIO is taken from the platform, not written out, because errno values may
        // differ between systems.
        QTest::newRow("other") << EIO << "x" << QString("I/O error %1").arg(EIO);
    }
    void ioErrorMessage() {
        QFETCH(int, code);
        QFETCH(QString, path);
        QFETCH(QString, message);
        QCOMPARE(QString::fromStdString(IoErrorMessage(code, path.toStdString())), message);
    }

    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter") << "File not found"
                                << "File not found.";
        QTest::newRow("digit") << "I/O error 5"
                               << "I/O error 5.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        // The rule goes by the last character's code: one above '.' gets a full stop, '.' itself
        // and anything below it does not. '-' is the code just under '.', '/' the one just over
        // it.
        QTest::newRow("just below '.'") << "Wait -"
                                        << "Wait -";
        QTest::newRow("slash, just above") << "a/"
                                           << "a/.";
        // 0xE9 must be compared as unsigned. As a signed char it is -23, below '.', and the full
        // stop would be left out.
        QTest::newRow("high byte")
            << QString::fromLatin1("caf\xe9") << QString::fromLatin1("caf\xe9.");
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, text);
        // Latin-1 both ways keeps the high byte a single byte; UTF-8 would turn it into two.
        QCOMPARE(QString::fromLatin1(ErrorBoxText(message.toLatin1().toStdString())), text);
    }
};

QTEST_APPLESS_MAIN(TestLoadDrawing)
#include "tst_loaddrawing.moc"
