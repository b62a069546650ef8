#include "TextPlacement.h"

#include "EntityViews.h"
#include "Lettering.h"

#include <cmath>
#include <numbers>

namespace plimsek::convert {

namespace {

constexpr double Degree = std::numbers::pi / 180;

using Across = TextLayout::Across;
using Upright = TextLayout::Upright;

Vec3 Unit(Vec3 v) {
    const double length = Length(v);
    return length > 0 ? (1 / length) * v : Vec3{0, 0, 1};
}

// A code's small whole number (an alignment, a flag), 0 for any other.
long long Code(double v) {
    return std::fabs(v) <= 1000 ? std::llround(v) : 0;
}

// A frame in the plane of `ocs` at `origin`, its x axis turned by `angle`.
Transform Turned(const Transform& ocs, Vec3 origin, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    Transform t = ocs;
    t.ux = c * ocs.ux + s * ocs.uy;
    t.uy = c * ocs.uy - s * ocs.ux;
    t.origin = ocs.point(origin);
    return t;
}

// A TEXT or ATTRIB: one line, placed by its codes 72 and 73 (74).
Transform SingleLine(const Entity& e, views::Text n, const std::string& text, TextLayout& layout) {
    const Transform ocs = ObjectCoordinates(n.extrusion());
    const long long across = Code(n.horizontal());
    const long long upright = Code(n.vertical());
    const long long mirror = Code(n.mirroring());
    layout.backward = (mirror & 2) != 0;
    layout.upsideDown = (mirror & 4) != 0;
    const Vec3 first = n.first(), second = n.second();
    const bool two = e.has(Entity::SecondPoint);
    // Aligned (3) and fitted (5): the baseline runs from the first point to the second.
    if ((across == 3 || across == 5) && two) {
        const Vec3 d = second - first;
        const double length = std::hypot(d.x, d.y);
        const double width = LineWidth(text) * layout.height * layout.widthFactor;
        if (length > 0 && width > 0) {
            if (across == 5)
                layout.widthFactor *= length / width;
            else
                layout.height *= length / width;
            return Turned(ocs, first, std::atan2(d.y, d.x));
        }
    }
    layout.across = across == 1 || across == 4 ? Across::Centre
                    : across == 2              ? Across::Right
                                               : Across::Left;
    layout.upright = upright == 1   ? Upright::Bottom
                     : upright == 2 ? Upright::Middle
                     : upright == 3 ? Upright::Top
                     : across == 4  ? Upright::Middle
                                    : Upright::Baseline;
    // Any alignment but left on the baseline is placed by the second point.
    const bool bySecond = two && (across != 0 || upright != 0);
    return Turned(ocs, bySecond ? second : first, n.rotationDegrees() * Degree);
}

// An MTEXT: its lines, placed by the attachment (71, 1 to 9: top left to
// bottom right) in the world, not in its object coordinates.
Transform Paragraphs(const Entity& e, views::Text n, TextLayout& layout) {
    const Vec3 normal = Unit(n.extrusion());
    const long long attachment = Code(n.horizontal());
    const long long index = attachment >= 1 && attachment <= 9 ? attachment - 1 : 0;
    layout.across = index % 3 == 0 ? Across::Left : index % 3 == 1 ? Across::Centre : Across::Right;
    layout.upright = index / 3 == 0   ? Upright::Top
                     : index / 3 == 1 ? Upright::Middle
                                      : Upright::Bottom;
    const double lineSpacing = n.mirroring();
    if (lineSpacing > 0 && lineSpacing <= 10) layout.lineSpacing *= lineSpacing;
    if (n.width() > 0) layout.wrapWidth = n.width();
    const Vec3 x = n.second();
    Transform frame;
    if (e.has(Entity::SecondPoint) && Length(x) > 0) {
        frame.ux = Unit(x);
        frame.uy = Unit(Cross(normal, frame.ux));
        frame.uz = normal;
        frame.origin = n.first();
    } else {
        // Its rotation in degrees, as writers give code 50 of every kind.
        const Transform ocs = ObjectCoordinates(normal);
        frame = Turned(ocs, {}, n.rotationDegrees() * Degree);
        frame.origin = n.first();
    }
    return frame;
}

bool IsSane(Vec2 p) {
    return std::fabs(p.x) <= MostCoordinate && std::fabs(p.y) <= MostCoordinate;
}

// How a text is set and where: false for numbers that place no text.
// `layout.height` 0 or less: lettering of no size, which draws nothing.
bool Prepare(const Entity& e, const EntityList& list, const Transform& placed, TextLayout& layout,
             Transform& frame, const std::string*& text) {
    const views::Text n = views::Text::Of(e, list);
    for (const double v : n.n)
        if (!std::isfinite(v) || std::fabs(v) > MostCoordinate) return false;
    if (e.detail >= list.texts.size()) return false;
    text = &list.texts[e.detail];
    layout.height = n.height();
    if (!(layout.height > 0)) return true;
    const bool paragraphs = e.has(Entity::Paragraphs);
    if (!paragraphs) {
        if (n.width() > 0) layout.widthFactor = n.width();
        // An oblique angle leans the letters at most as far as CAD programs let it.
        const double oblique = std::remainder(n.obliqueDegrees(), 360.0);
        if (std::fabs(oblique) <= 85) layout.slant = std::tan(oblique * Degree);
    }
    frame = placed * (paragraphs ? Paragraphs(e, n, layout) : SingleLine(e, n, *text, layout));
    return true;
}

} // namespace

bool LetterText(const Entity& e, const EntityList& list, const Transform& placed, Pieces& out,
                std::size_t& glyphs) {
    glyphs = 0;
    TextLayout layout;
    Transform frame;
    const std::string* text = nullptr;
    if (!Prepare(e, list, placed, layout, frame, text)) return false;
    if (!(layout.height > 0)) return true;
    const std::size_t pieces = out.size(), points = out.points.size();
    glyphs = SetText(*text, layout, frame, out);
    for (std::size_t i = points; i < out.points.size(); ++i)
        if (!IsSane(out.points[i])) {
            out.points.resize(points);
            out.ends.resize(pieces);
            glyphs = 0;
            return false;
        }
    return true;
}

std::size_t TextStrokePoints(const Entity& e, const EntityList& list) {
    return e.detail < list.texts.size() ? StrokePoints(list.texts[e.detail]) : 0;
}

bool OutlineText(const Entity& e, const EntityList& list, const Transform& placed,
                 std::vector<Vec2>& out) {
    TextLayout layout;
    Transform frame;
    const std::string* text = nullptr;
    if (!Prepare(e, list, placed, layout, frame, text)) return false;
    if (!(layout.height > 0)) return true;
    const std::size_t before = out.size();
    OutlineLines(*text, layout, frame, out);
    for (std::size_t i = before; i < out.size(); ++i)
        if (!IsSane(out[i])) {
            out.resize(before);
            return false;
        }
    return true;
}

} // namespace plimsek::convert
