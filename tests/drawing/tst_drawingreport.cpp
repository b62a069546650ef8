// plimsek-inspect --table against fixture files, real drawings among them:
// the expected tables were worked out independently (fixtures/expected_table.py
// for the real ones, by hand for the others).

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestDrawingReport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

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
            if (cut && i == count - 1) return dxf;
            dxf += "  0\r\nSEQEND\r\n";
        }
        return dxf + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    }

    static QByteArray Expected(const QString& name) {
        QFile file(QStringLiteral(FIXTURES_DIR "/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll()
                                              : QByteArray("missing " + name.toUtf8());
    }

private slots:
    void table_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("status");
        for (const char* name : {"real-pe25", "real-gen2", "real-aw21", "real-crt"})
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
        QVERIFY(inspect.waitForFinished(30000));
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
        QVERIFY2(libraries.contains("libc.so"), libraries.constData());
        for (const char* library : {"libQt", "libEGL", "libGL", "libOpenGL"})
            QVERIFY2(!libraries.contains(library), libraries.constData());
    }

    void usage() {
        QProcess inspect;
        inspect.start(TOOL_PATH, QStringList{"--tabel", "x.dxf"});
        QVERIFY(inspect.waitForFinished(30000));
        QCOMPARE(inspect.exitCode(), 2);
        QVERIFY(inspect.readAllStandardError().startsWith("usage: plimsek-inspect"));
    }

    // The summary tells a user what is not shown and why.
    void summaryNotes_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("shown");
        QTest::newRow("lightweight polylines")
            << "three.dxf"
            << "1 LWPOLYLINE entity is not shown: save the drawing as DXF R12" << true;
        QTest::newRow("more than 100") << "real-pe25.dxf"
                                       << "polylines after the 100th are not drawn" << true;
        QTest::newRow("counts") << "real-aw21.dxf"
                                << "long (50 vertices or more): 15, medium (10 to 49): 2" << true;
        const QString unterminated = "the file ends inside a polyline (no SEQEND)";
        QTest::newRow("cut off") << Write("cut.dxf", Polylines(3, true)) << unterminated << true;
        QTest::newRow("complete") << Write("whole.dxf", Polylines(3, false)) << unterminated
                                  << false;
        // Past the 500th, polylines keep their points but have no end recorded.
        QTest::newRow("more than 500 complete")
            << Write("many.dxf", Polylines(600, false)) << unterminated << false;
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
        QVERIFY2(out.contains(note) == shown, qPrintable(out));
    }
};

QTEST_APPLESS_MAIN(TestDrawingReport)
#include "tst_drawingreport.moc"
