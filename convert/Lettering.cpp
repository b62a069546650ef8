#include "Lettering.h"

#include "HersheyGlyphs.h"
#include "TextContent.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace plimsek::convert {

namespace {

using hershey::Glyph;
using hershey::PenUp;

// The font's units, y downwards: capitals stand on 9 and reach up to -12,
// descenders go down to 16.
constexpr double Baseline = 9;
constexpr double CapHeight = 21;
constexpr double Descent = 7.0 / CapHeight; // below the baseline, in heights

// The signs that the special codes stand for, drawn here in the font's units
// as it would draw them: a degree ring, a plus over a minus, a slashed circle.
constexpr std::array<std::int8_t, 2 * 9> DegreePoints = {0,  -12, 2,  -11, 3,  -9, 2,   -7, 0,
                                                         -6, -2,  -7, -3,  -9, -2, -11, 0,  -12};
constexpr std::array<std::int8_t, 2 * 8> PlusMinusPoints = {0, -10, 0,     2, PenUp, 0, -7, -4,
                                                            7, -4,  PenUp, 0, -7,    8, 7,  8};
constexpr std::array<std::int8_t, 2 * 16> DiameterPoints = {
    0,  -9, 4,  -8, 6,  -5, 7,  -1, 6, 3,  4,     6, 0,  7, -4, 6,
    -6, 3,  -7, -1, -6, -5, -4, -8, 0, -9, PenUp, 0, -8, 9, 8,  -11};
constexpr Glyph Degree = {-5, 5, 0, 9};
constexpr Glyph PlusMinus = {-9, 9, 0, 8};
constexpr Glyph Diameter = {-10, 10, 0, 16};

// Every glyph's points lie within the table it indexes.
template <std::size_t N>
constexpr bool WithinPoints(std::span<const Glyph> glyphs, const std::int8_t (&)[N]) {
    for (const Glyph& g : glyphs)
        if (2 * (std::size_t{g.first} + g.count) > N) return false;
    return true;
}
static_assert(WithinPoints(hershey::Glyphs, hershey::Points));
static_assert(2 * (Degree.first + Degree.count) <= DegreePoints.size() &&
              2 * (PlusMinus.first + PlusMinus.count) <= PlusMinusPoints.size() &&
              2 * (Diameter.first + Diameter.count) <= DiameterPoints.size());

// A glyph and the points it indexes.
struct GlyphView {
    Glyph glyph;
    const std::int8_t* points;
};

GlyphView GlyphOf(char32_t c) {
    if (c == DegreeSign) return {Degree, DegreePoints.data()};
    if (c == PlusMinusSign) return {PlusMinus, PlusMinusPoints.data()};
    if (c == DiameterSign) return {Diameter, DiameterPoints.data()};
    constexpr std::size_t Count = std::size(hershey::Glyphs);
    const std::size_t index = c >= 32 && c < 127 ? c - 32 : '?' - 32;
    static_assert('?' - 32 < Count && 126 - 32 < Count);
    return {hershey::Glyphs[index], hershey::Points};
}

double Advance(const Glyph& g) {
    return static_cast<double>(g.right - g.left) / CapHeight;
}

// A line as it is set: its characters, its width at height 1 and width
// factor 1, and whether any of its glyphs has a stroke.
struct SetLine {
    std::string_view text;
    double width = 0;
    bool inked = false;
};

// The lines of `text`, each broken at its last blank before it grows wider
// than `most` (at height 1 and width factor 1) when that is above 0; a word
// wider than that stands on a line of its own. Each character is measured
// once, however the text breaks.
std::vector<SetLine> Lines(std::string_view text, double most) {
    std::vector<SetLine> lines;
    std::size_t start = 0;
    double width = 0;
    std::size_t blank = std::string_view::npos; // the line's last, where it may break
    double beforeBlank = 0;
    const double blankWidth = Advance(GlyphOf(' ').glyph);
    for (std::size_t at = 0;;) {
        if (at == text.size() || text[at] == '\n') {
            lines.push_back({text.substr(start, at - start), width});
            if (at == text.size()) break;
            start = ++at;
            width = 0;
            blank = std::string_view::npos;
            continue;
        }
        const std::size_t here = at;
        const double advance = Advance(GlyphOf(NextCodePoint(text, at)).glyph);
        // A blank never pushes its line over: it is where the line may break.
        if (text[here] != ' ' && most > 0 && width + advance > most &&
            blank != std::string_view::npos) {
            lines.push_back({text.substr(start, blank - start), beforeBlank});
            width -= beforeBlank + blankWidth;
            start = blank + 1;
            blank = std::string_view::npos;
        }
        if (text[here] == ' ') {
            blank = here;
            beforeBlank = width;
        }
        width += advance;
    }
    for (SetLine& line : lines)
        for (std::size_t at = 0; at < line.text.size() && !line.inked;)
            line.inked = GlyphOf(NextCodePoint(line.text, at)).glyph.count > 0;
    return lines;
}

// Where a line stands in text space, before any mirroring: its first
// glyph's left side and its baseline, and its width.
struct LinePlace {
    double pen = 0;
    double baseline = 0;
    double width = 0;
};

// Calls `set(line, place)` for each line of `text` as `layout` sets it.
template <class Set> void EachLine(std::string_view text, const TextLayout& layout, Set set) {
    const double h = layout.height;
    const double across = h * layout.widthFactor; // a font unit across, per CapHeight
    const std::vector<SetLine> lines =
        Lines(text, layout.wrapWidth > 0 && across > 0 ? layout.wrapWidth / across : 0);
    const double spacing = layout.lineSpacing * h;
    const double last = -spacing * static_cast<double>(lines.size() - 1); // its baseline
    double shift = 0;
    switch (layout.upright) {
    case TextLayout::Upright::Baseline:
        break;
    case TextLayout::Upright::Bottom:
        shift = -last + Descent * h;
        break;
    case TextLayout::Upright::Middle:
        shift = -(h + last) / 2;
        break;
    case TextLayout::Upright::Top:
        shift = -h;
        break;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double width = lines[i].width * across;
        const double pen = layout.across == TextLayout::Across::Left     ? 0
                           : layout.across == TextLayout::Across::Centre ? -width / 2
                                                                         : -width;
        set(lines[i], LinePlace{pen, shift - spacing * static_cast<double>(i), width});
    }
}

// A point of text space, `x` along the line and `up` above the baseline,
// leant, mirrored and placed.
Vec2 Placed(const TextLayout& layout, const Transform& place, double x, double up,
            double baseline) {
    x += up * layout.slant;
    double y = baseline + up;
    if (layout.backward) x = -x;
    if (layout.upsideDown) y = -y;
    return Xy(place.point({x, y, 0}));
}

// A stroke of one point draws nothing: it is no polyline.
void EndStroke(Pieces& out) {
    if (out.points.size() - out.begin(out.size()) < 2)
        out.discardOpen();
    else
        out.close();
}

} // namespace

double LineWidth(std::string_view line) {
    double width = 0;
    for (std::size_t at = 0; at < line.size();)
        width += Advance(GlyphOf(NextCodePoint(line, at)).glyph);
    return width;
}

std::size_t SetText(std::string_view text, const TextLayout& layout, const Transform& place,
                    Pieces& out) {
    const double h = layout.height;
    const double across = h * layout.widthFactor;
    std::size_t glyphs = 0;
    EachLine(text, layout, [&](const SetLine& line, LinePlace where) {
        for (std::size_t at = 0; at < line.text.size();) {
            const auto [g, points] = GlyphOf(NextCodePoint(line.text, at));
            const std::span<const std::int8_t> p{points + 2 * std::size_t{g.first},
                                                 2 * std::size_t{g.count}};
            for (std::size_t k = 0; k < p.size(); k += 2) {
                if (p[k] == PenUp) {
                    EndStroke(out);
                    continue;
                }
                const double x = where.pen + (p[k] - g.left) / CapHeight * across;
                const double up = (Baseline - p[k + 1]) / CapHeight * h;
                out.points.push_back(Placed(layout, place, x, up, where.baseline));
            }
            EndStroke(out);
            where.pen += Advance(g) * across;
            if (g.count > 0) ++glyphs;
        }
    });
    return glyphs;
}

std::size_t StrokePoints(std::string_view text) {
    std::size_t points = 0;
    for (std::size_t at = 0; at < text.size();)
        points += GlyphOf(NextCodePoint(text, at)).glyph.count;
    return points;
}

void OutlineLines(std::string_view text, const TextLayout& layout, const Transform& place,
                  std::vector<Vec2>& out) {
    const double h = layout.height;
    EachLine(text, layout, [&](const SetLine& line, LinePlace where) {
        if (!line.inked) return;
        const double left = where.pen, right = where.pen + where.width;
        for (const auto& [x, up] :
             {std::pair{left, -Descent * h}, std::pair{right, -Descent * h}, std::pair{right, h},
              std::pair{left, h}, std::pair{left, -Descent * h}})
            out.push_back(Placed(layout, place, x, up, where.baseline));
    });
}

} // namespace plimsek::convert
