// The files that ship beside the program, checked against what the program
// makes of them: the default drawing through the real loader, the picture
// through the resource the dialog compiles in, and the copies in the run folder.

#include "IoError.h"
#include "LoadDrawing.h"
#include "Tables.h"

#include <QFile>
#include <QImage>
#include <QTest>

using namespace plimsek;

namespace {

QByteArray Contents(const QString& path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace

class TestShippedData : public QObject {
    Q_OBJECT

private slots:
    void defaultDrawingShowsEveryClass();
    void pictureFitsTheDialog();
    void helpIsRtf();
    void runFolderHoldsCopies_data();
    void runFolderHoldsCopies();
};

void TestShippedData::defaultDrawingShowsEveryClass() {
    const QString path = PLIMSEK_SOURCE_DATA_DIR "/1.dxf";
    const QByteArray text = Contents(path);
    QVERIFY(!text.isEmpty());
    QCOMPARE(text.count("\r\n"), text.count('\n')); // every line ends as CAD programs end them

    try {
        LoadDrawing(QFile::encodeName(path).toStdString());
    } catch (const IoError& error) {
        QFAIL(error.what());
    }

    int polylines = 0, longOnes = 0, medium = 0, shortOnes = 0, length = 0;
    float left = 0, right = 0, bottom = 0, top = 0;
    for (int i = 0; i < PointCount; ++i) {
        const Point3& p = SourcePoints[i];
        ++length;
        if (!IsSeparator(p)) {
            left = std::min(left, p.x * 20), right = std::max(right, p.x * 20);
            bottom = std::min(bottom, p.y * 20), top = std::max(top, p.y * 20);
            continue;
        }
        ++polylines;
        (length > 50 ? longOnes : length > 10 ? medium : shortOnes) += 1;
        length = 0;
    }
    // A vertex at (0, 0) would read as an extra separator.
    QCOMPARE(polylines, int(text.count("\r\nPOLYLINE\r\n")));
    QVERIFY2(polylines >= 40 && polylines <= 100, qPrintable(QString::number(polylines)));
    QVERIFY(longOnes > 0 && medium > 0 && shortOnes > 0);
    QVERIFY2(PointCount < 2500, qPrintable(QString::number(PointCount)));
    QVERIFY(left < -90 && right > 90 && bottom < -90 && top > 90);
    QVERIFY(left >= -100 && right <= 100 && bottom >= -100 && top <= 100);
}

void TestShippedData::pictureFitsTheDialog() {
    const QImage picture(":/ProgramIcon.png");
    QCOMPARE(picture.size(), QSize(88, 46));
    QVERIFY(picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Mono);
    QVERIFY(picture.colorCount() <= 16);
}

void TestShippedData::helpIsRtf() {
    const QByteArray text = Contents(PLIMSEK_SOURCE_DATA_DIR "/vudezuvuzev.rtf");
    QVERIFY(text.startsWith("{\\rtf1"));
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        QVERIFY2(uchar(c) < 0x80, "RTF is 7-bit; other characters go in \\u escapes");
        if (c == '\\')
            ++i; // an escaped brace or backslash does not nest
        else if (c == '{')
            ++depth;
        else if (c == '}')
            QVERIFY(--depth >= 0);
    }
    QCOMPARE(depth, 0);
}

void TestShippedData::runFolderHoldsCopies_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("drawing") << "1.dxf";
    QTest::newRow("help") << "vudezuvuzev.rtf";
}

void TestShippedData::runFolderHoldsCopies() {
    QFETCH(QString, name);
    const QByteArray copy = Contents(PLIMSEK_RUN_DIR "/" + name);
    QVERIFY(!copy.isEmpty());
    QCOMPARE(copy, Contents(PLIMSEK_SOURCE_DATA_DIR "/" + name));
}

QTEST_APPLESS_MAIN(TestShippedData)

#include "tst_shipped_data.moc"
