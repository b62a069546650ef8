// plimsek-inspect --table against fixture files, real drawings among them:
// the expected tables were worked out independently (fixtures/expected_table.py
// for the real ones, by hand for the others).

#include <QFile>
#include <QPointF>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the inspect tool as a child process on DXF files and compares what it prints and its exit
// status with expected values. Each test slot takes its rows from the matching _data function,
// except the one that lists the tool's shared libraries with ldd. Inputs are either fixtures,
// found by running the tool in the fixtures directory, or small drawings composed as text by the
// static helpers and saved by Write into a temporary directory that lives as long as the test
// object. A row thus carries just a file name or path, and the slot starts the tool afresh for it.
class TestDrawingReport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Gives back the full path, so a row can name the file whatever directory the tool runs in. An
    // empty string means the file could not be opened. The QFile closes on return, which puts the
    // bytes on disk before the tool is started.
    QString Write(const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(bytes);
        return file.fileName();
    }

    // `count` polylines of three vertices each, the last one cut off before its
    // SEQEND when `cut`.
    static QByteArray Polylines(int count, bool cut) {
        QByteArray dxf = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
        for (int i = 0; i < count; ++i) {
            dxf += "  0\r\nPOLYLINE\r\n 66\r\n1\r\n";
            for (int v = 1; v <= 3; ++v)
                dxf += "  0\r\nVERTEX\r\n 10\r\n" + QByteArray::number(v) + "\r\n 20\r\n1\r\n";
            // Leaves out the ENDSEC and EOF groups as well as the SEQEND, so the text stops right
            // after the third vertex. With count 3, two polylines are complete and the third is
            // open.
            if (cut && i == count - 1) return dxf;
            dxf += "  0\r\nSEQEND\r\n";
        }
        return dxf + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    }

    // One polyline of each number of vertices, in that order.
    static QByteArray OfSizes(const QList<int>& vertexCounts) {
        QByteArray dxf = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
        for (const int count : vertexCounts) {
            dxf += "  0\r\nPOLYLINE\r\n 66\r\n1\r\n";
            // x counts up from 1 while y stays 1, so a polyline of 50 vertices runs from (1,1) to
            // (50,1) without repeating a point.
            for (int v = 1; v <= count; ++v)
                dxf += "  0\r\nVERTEX\r\n 10\r\n" + QByteArray::number(v) + "\r\n 20\r\n1\r\n";
            dxf += "  0\r\nSEQEND\r\n";
        }
        return dxf + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    }

    // One polyline through the given points, in the drawing's units, in an
    // ENTITIES section after `before`.
    static QByteArray Through(const QList<QPointF>& points, const QByteArray& before = {}) {
        // `before` has to be whole entities, each starting with its own group code 0, because the
        // text goes in as it stands between the section's head and the POLYLINE.
        QByteArray dxf =
            "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n" + before + "  0\r\nPOLYLINE\r\n 66\r\n1\r\n";
        for (const QPointF& p : points)
            dxf += "  0\r\nVERTEX\r\n 10\r\n" + QByteArray::number(p.x()) + "\r\n 20\r\n" +
                   QByteArray::number(p.y()) + "\r\n";
        return dxf + "  0\r\nSEQEND\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    }

    static QByteArray Expected(const QString& name) {
        QFile file(QStringLiteral(FIXTURES_DIR "/") + name);
        // A fixture that cannot be opened yields a text naming it. An empty result would match a
        // tool that printed nothing, and the comparison would pass.
        return file.open(QIODevice::ReadOnly) ? file.readAll()
                                              : QByteArray("missing " + name.toUtf8());
    }

private slots:
    void table_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("status");
        for (const char* name : {"real-pe25", "real-gen2", "real-aw21", "real-crt", "float-limits"})
            QTest::newRow(name) << QStringList{QString(name) + ".dxf"} << QString(name) + ".table"
                                << 0;
        // Successive loads into the same tables, as reloads in the program: a
        // smaller drawing leaves nothing of the larger one, failures change nothing.
        QTest::newRow("reloads") << QStringList{"three.dxf", "walkthrough.dxf", "bad-code.dxf",
                                                "missing.dxf"}
                                 << "reloads.table" << 1;
    }
    void table() {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QFETCH(int, status);
        QProcess inspect;
        inspect.setWorkingDirectory(FIXTURES_DIR);
        inspect.start(TOOL_PATH, QStringList{"--table"} + files);
        // waitForFinished is also false when the program could not be started, so a wrong tool
        // path stops the test here.
        QVERIFY(inspect.waitForFinished(30000));
        // Comes before the exit code is looked at, since QProcess gives a meaningful code only
        // after a normal exit.
        QCOMPARE(inspect.exitStatus(), QProcess::NormalExit);
        QCOMPARE(inspect.readAllStandardOutput(), Expected(expected));
        QCOMPARE(inspect.exitCode(), status);
    }

    // Only a picture needs Qt and the GL driver; plimsek-picture has them.
    void readsWithoutQt() {
        QProcess ldd;
        ldd.start("ldd", {TOOL_PATH});
        QVERIFY(ldd.waitForFinished(30000));
        const QByteArray libraries = ldd.readAllStandardOutput();
        // Proves that ldd listed something. If it had failed, its empty output would pass every
        // check for an absent library below.
        QVERIFY2(libraries.contains("libc.so"), libraries.constData());
        // The names are matched as substrings: "libQt" covers any Qt module whatever its version,
        // and "libGL" also covers names such as libGLX.
        for (const char* library : {"libQt", "libEGL", "libGL", "libOpenGL"})
            QVERIFY2(!libraries.contains(library), libraries.constData());
    }

    // stdout and stderr: which one the text goes to, and how it starts.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("errors");
        QTest::newRow("help") << QStringList{"--help"} << 0
                              << QByteArray("usage: plimsek-inspect [--table] FILE...\n")
                              << QByteArray();
        QTest::newRow("help before a file") << QStringList{"--help", "x.dxf"} << 0
                                            << QByteArray("usage: plimsek-inspect") << QByteArray();
        QTest::newRow("version") << QStringList{"--version"} << 0
                                 << QByteArray("plimsek-inspect " PROJECT_VERSION "\n")
                                 << QByteArray();
        QTest::newRow("unknown option") << QStringList{"--tabel", "x.dxf"} << 2 << QByteArray()
                                        << QByteArray("usage: plimsek-inspect [--table] FILE...\n");
        QTest::newRow("no file") << QStringList{"--table"} << 2 << QByteArray()
                                 << QByteArray("usage: plimsek-inspect");
        // After "--" an argument is a file name even if it looks like an option. No such file
        // exists in the temporary directory, so the tool reports it as not loaded, on stdout, with
        // status 1 and not the 2 of a usage error.
        QTest::newRow("a file named --help") << QStringList{"--", "--help"} << 1
                                             << QByteArray("--help\n  not loaded") << QByteArray();
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, errors);
        QProcess inspect;
        inspect.setWorkingDirectory(dir.path());
        inspect.start(TOOL_PATH, arguments);
        QVERIFY(inspect.waitForFinished(30000));
        QCOMPARE(inspect.exitCode(), status);
        const QByteArray gotOut = inspect.readAllStandardOutput();
        const QByteArray gotErrors = inspect.readAllStandardError();
        // An empty expectation means the stream must stay silent. It needs a case of its own
        // because startsWith is true of every text when the prefix is empty.
        QVERIFY2(out.isEmpty() ? gotOut.isEmpty() : gotOut.startsWith(out), gotOut.constData());
        QVERIFY2(errors.isEmpty() ? gotErrors.isEmpty() : gotErrors.startsWith(errors),
                 gotErrors.constData());
    }

    // The summary tells a user what is not shown and why.
    void summaryNotes_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("shown");
        const QString convert = ": convert it with plimsek-convert";
        QTest::newRow("lightweight polylines")
            << "three.dxf"
            << "1 LWPOLYLINE entity is not shown" + convert << true;
        QTest::newRow("no advice to save as R12") << "three.dxf"
                                                  << "R12" << false;
        // The circle comes last here but first in the expected note, and the two lines are counted
        // together, so the note does not follow the file's order.
        const QByteArray lines = "  0\r\nLINE\r\n 10\r\n0\r\n  0\r\nLINE\r\n 10\r\n1\r\n"
                                 "  0\r\nCIRCLE\r\n 40\r\n1\r\n";
        QTest::newRow("other entities")
            << Write("lines.dxf", Through({{-50, -50}, {50, 50}}, lines))
            << "only polylines are shown; not shown: 1 CIRCLE, 2 LINE" + convert << true;
        QTest::newRow("more than 100") << "real-pe25.dxf"
                                       << "polylines after the 100th are not drawn" << true;
        QTest::newRow("counts") << "real-aw21.dxf"
                                << "long (50 vertices or more): 15, medium (10 to 49): 2" << true;
        QTest::newRow("counts at the classes' limits")
            << Write("limits.dxf", OfSizes({49, 50, 9, 10}))
            << "long (50 vertices or more): 1, medium (10 to 49): 2, short (fewer): 1" << true;
        const QString unterminated = "the file ends inside a polyline (no SEQEND)";
        QTest::newRow("cut off") << Write("cut.dxf", Polylines(3, true)) << unterminated << true;
        QTest::newRow("complete") << Write("whole.dxf", Polylines(3, false)) << unterminated
                                  << false;
        // Past the 500th, polylines keep their points but have no end recorded.
        QTest::newRow("more than 500 complete")
            << Write("many.dxf", Polylines(600, false)) << unterminated << false;

        // A 16:9 screen shows 177.8 units either side of the origin, 100 above and below.
        const QString off = "points fall off a 16:9 landscape screen, more than 177.8 units "
                            "left or right of the origin or 100 above or below it" +
                            convert;
        // (-200,0) is too far left, (0,120) too high and (170,-100.5) too low by half a unit;
        // (150,99) and (9,9) are on the screen, which makes 3 of 5.
        QTest::newRow("off the screen")
            << Write("off.dxf", Through({{-200, 0}, {150, 99}, {0, 120}, {170, -100.5}, {9, 9}}))
            << "3 of 5 " + off << true;
        // A y of exactly 100 or -100 still counts as on the screen, and 177.7 is just inside the
        // limit of 177.8.
        QTest::newRow("at the screen's edges")
            << Write("edges.dxf", Through({{-177.7, 100}, {177.7, -100}})) << off << false;
        QTest::newRow("off, past the 100th polyline only")
            << Write("late.dxf", Polylines(100, false) + Through({{500, 500}, {600, 600}})) << off
            << false;
        const QString speck = "the drawing is a speck";
        // x spans 40 to 59.5 and y spans 40 to 50, so the larger side is 19.5, just under the 20
        // units that make a tenth of 200.
        QTest::newRow("a speck")
            << Write("speck.dxf", Through({{40, 40}, {59.5, 45}, {45, 50}}))
            << speck +
                   ", 19.5 by 10 units, under a tenth of the screen's shorter side "
                   "(200 units)" +
                   convert
            << true;
        // The width is exactly 20, which is not under a tenth. The height of 1 does not matter, as
        // the larger side decides.
        QTest::newRow("a tenth wide")
            << Write("tenth.dxf", Through({{40, 40}, {60, 41}})) << speck << false;
        QTest::newRow("nothing drawn is no speck") << "bad-code.dxf" << speck << false;
    }
    void summaryNotes() {
        QFETCH(QString, file);
        QFETCH(QString, note);
        QFETCH(bool, shown);
        QProcess inspect;
        inspect.setWorkingDirectory(FIXTURES_DIR);
        inspect.start(TOOL_PATH, QStringList{file});
        QVERIFY(inspect.waitForFinished(30000));
        const QString out = inspect.readAllStandardOutput();
        // Checks both ways: the note must be there when `shown` is true and absent when it is
        // false. A failure prints the whole summary.
        QVERIFY2(out.contains(note) == shown, qPrintable(out));
    }
};

// No application object is created, so there is no event loop; the tests rely on QProcess's
// blocking waits instead.
QTEST_APPLESS_MAIN(TestDrawingReport)
#include "tst_drawingreport.moc"
