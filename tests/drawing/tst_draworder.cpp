// BuildDrawOrder on tables filled by hand: the size classes, their order and
// boundaries, the 100-polyline limit, and staying inside the tables whatever
// PolylineEnds holds.

#include "DrawOrder.h"
#include "DrawingTestSupport.h"

#include <QTest>

#include <limits>

using namespace plimsek;
using namespace plimsek::test;

namespace {

// Polyline p's vertices are (p, 1), (p, 2), ... so every entry tells where it came from.
void FillTables(const QList<int>& vertexCounts) {
    ZeroTables();
    int i = 0;
    for (int n : vertexCounts) {
        ++i;
        for (int v = 1; v <= n; ++v)
            SourcePoints[PointCount++] = Point3{float(i), float(v), 0};
        SourcePoints[PointCount++] = Point3{};
        if (i < PolylineEndsSize) PolylineEnds[i] = PointCount;
    }
}

// The polylines DrawPoints holds, in order, as their numbers; checks each is whole.
QString DrawnPolylines(const QList<int>& vertexCounts) {
    QStringList order;
    int k = 0;
    while (!IsSeparator(DrawPoints[k])) {
        const int p = int(DrawPoints[k].x);
        for (int v = 1; v <= vertexCounts[p - 1]; ++v, ++k)
            if (DrawPoints[k].x != p || DrawPoints[k].y != v)
                return "broken at " + QString::number(k);
        if (!IsSeparator(DrawPoints[k++])) return "no separator at " + QString::number(k - 1);
        order << QString::number(p);
    }
    if (k != DrawOrderTerminator()) return "terminator at " + QString::number(k);
    return order.join(' ');
}

} // namespace

class TestDrawOrder : public QObject {
    Q_OBJECT
private slots:
    void order_data() {
        QTest::addColumn<QList<int>>("vertexCounts");
        QTest::addColumn<QString>("order");
        QTest::newRow("long, medium, short") << QList<int>{60, 5, 20} << "1 3 2";
        QTest::newRow("file order within a class")
            << QList<int>{3, 70, 2, 55, 12, 11} << "2 4 5 6 1 3";
        QTest::newRow("boundaries 49 50 9 10") << QList<int>{9, 49, 10, 50} << "4 2 3 1";
        QTest::newRow("single vertex") << QList<int>{1} << "1";
        QStringList first100;
        for (int i = 1; i <= 100; ++i)
            first100 << QString::number(i);
        QTest::newRow("150 polylines, first 100 drawn") << QList<int>(150, 2) << first100.join(' ');
        QTest::newRow("nothing loaded") << QList<int>{} << "";
    }
    void order() {
        QFETCH(QList<int>, vertexCounts);
        QFETCH(QString, order);
        FillTables(vertexCounts);
        BuildDrawOrder();
        QCOMPARE(DrawnPolylines(vertexCounts), order);
    }

    // Entries after the terminator are left alone, and an empty load writes only entry 0.
    void touchesNothingPastTheTerminator() {
        FillTables({});
        std::fill(std::begin(DrawPoints), std::end(DrawPoints), Point3{7, 7, 7});
        BuildDrawOrder();
        QVERIFY(IsSeparator(DrawPoints[0]));
        for (int k = 1; k < DrawPointsSize; ++k)
            QCOMPARE(DrawPoints[k].x, 7.0f);
    }

    // Nonsense in PolylineEnds (only reachable by writing the table by hand) is clipped.
    void staysInBounds_data() {
        QTest::addColumn<QList<int>>("ends");
        QTest::addColumn<int>("terminator");
        const int max = std::numeric_limits<int>::max();
        QTest::newRow("past SourcePoints") << QList<int>{4990, 9000} << 5000;
        QTest::newRow("huge") << QList<int>{max, -max, max} << 5000;
        QTest::newRow("negative start") << QList<int>{-20, 5} << 5;
        QTest::newRow("every polyline overlapping")
            << QList<int>{5000, 1, 5000, 1, 5000, 1} << 5000;
        QTest::newRow("descending") << QList<int>{100, 50, 20} << 100;
    }
    void staysInBounds() {
        QFETCH(QList<int>, ends);
        QFETCH(int, terminator);
        ZeroTables();
        for (int i = 0; i < ends.size(); ++i)
            PolylineEnds[i + 1] = ends[i];
        BuildDrawOrder();
        QCOMPARE(DrawOrderTerminator(), terminator);
        QVERIFY(IsSeparator(DrawPoints[terminator]));
    }
};

QTEST_APPLESS_MAIN(TestDrawOrder)
#include "tst_draworder.moc"
