// plimsek-inspect --table against fixture files, real drawings among them:
// the expected tables were worked out independently (fixtures/expected_table.py
// for the real ones, by hand for the others).

#include <QFile>
#include <QProcess>
#include <QTest>

class TestInspect : public QObject {
    Q_OBJECT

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
        inspect.start(INSPECT_PATH, QStringList{"--table"} + files);
        QVERIFY(inspect.waitForFinished(30000));
        QCOMPARE(inspect.exitStatus(), QProcess::NormalExit);
        QCOMPARE(inspect.readAllStandardOutput(), Expected(expected));
        QCOMPARE(inspect.exitCode(), status);
    }

    void usage() {
        QProcess inspect;
        inspect.start(INSPECT_PATH, QStringList{"--tabel", "x.dxf"});
        QVERIFY(inspect.waitForFinished(30000));
        QCOMPARE(inspect.exitCode(), 2);
        QVERIFY(inspect.readAllStandardError().startsWith("usage: plimsek-inspect"));
    }

    // The summary tells a user what is not shown and why.
    void summaryNotes_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("note");
        QTest::newRow("lightweight polylines")
            << "three.dxf"
            << "1 LWPOLYLINE entity is not shown: save the drawing as DXF R12";
        QTest::newRow("more than 100") << "real-pe25.dxf"
                                       << "polylines after the 100th are not drawn";
        QTest::newRow("counts") << "real-aw21.dxf"
                                << "long (50 vertices or more): 15, medium (10 to 49): 2";
    }
    void summaryNotes() {
        QFETCH(QString, file);
        QFETCH(QString, note);
        QProcess inspect;
        inspect.setWorkingDirectory(FIXTURES_DIR);
        inspect.start(INSPECT_PATH, QStringList{file});
        QVERIFY(inspect.waitForFinished(30000));
        const QString out = inspect.readAllStandardOutput();
        QVERIFY2(out.contains(note), qPrintable(out));
    }
};

QTEST_APPLESS_MAIN(TestInspect)
#include "tst_inspect.moc"
