#pragma once

#include "Tables.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace plimsek::test {

// The program starts with every table zeroed; a test of a "first load" starts the same way.
inline void ZeroTables() {
    std::fill(std::begin(SourcePoints), std::end(SourcePoints), Point3{});
    std::fill(std::begin(PolylineEnds), std::end(PolylineEnds), 0);
    std::fill(std::begin(DrawPoints), std::end(DrawPoints), Point3{});
    PointCount = 0;
}

// Everything the display reads, compared whole so a stray entry anywhere shows.
struct TablesSnapshot {
    std::vector<float> source, draw;
    std::vector<std::int32_t> ends;
    std::int32_t count = 0;

    static TablesSnapshot Take() {
        TablesSnapshot s;
        for (const Point3& p : SourcePoints)
            s.source.insert(s.source.end(), {p.x, p.y, p.z});
        for (const Point3& p : DrawPoints)
            s.draw.insert(s.draw.end(), {p.x, p.y, p.z});
        s.ends.assign(std::begin(PolylineEnds), std::end(PolylineEnds));
        s.count = PointCount;
        return s;
    }
    bool operator==(const TablesSnapshot&) const = default;
};

// "(x,y) (x,y) ..." for SourcePoints[0..PointCount), z being always 0.
inline QString SourceText() {
    QStringList parts;
    for (int k = 0; k < PointCount && k < SourcePointsSize; ++k)
        parts << QStringLiteral("(%1,%2)").arg(SourcePoints[k].x).arg(SourcePoints[k].y);
    return parts.join(' ');
}

// "e1 e2 ..." for the non-zero PolylineEnds entries from 1 on.
inline QString EndsText() {
    QStringList parts;
    for (int i = 1; i < PolylineEndsSize && PolylineEnds[i] != 0; ++i)
        parts << QString::number(PolylineEnds[i]);
    return parts.join(' ');
}

inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

// A DXF text in which '|' stands for CR LF, so tables of cases stay readable.
inline QByteArray Dxf(const char* text) {
    return QByteArray(text).replace('|', "\r\n");
}

} // namespace plimsek::test
