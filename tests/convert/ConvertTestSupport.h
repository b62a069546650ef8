#pragma once

#include "DrawingData.h"
#include "DrawingInput.h"
#include "FlattenDrawing.h"
#include "TextReader.h"
#include "Transform.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <string_view>

namespace plimsek::test {

// A DXF text in which '|' stands for CR LF, so that a case reads on one line.
inline QByteArray Dxf(const QByteArray& text) {
    return QByteArray(text).replace('|', "\r\n");
}

// Sections around entities (and optional tables and blocks), all in '|' form.
inline QByteArray Drawing(const QByteArray& entities, const QByteArray& blocks = {},
                          const QByteArray& layers = {}) {
    QByteArray text;
    if (!layers.isEmpty())
        text += "0|SECTION|2|TABLES|0|TABLE|2|LAYER|" + layers + "0|ENDTAB|0|ENDSEC|";
    if (!blocks.isEmpty()) text += "0|SECTION|2|BLOCKS|" + blocks + "0|ENDSEC|";
    text += "0|SECTION|2|ENTITIES|" + entities + "0|ENDSEC|0|EOF|";
    return Dxf(text);
}

inline std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Reads DXF text as the converter reads a file.
inline convert::DrawingData Read(const QByteArray& bytes) {
    convert::DrawingData data;
    MemorySource source(View(bytes));
    convert::ReadDrawingInput(
        source, "drawing",
        [&](std::uint64_t offset) {
            MemorySource again(View(bytes));
            return convert::LineAt(again, offset);
        },
        data);
    return data;
}

// How far p is from the segment ab: the tests' own measure of a flattening's
// error, worked out apart from the converter's.
inline double DistanceToSegment(convert::Vec2 p, convert::Vec2 a, convert::Vec2 b) {
    const convert::Vec2 ab = b - a;
    const double l2 = Dot(ab, ab);
    const double t = l2 > 0 ? std::clamp(Dot(p - a, ab) / l2, 0.0, 1.0) : 0;
    return Length(p - (a + t * ab));
}

} // namespace plimsek::test
