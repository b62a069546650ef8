#pragma once

#include "../CatchesSignal.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

namespace plimsek::test {

using Polyline = QVector<QPointF>; // in file units

// DXF text with the polylines in file order; each point in file units.
inline QByteArray DxfOf(const QVector<Polyline>& polylines) {
    QByteArray text = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    for (const Polyline& polyline : polylines) {
        text += "  0\r\nPOLYLINE\r\n  8\r\n0\r\n 66\r\n1\r\n";
        for (const QPointF& p : polyline)
            text += "  0\r\nVERTEX\r\n  8\r\n0\r\n 10\r\n" + QByteArray::number(p.x()) +
                    "\r\n 20\r\n" + QByteArray::number(p.y()) + "\r\n";
        text += "  0\r\nSEQEND\r\n";
    }
    text += "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    return text;
}

inline bool WriteFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// A square of corners at +-half file units that stays complete on screen for
// about a minute: the polylines past the 100th are counted by the animation
// but never drawn, so the finished square is held while the count runs out.
inline QByteArray HeldSquare(double half) {
    QVector<Polyline> polylines;
    polylines.append({{-half, -half}, {half, -half}, {half, half}, {-half, half}, {-half, -half}});
    // Single points draw nothing.
    for (int i = 0; i < 99; ++i)
        polylines.append({{-half, -half}});
    polylines.append(Polyline(1000, QPointF(-half, -half)));
    return DxfOf(polylines);
}

// Where the centre of a drawing point (file units) lands in a client area,
// rows counted from the top: the shorter side spans -100..100 file units.
inline QPointF PixelOf(QPointF point, QSize area) {
    const double perUnit = std::min(area.width(), area.height()) / 200.0;
    return {area.width() / 2.0 + point.x() * perUnit, area.height() / 2.0 - point.y() * perUnit};
}

inline bool IsWhite(QRgb p) {
    return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255;
}

inline bool IsBlack(QRgb p) {
    return qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0;
}

// The smallest rectangle around every white pixel; null when there is none.
inline QRect WhiteBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsWhite(image.pixel(x, y))) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

inline int CountWhite(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += IsWhite(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// Every file below a folder, for telling that nothing was written there.
inline QStringList FilesBelow(const QString& folder) {
    QStringList files;
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink())
            files += FilesBelow(entry.filePath());
        else
            files += entry.filePath();
    }
    return files;
}

} // namespace plimsek::test
