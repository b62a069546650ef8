#include "EntityReader.h"

#include "EntityViews.h"
#include "TextContent.h"
#include "TextReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>

namespace plimsek::convert {

namespace {

constexpr std::uint8_t PolylineClosed = 1;
constexpr std::uint8_t PolylineCurveFit = 2;
constexpr std::uint8_t PolylineSplineFit = 4;
constexpr std::uint8_t PolylineFitted = PolylineCurveFit | PolylineSplineFit;
constexpr std::uint8_t Polyline3d = 8;
constexpr std::uint8_t PolygonMesh = 16;
constexpr std::uint8_t PolylineClosedAcross = 32; // a polygon mesh's N direction
constexpr std::uint8_t PolyfaceMesh = 64;
constexpr std::uint8_t VertexFaceRecord = 128; // without 64: the vertex is a face, no position
constexpr std::uint8_t VertexPosition = 64;
// A bit of code 70 on a VERTEX, not on the POLYLINE, where the same value marks a mesh.
constexpr std::uint8_t VertexSplineFrame = 16;

// Beyond this many kind names (a file can make up any number), the rest are
// counted under one name, so that memory does not grow with them.
constexpr std::size_t MostKindNames = 64;
// Comes on top of the limit, so a list of names can reach 65.
constexpr const char* OtherKinds = "other kinds";

// Kinds that are something other than lines: the display cannot show them
// as strokes, so they are left out without regret.
using namespace std::string_view_literals;
constexpr std::array NotLines = {"TEXT"sv,
                                 "MTEXT"sv,
                                 "ATTRIB"sv,
                                 "ATTDEF"sv,
                                 "HATCH"sv,
                                 "MPOLYGON"sv,
                                 "POINT"sv,
                                 "MESH"sv,
                                 "POLYFACE"sv,
                                 "3DSOLID"sv,
                                 "REGION"sv,
                                 "BODY"sv,
                                 "SURFACE"sv,
                                 "EXTRUDEDSURFACE"sv,
                                 "LOFTEDSURFACE"sv,
                                 "PLANESURFACE"sv,
                                 "REVOLVEDSURFACE"sv,
                                 "SWEPTSURFACE"sv,
                                 "NURBSURFACE"sv,
                                 "IMAGE"sv,
                                 "WIPEOUT"sv,
                                 "VIEWPORT"sv,
                                 "SHAPE"sv,
                                 "TOLERANCE"sv,
                                 "OLEFRAME"sv,
                                 "OLE2FRAME"sv,
                                 "UNDERLAY"sv,
                                 "PDFUNDERLAY"sv,
                                 "DWFUNDERLAY"sv,
                                 "DGNUNDERLAY"sv};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the same characters, empty when they are all blank.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A name from the file as the report may print it: control characters, which
// a terminal could take for commands, become '?'; kind names are kept short.
std::string Printable(std::string_view name, std::size_t most = 1024) {
    std::string text(name.substr(0, most));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return text;
}

// Layer and block names are the same whatever their letters' case.
std::string Key(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// The display's reader takes "nan" and "inf" for 0, as it takes any text that
// is no number; here they are numbers out of range, like 1e400, so that the
// entity they stand in is left out rather than drawn to a point at 0.
// `v` is the value read for `text` otherwise.
double NonFinite(std::string_view text, double v) {
    text = Trimmed(text);
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    // A zero as written ("0", "0.0"), nearly every time this is asked, is
    // told at its first character: every zero coordinate of a drawing asks.
    if (text.empty() || text.size() > 8 || (text[0] >= '0' && text[0] <= '9') || text[0] == '.')
        return v;
    char lower[8];
    for (std::size_t i = 0; i < text.size(); ++i)
        lower[i] =
            text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    const std::string_view word(lower, text.size());
    if (word == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (word == "inf" || word == "infinity")
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    return v;
}

// Centre, hidden, dash-dot and phantom lines (CENTER2, HIDDENX2, ...) mark
// axes and what lies behind: they never carry a picture's shape.
bool SecondaryLinetype(std::string_view name) {
    const std::string key = Key(Trimmed(name));
    for (const std::string_view kind : {"CENTER"sv, "HIDDEN"sv, "DASHDOT"sv, "PHANTOM"sv})
        if (key.starts_with(kind)) return true;
    return false;
}

// An entity's linetype (code 6) as Entity's linetype bits.
EntityFlags LinetypeFlags(std::string_view name) {
    const std::string key = Key(Trimmed(name));
    if (key == "BYLAYER") return 0;
    if (key == "BYBLOCK") return Entity::LinetypeByBlock;
    return SecondaryLinetype(key) ? Entity::LinetypeSecondary : Entity::LinetypeBits;
}

// What every entity may carry besides its geometry.
struct Common {
    std::int32_t layer = 0;
    bool invisible = false;
    bool paper = false;
    EntityFlags linetype = 0; // Entity's linetype bits
};

// Where a group code's number goes among an entity's numbers: the offset its
// view reads it at (EntityViews.h). A point is its x code's, its y and z codes
// (10 and 20 more) taking the next two places.
struct Field {
    std::int32_t code;
    std::size_t index;
    int width = 1;
};
constexpr Field Xyz(std::int32_t code, std::size_t index) {
    return {code, index, 3};
}

// The same looked up by the code, every pair of an entity asking: -1 for none.
using Slots = std::array<std::int8_t, 256>;
template <std::size_t M> constexpr Slots MakeSlots(const std::array<Field, M>& fields) {
    Slots slots;
    slots.fill(-1);
    for (const Field& f : fields)
        for (int k = 0; k < f.width; ++k) {
            const std::int32_t code = f.code + 10 * k;
            const std::size_t index = f.index + static_cast<std::size_t>(k);
            if (code < 0 || code >= static_cast<std::int32_t>(slots.size()) || slots[code] >= 0 ||
                index > 127)
                throw "a code beyond the table, or twice"; // fails the build
            slots[code] = static_cast<std::int8_t>(index);
        }
    return slots;
}

// Codes outside the table, such as 1000 and up for extended data, get -1 without touching the
// array.
int SlotOf(const Slots& slots, std::int32_t code) {
    return code >= 0 && code < static_cast<std::int32_t>(slots.size()) ? slots[code] : -1;
}

using views::Arc;
using views::Ellipse;
using views::Face;
using views::Insert;
using views::Solid;
using views::Text;

constexpr Slots LineSlots =
    MakeSlots(std::array<Field, 2>{{Xyz(10, views::Line::Start), Xyz(11, views::Line::End)}});
constexpr Slots ArcSlots = MakeSlots(std::array<Field, 5>{{Xyz(10, Arc::Center),
                                                           {40, Arc::Radius},
                                                           {50, Arc::Start},
                                                           {51, Arc::End},
                                                           Xyz(210, Arc::Extrusion)}});
constexpr Slots EllipseSlots = MakeSlots(std::array<Field, 6>{{Xyz(10, Ellipse::Center),
                                                               Xyz(11, Ellipse::MajorAxis),
                                                               Xyz(210, Ellipse::Extrusion),
                                                               {40, Ellipse::Ratio},
                                                               {41, Ellipse::Start},
                                                               {42, Ellipse::End}}});
// Its edge flags after the corners, to become the entity's detail.
constexpr std::size_t FaceEdgeFlags = 12;
constexpr Slots FaceSlots = MakeSlots(std::array<Field, 5>{{Xyz(10, Face::Corner(0)),
                                                            Xyz(11, Face::Corner(1)),
                                                            Xyz(12, Face::Corner(2)),
                                                            Xyz(13, Face::Corner(3)),
                                                            {70, FaceEdgeFlags}}});
constexpr Slots SolidSlots = MakeSlots(std::array<Field, 5>{
    {Xyz(10, Solid::Corner(0)), Xyz(11, Solid::Corner(1)), Xyz(12, Solid::Corner(2)),
     Xyz(13, Solid::Corner(3)), Xyz(210, Solid::Extrusion)}});
// A DIMENSION's numbers as an INSERT's: the point its block moves to, the extrusion.
constexpr Slots DimensionSlots =
    MakeSlots(std::array<Field, 2>{{Xyz(12, Insert::Insertion), Xyz(210, Insert::Extrusion)}});
// A POLYLINE's header as read: a 2D polyline's own numbers (elevation,
// extrusion), then its flags and a mesh's M and N.
constexpr std::size_t PolylineFlags = 4, MeshM = 5, MeshN = 6;
constexpr Slots PolylineSlots =
    MakeSlots(std::array<Field, 5>{{{30, views::Polyline2d::Elevation},
                                    Xyz(210, views::Polyline2d::Extrusion),
                                    {70, PolylineFlags},
                                    {71, MeshM},
                                    {72, MeshN}}});
// A VERTEX as read: x y z, bulge, flags, a face record's four vertex indices.
constexpr std::size_t VertexBulge = 3, VertexFlags = 4, VertexFaces = 5;
constexpr Slots VertexSlots = MakeSlots(std::array<Field, 7>{{Xyz(10, 0),
                                                              {42, VertexBulge},
                                                              {70, VertexFlags},
                                                              {71, VertexFaces},
                                                              {72, VertexFaces + 1},
                                                              {73, VertexFaces + 2},
                                                              {74, VertexFaces + 3}}});
constexpr Slots InsertSlots = MakeSlots(std::array<Field, 10>{{Xyz(10, Insert::Insertion),
                                                               {41, Insert::Scale},
                                                               {42, Insert::Scale + 1},
                                                               {43, Insert::Scale + 2},
                                                               {50, Insert::Rotation},
                                                               {70, Insert::Columns},
                                                               {71, Insert::Rows},
                                                               {44, Insert::ColumnSpacing},
                                                               {45, Insert::RowSpacing},
                                                               Xyz(210, Insert::Extrusion)}});

// An ATTRIB's vertical alignment is its code 74 (73 is its field's length);
// an MTEXT has an attachment instead of alignments, a line spacing factor
// instead of mirroring.
template <int Vertical> constexpr std::array<Field, 10> SingleLineTextFields() {
    return {{Xyz(10, Text::First),
             Xyz(11, Text::Second),
             {40, Text::Height},
             {50, Text::Rotation},
             {41, Text::Width},
             {51, Text::Oblique},
             Xyz(210, Text::Extrusion),
             {72, Text::Horizontal},
             {Vertical, Text::Vertical},
             {71, Text::Mirroring}}};
}
constexpr Slots TextSlots = MakeSlots(SingleLineTextFields<73>());
constexpr Slots AttribSlots = MakeSlots(SingleLineTextFields<74>());
constexpr Slots MTextSlots = MakeSlots(std::array<Field, 8>{{Xyz(10, Text::First),
                                                             Xyz(11, Text::Second),
                                                             {40, Text::Height},
                                                             {50, Text::Rotation},
                                                             {41, Text::Width},
                                                             Xyz(210, Text::Extrusion),
                                                             {71, Text::Horizontal},
                                                             {44, Text::Mirroring}}});

class Reader {
public:
    Reader(ByteSource& source, DrawingData& data) : text_(source), data_(data) {
        // Layer "0" takes index 0 in both the list and the map. The defaults of Common and of the
        // layer cache count on that.
        data_.layers.push_back({"0"});
        layers_.emplace("0", 0);
    }

    void run() {
        next();
        while (!end_) {
            if (code_ == 0 && word() == "SECTION") {
                section();
            } else if (code_ == 0 && word() == "EOF") {
                break;
            } else if (code_ == 999 && word() == BreaksMarker) {
                data_.breaksAtOrigin = true;
                next();
            } else {
                next();
            }
        }
        if (end_) data_.endsEarly = true;
        for (Block& block : data_.blocks)
            if (const auto it = data_.layoutNames.find(block.record);
                block.paperSpace && !block.record.empty() && it != data_.layoutNames.end())
                block.layout = it->second;
    }

private:
    // The next pair into code_ and value_; false, and end_ set, at the end.
    bool next() {
        if (end_ || text_.atEnd()) {
            end_ = true;
            // No real code, so that tests for code 0 fail once the text has ended.
            code_ = -1;
            return false;
        }
        // Taken before the read, so that the error tells where the bad code's line starts and not
        // where reading stopped.
        const std::uint64_t start = text_.offset();
        if (!text_.tryReadGroupCode(code_)) throw BadGroupCode{start};
        text_.readLine(value_);
        return true;
    }
    // A pair of the entity being read: false at the next entity's code 0.
    bool field() { return next() && code_ != 0; }

    std::string_view word() {
        const std::string_view w = Trimmed(value_.view());
        if (code_ == 0 && w.size() != value_.view().size()) data_.displayReadsDifferently = true;
        return w;
    }
    double number() const {
        const double v = ConvertDouble(value_);
        return v == 0 ? NonFinite(value_.view(), v) : v;
    }
    long long integer() const { return Whole(number()); }
    // Flags and counts are 16-bit in the format: a number beyond is none of them.
    static long long Whole(double v) {
        return v >= -2e9 && v <= 2e9 ? static_cast<long long>(v) : 0;
    }

    void section() {
        if (!next()) return;
        if (code_ != 2) return;
        const std::string name = Key(word());
        next();
        if (name == "HEADER")
            header();
        else if (name == "TABLES")
            tables();
        else if (name == "BLOCKS")
            blocks();
        else if (name == "ENTITIES")
            entities([this]() -> EntityList& { return page(); }, false);
        else if (name == "OBJECTS")
            eachRecord("LAYOUT", [this] { layout(); });
        // Whatever is left of the section (all of it, for the others).
        while (!sectionEnds())
            next();
        next();
    }

    bool sectionEnds() { return end_ || (code_ == 0 && word() == "ENDSEC"); }

    // Each record of `kind` in the section to `read`, everything else passed over.
    template <class Read> void eachRecord(std::string_view kind, Read read) {
        // Each read must take at least one pair, or the loop would stand still. The layer table's
        // own heading has the word LAYER under code 2, so it is not taken for a record.
        while (!sectionEnds()) {
            if (code_ == 0 && word() == kind)
                read();
            else
                next();
        }
    }

    // Of the header, only what sizes a leader's arrowhead where its
    // dimension style does not: $DIMASZ and $DIMSCALE, and $MEASUREMENT,
    // whose units give the default size.
    void header() {
        std::string variable;
        while (!sectionEnds()) {
            if (code_ == 9)
                variable = Key(word());
            else if (code_ == 40 && variable == "$DIMASZ")
                header_.size = number();
            else if (code_ == 40 && variable == "$DIMSCALE")
                header_.scale = number();
            else if (code_ == 70 && variable == "$MEASUREMENT")
                metric_ = integer() == 1;
            next();
        }
    }

    // A leader's arrowhead as its dimension style, or the header, gives it;
    // a style's DIMLDRBLK names the block record of an arrowhead drawn as a block.
    struct ArrowStyle {
        std::optional<double> size, scale; // DIMASZ, DIMSCALE
        std::string block;                 // its handle, in upper case; none: a closed filled arrow
        void over(const ArrowStyle& o) {
            if (o.size) size = o.size;
            if (o.scale) scale = o.scale;
            if (!o.block.empty()) block = o.block;
        }
    };
    // DIMSCALE 0 stands for a scale CAD programs work out from a viewport: 1 here.
    double arrowSize(const ArrowStyle& style) const {
        const double size = style.size.value_or(-1), scale = style.scale.value_or(1);
        const double sane =
            size >= 0 && size < MostScale ? size : (metric_ ? MetricArrowSize : ImperialArrowSize);
        return sane * (scale > 0 && scale < MostScale ? scale : 1);
    }
    // CAD programs' own sizes where nothing gives one, in inches or millimetres.
    static constexpr double ImperialArrowSize = 0.18;
    static constexpr double MetricArrowSize = 2.5;
    // Beyond any drawing's arrowheads; their product stays finite.
    static constexpr double MostScale = 1e100;

    // Of the tables, which layers are off or frozen, the dimension styles'
    // arrowheads, and the block records' names, which the styles name by handle.
    void tables() {
        while (!sectionEnds()) {
            const std::string_view record = code_ == 0 ? word() : std::string_view{};
            if (record == "LAYER")
                layer();
            else if (record == "DIMSTYLE")
                dimensionStyle();
            else if (record == "BLOCK_RECORD")
                blockRecord();
            else
                next();
        }
    }

    void dimensionStyle() {
        std::string name;
        ArrowStyle style;
        while (field()) {
            if (code_ == 2) name = Key(word());
            if (code_ == 41) style.size = number();
            if (code_ == 40) style.scale = number();
            if (code_ == 341) style.block = Key(word());
        }
        dimensionStyles_.emplace(name, style);
    }

    void blockRecord() {
        std::string handle, name;
        while (field()) {
            if (code_ == 5) handle = Key(word());
            if (code_ == 2) name = std::string(word());
        }
        if (!handle.empty()) blockRecords_.emplace(handle.substr(0, 64), name);
    }

    void layer() {
        std::string name;
        bool frozen = false;
        bool off = false;
        bool secondary = false;
        while (field()) {
            if (code_ == 2) name = std::string(word());
            if (code_ == 70) frozen = (integer() & 1) != 0;
            if (code_ == 62) off = integer() < 0;
            if (code_ == 6) secondary = SecondaryLinetype(value_.view());
        }
        Layer& layer = data_.layers[layerIndex(name)];
        layer.frozen = frozen;
        layer.off = off;
        layer.secondary = secondary;
    }

    void blocks() {
        eachRecord("BLOCK", [this] { block(); });
    }

    // A layout's name, and the block record of its paper space, both in its
    // AcDbLayout part (the name before it is its page setup's).
    void layout() {
        bool own = false;
        std::string name, record;
        while (field()) {
            if (code_ == 100) own = word() == "AcDbLayout";
            if (own && code_ == 1) name = Printable(word());
            if (own && code_ == 330) record = Key(word());
        }
        if (!record.empty()) data_.layoutNames.emplace(record, name);
    }

    void block() {
        std::string name;
        std::string record;
        Vec3 base;
        while (field()) {
            if (code_ == 2 || (code_ == 3 && name.empty())) name = std::string(word());
            if (code_ == 330) record = Key(word());
            if (code_ == 10) base.x = number();
            if (code_ == 20) base.y = number();
            if (code_ == 30) base.z = number();
        }
        EntityList list;
        entities([&list]() -> EntityList& { return list; }, true);
        if (!end_ && code_ == 0 && word() == "ENDBLK")
            while (field()) {
            }
        ++data_.blockCount;
        Block& block = data_.blocks[blockIndex(name)];
        if (block.defined) return; // a second definition of a name: the first holds
        block.defined = true;
        block.name = Printable(name); // as the definition spells it, not a reference
        block.base = base;
        block.paperSpace = Key(name).starts_with("*PAPER_SPACE");
        block.record = record.substr(0, 64);
        if (block.paperSpace) data_.paperSpace += list.count();
        block.entities = std::move(list);
    }

    // The model space's page that the next entity goes to: a new one when
    // the last is full.
    EntityList& page() {
        auto& pages = data_.modelSpace;
        // Fullness is looked at between entities, so no entity is split over two pages; the last
        // one may carry its page past the mark.
        if (pages.empty() || pages.back().numbers.size() >= DrawingData::ModelSpacePage) {
            // Once one page is full, the drawing is large: the next are
            // given their room at once rather than grown into it.
            const bool large = !pages.empty();
            pages.emplace_back();
            // The extra 64 leave room for a small entity that starts just below the mark, without
            // a regrowth of the whole page.
            if (large) pages.back().numbers.reserve(DrawingData::ModelSpacePage + 64);
        }
        return pages.back();
    }

    // Entities to the end of their section or block, each into the list
    // that `into()` gives.
    template <class Into> void entities(Into&& into, bool inBlock) {
        while (!end_) {
            // Skips what is left of the section's heading, or anything else before the first
            // entity.
            if (code_ != 0) {
                next();
                continue;
            }
            const std::string_view name = word();
            if (name == "ENDSEC" || name == "ENDBLK" || name == "EOF") return;
            // The list is asked for anew each time, since a page may have filled up with the
            // entity before.
            entity(into(), inBlock, name);
        }
    }

    // Reads one entity, from its code 0, whose word is `name`, to the next one.
    void entity(EntityList& list, bool inBlock, std::string_view name) {
        if (name == "VERTEX" || name == "SEQEND") {
            while (field()) {
            }
            return;
        }
        countRead(name);
        if (name == "LINE" || name == "3DLINE") // 3DLINE: the name of old files
            line(list, inBlock);
        else if (name == "3DFACE")
            face(list, inBlock);
        else if (name == "ARC" || name == "CIRCLE")
            arc(list, inBlock, name == "CIRCLE");
        else if (name == "ELLIPSE")
            ellipse(list, inBlock);
        else if (name == "LWPOLYLINE")
            lwPolyline(list, inBlock);
        else if (name == "POLYLINE")
            polyline(list, inBlock);
        else if (name == "SPLINE" || name == "HELIX") // a helix is a spline with an axis
            spline(list, inBlock);
        else if (name == "SOLID" || name == "TRACE")
            solid(list, inBlock);
        else if (name == "DIMENSION" || name == "ARC_DIMENSION" ||
                 name == "LARGE_RADIAL_DIMENSION") // dimensions of their own kind
            dimension(list, inBlock);
        else if (name == "LEADER")
            leader(list, inBlock);
        else if (name == "MULTILEADER")
            multileader(list, inBlock);
        else if (name == "MLINE")
            mline(list, inBlock);
        else if (name == "INSERT")
            insert(list, inBlock);
        else if (data_.readText && (name == "TEXT" || name == "ATTRIB" || name == "MTEXT"))
            text(list, inBlock, name == "MTEXT", name == "ATTRIB");
        else
            leftOut(list, inBlock, name);
    }

    bool common(Common& c) {
        switch (code_) {
        case 8:
            c.layer = layerOf(value_.view());
            return true;
        case 60:
            c.invisible = integer() == 1;
            return true;
        case 67:
            c.paper = integer() == 1;
            return true;
        case 6:
            c.linetype = LinetypeFlags(value_.view());
            return true;
        default:
            return false;
        }
    }

    // Adds an entity whose numbers were just appended from `first` on; one
    // in the paper space of the ENTITIES section goes, with its numbers, to
    // DrawingData::paperSpaceEntities.
    Entity& add(EntityList& list, bool inBlock, const Common& c, Kind kind, std::size_t first,
                EntityFlags flags = 0, std::uint32_t count = 0, std::uint32_t detail = 0) {
        EntityList* to = &list;
        if (c.paper && !inBlock) {
            // Kept apart, for when a layout is drawn instead of the model space.
            ++data_.paperSpace;
            to = &data_.paperSpaceEntities;
            const std::size_t moved = to->numbers.size();
            to->numbers.insert(to->numbers.end(), list.numbers.begin() + first, list.numbers.end());
            list.numbers.resize(first);
            first = moved;
            if (kind == Kind::Spline) {
                to->splines.push_back(list.splines[detail]);
                detail = Count(to->splines.size() - 1);
                list.splines.pop_back(); // the spline's, just added
            }
            if (kind == Kind::Text) {
                to->texts.push_back(std::move(list.texts[detail]));
                detail = Count(to->texts.size() - 1);
                list.texts.pop_back(); // the text's, just added
            }
        }
        Entity e;
        e.kind = kind;
        e.flags =
            static_cast<EntityFlags>(flags | (c.invisible ? Entity::Invisible : 0) | c.linetype);
        e.layer = c.layer;
        e.count = count;
        e.detail = detail;
        e.first = first;
        to->entities.push_back(e);
        return to->entities.back();
    }

    // Reads an entity's pairs, each number whose code `slots` names into its place.
    template <std::size_t N> void fields(std::array<double, N>& n, const Slots& slots, Common& c) {
        // Missing codes leave the defaults in place, and the last of a repeated code holds. Each
        // index in `slots` must be below N.
        while (field()) {
            if (common(c)) continue;
            if (const int i = SlotOf(slots, code_); i >= 0) n[i] = number();
        }
    }

    // A line joins the run of lines before it when it is alike; one with both
    // ends at z +0 (nearly all) keeps four numbers, and gives back +0 for z.
    void line(EntityList& into, bool inBlock) {
        Common c;
        std::array<double, 6> n{};
        fields(n, LineSlots, c);
        if (c.paper && !inBlock) ++data_.paperSpace;
        EntityList& list = c.paper && !inBlock ? data_.paperSpaceEntities : into;
        const bool flat = IsPositiveZero(n[2]) && IsPositiveZero(n[5]);
        const EntityFlags flags =
            (c.invisible ? Entity::Invisible : 0) | (flat ? Entity::Flat : 0) | c.linetype;
        Entity* run = list.entities.empty() ? nullptr : &list.entities.back();
        if (!run || run->kind != Kind::Line || run->flags != flags || run->layer != c.layer ||
            run->count == std::numeric_limits<std::uint32_t>::max() ||
            run->first + run->count * LineNumbers(*run) != list.numbers.size()) {
            Entity e;
            e.kind = Kind::Line;
            e.flags = flags;
            e.layer = c.layer;
            e.first = list.numbers.size();
            list.entities.push_back(e);
            run = &list.entities.back();
        }
        ++run->count;
        if (flat)
            list.numbers.insert(list.numbers.end(), {n[0], n[1], n[3], n[4]});
        else
            append(list, n);
    }

    // Negative zero equals zero, so the sign bit is asked as well; a line with -0 keeps all six
    // numbers, and the sign is not lost.
    static bool IsPositiveZero(double v) { return v == 0 && !std::signbit(v); }

    void arc(EntityList& list, bool inBlock, bool circle) {
        Common c;
        // An arc without angles is a full turn, and the normal defaults to the z axis.
        std::array<double, 9> n{0, 0, 0, 0, 0, 360, 0, 0, 1};
        fields(n, ArcSlots, c);
        // A circle may carry codes 50 and 51 by mistake; they are overwritten, not believed.
        if (circle) {
            n[4] = 0;
            n[5] = 360;
        }
        add(list, inBlock, c, circle ? Kind::Circle : Kind::Arc, append(list, n));
    }

    void ellipse(EntityList& list, bool inBlock) {
        Common c;
        // The defaults describe a full circle of radius 1: major axis (1, 0, 0), normal z, ratio
        // 1, parameters 0 to 2 pi.
        std::array<double, 12> n{0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 2 * std::numbers::pi};
        fields(n, EllipseSlots, c);
        add(list, inBlock, c, Kind::Ellipse, append(list, n));
    }

    void lwPolyline(EntityList& list, bool inBlock) {
        Common c;
        const std::size_t first = append(list, std::array<double, 4>{0, 0, 0, 1});
        std::vector<double>& n = list.numbers;
        EntityFlags flags = 0;
        std::size_t count = 0;
        while (field()) {
            if (code_ == 10) {
                n.insert(n.end(), {number(), 0.0, 0.0}); // x, y, bulge
                ++count;
            } else if (code_ == 20 && count > 0) {
                n[n.size() - 2] = number();
            } else if (code_ == 42 && count > 0) {
                n.back() = number();
            } else if (code_ == 70) {
                flags = (integer() & PolylineClosed) ? Entity::Closed : 0;
            } else if (code_ == 38) {
                n[first] = number();
            } else if (code_ >= 210 && code_ <= 230 && code_ % 10 == 0) {
                n[first + 1 + (code_ - 210) / 10] = number();
            } else {
                common(c);
            }
        }
        add(list, inBlock, c, Kind::LwPolyline, first, flags, Count(count));
    }

    void polyline(EntityList& list, bool inBlock) {
        Common c;
        // elevation, extrusion, flags, mesh M and N
        std::array<double, 7> header{0, 0, 0, 1, 0, 0, 0};
        fields(header, PolylineSlots, c);
        const long long flags = Whole(header[PolylineFlags]);
        const bool is3d = (flags & Polyline3d) != 0;
        const bool polyface = (flags & PolyfaceMesh) != 0;
        const bool mesh = !polyface && (flags & PolygonMesh) != 0;
        const bool splineFit = (flags & PolylineSplineFit) != 0;
        const std::size_t first = list.numbers.size();
        if (!is3d && !mesh && !polyface)
            append(list, std::array<double, 4>{header[0], header[1], header[2], header[3]});
        std::size_t count = 0;
        faces_.clear();
        while (!end_ && code_ == 0 && word() == "VERTEX") {
            // As VertexSlots puts them, then whether x and y were there.
            constexpr std::size_t Given = VertexFaces + 4;
            std::array<double, Given + 2> v{};
            while (field()) {
                if (const int i = SlotOf(VertexSlots, code_); i >= 0) {
                    v[i] = number();
                    if (i < 2) v[Given + i] = 1;
                }
            }
            if (v[Given] == 0 || v[Given + 1] == 0) data_.displayReadsDifferently = true;
            const long long vertexFlags = Whole(v[VertexFlags]);
            if (polyface && (vertexFlags & VertexFaceRecord) && !(vertexFlags & VertexPosition)) {
                faces_.insert(faces_.end(), v.begin() + VertexFaces, v.begin() + VertexFaces + 4);
                continue;
            }
            if (splineFit && !mesh && !polyface && (vertexFlags & VertexSplineFrame)) {
                data_.displayReadsDifferently = true;
                continue;
            }
            list.numbers.insert(list.numbers.end(),
                                {v[0], v[1], is3d || mesh || polyface ? v[2] : v[VertexBulge]});
            ++count;
        }
        if (!end_ && code_ == 0 && word() == "SEQEND")
            while (field()) {
            }
        if (inBlock || c.paper || mesh || polyface) data_.displayReadsDifferently = true;
        if (polyface) {
            list.numbers.insert(list.numbers.end(), faces_.begin(), faces_.end());
            add(list, inBlock, c, Kind::PolyfaceMesh, first, 0, Count(count),
                Count(faces_.size() / 4));
            return;
        }
        if (mesh) {
            // Rows of N as the header gives it, a last row short of N not
            // drawn; without an N, one row.
            const long long n = Whole(header[MeshN]);
            const std::uint32_t across = n > 0 ? Count(static_cast<std::size_t>(n)) : Count(count);
            const EntityFlags closed = ((flags & PolylineClosed) ? Entity::Closed : 0) |
                                       ((flags & PolylineClosedAcross) ? Entity::ClosedAcross : 0);
            add(list, inBlock, c, Kind::PolygonMesh, first, closed, Count(count), across);
            return;
        }
        const EntityFlags kept = ((flags & PolylineClosed) ? Entity::Closed : 0) |
                                 ((flags & PolylineFitted) ? Entity::Fitted : 0);
        if (!is3d && data_.breaksAtOrigin && Breaks(list, first, count)) {
            addRuns(list, inBlock, c, first, count, kept);
            return;
        }
        add(list, inBlock, c, is3d ? Kind::Polyline3d : Kind::Polyline2d, first, kept,
            Count(count));
    }

    // Whether a 2D polyline's vertices (x y bulge after its header of 4) have
    // one at (0, 0).
    static bool Breaks(const EntityList& list, std::size_t first, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (list.numbers[first + 4 + 3 * i] == 0 && list.numbers[first + 5 + 3 * i] == 0)
                return true;
        return false;
    }

    // A 2D polyline of a drawing marked BreaksMarker as the entities of its
    // runs between vertices at (0, 0), each after the first marked AfterBreak,
    // none closed (the display closes no polyline).
    void addRuns(EntityList& list, bool inBlock, const Common& c, std::size_t first,
                 std::size_t count, EntityFlags kept) {
        runs_.assign(list.numbers.begin() + static_cast<std::ptrdiff_t>(first),
                     list.numbers.begin() + static_cast<std::ptrdiff_t>(first + 4 + 3 * count));
        list.numbers.resize(first);
        auto flags = static_cast<EntityFlags>(kept & ~Entity::Closed);
        std::size_t i = 0;
        while (i < count) {
            const std::size_t start = list.numbers.size();
            append(list, std::array<double, 4>{runs_[0], runs_[1], runs_[2], runs_[3]});
            std::size_t run = 0;
            for (; i < count && !(runs_[4 + 3 * i] == 0 && runs_[5 + 3 * i] == 0); ++i, ++run)
                list.numbers.insert(list.numbers.end(), runs_.begin() + 4 + 3 * i,
                                    runs_.begin() + 7 + 3 * i);
            if (run > 0) {
                add(list, inBlock, c, Kind::Polyline2d, start, flags, Count(run));
                flags |= Entity::AfterBreak;
            } else {
                list.numbers.resize(start);
            }
            ++i; // the break itself
        }
    }

    // The four corners of a 3DFACE, SOLID or TRACE, the numbers after them
    // from `rest`, read by `slots`: a fourth corner not given is the third,
    // which makes a triangle.
    template <std::size_t N>
    std::array<double, N> corners(const Slots& slots, Common& c,
                                  const std::array<double, N - 12>& rest) {
        constexpr double None = std::numeric_limits<double>::max();
        std::array<double, N> n{};
        for (std::size_t i = 9; i < 12; ++i)
            n[i] = None;
        std::copy(rest.begin(), rest.end(), n.begin() + 12);
        fields(n, slots, c);
        for (std::size_t i = 9; i < 12; ++i)
            if (n[i] == None) n[i] = n[i - 3];
        return n;
    }

    void face(EntityList& list, bool inBlock) {
        Common c;
        const std::array<double, 13> n = corners<13>(FaceSlots, c, {0});
        const std::size_t first = list.numbers.size();
        list.numbers.insert(list.numbers.end(), n.begin(), n.begin() + 12);
        add(list, inBlock, c, Kind::Face, first, 0, 4,
            static_cast<std::uint32_t>(Whole(n[FaceEdgeFlags]) & 15));
    }

    // SOLID and TRACE: their corners in their object coordinates, then the
    // extrusion.
    void solid(EntityList& list, bool inBlock) {
        Common c;
        const std::array<double, 15> n = corners<15>(SolidSlots, c, {0, 0, 1});
        add(list, inBlock, c, Kind::Solid, append(list, n), 0, 4);
    }

    // A DIMENSION draws its block (code 2) of lines, arrowheads and text,
    // which are in the drawing's coordinates already: it is placed as an
    // INSERT would be, moved only to its code 12 point, when it has one.
    void dimension(EntityList& list, bool inBlock) {
        Common c;
        std::array<double, 14> n;
        std::int32_t block = placement(DimensionSlots, c, n);
        // Without a name it is one whose block is missing, and counted so.
        if (block < 0) block = blockIndex(NoName);
        add(list, inBlock, c, Kind::Insert, append(list, n), Entity::Dimension, 0,
            static_cast<std::uint32_t>(block));
    }
    // A block name no file can give: each name is read from one line.
    static constexpr std::string_view NoName = "\n";

    // A LEADER's vertices (code 10) in world coordinates, an arrowhead at the
    // first unless code 71 is 0, in the plane of its extrusion, as its
    // dimension style (code 3) and that style's overrides in its extended
    // data say: a closed filled arrow, or a block.
    void leader(EntityList& list, bool inBlock) {
        Common c;
        path_.clear();
        bool arrowhead = true;
        Vec3 normal{0, 0, 1};
        ArrowStyle style = header_, overrides;
        bool inOverrides = false;
        int key = -1; // of the override whose value comes next
        while (field()) {
            if (listPoint(path_, 10)) continue;
            if (code_ == 71) {
                arrowhead = integer() != 0;
            } else if (code_ >= 210 && code_ <= 230 && code_ % 10 == 0) {
                Axis(normal, (code_ - 210) / 10) = number();
            } else if (code_ == 3) {
                if (const auto it = dimensionStyles_.find(Key(word()));
                    it != dimensionStyles_.end())
                    style.over(it->second);
            } else if (code_ == 1001) {
                inOverrides = false;
            } else if (code_ == 1000) {
                inOverrides = word() == "DSTYLE";
            } else if (inOverrides && code_ > 1002 && key < 0) {
                key = static_cast<int>(integer()); // 1070: which variable
            } else if (inOverrides && code_ > 1002) {
                if (key == 41) overrides.size = number();
                if (key == 40) overrides.scale = number();
                if (key == 341) overrides.block = Key(word());
                key = -1;
            } else {
                common(c);
            }
        }
        style.over(overrides);
        const double size = arrowhead ? arrowSize(style) : 0;
        const bool asBlock = size > 0 && arrowBlock(list, inBlock, c, style.block, size, normal);
        const std::size_t first = beginPaths(list, asBlock ? 0 : size, normal);
        addPath(list, path_);
        endPaths(list, inBlock, c, first, 1);
    }

    // An arrowhead that is a block, placed as an INSERT before its leader:
    // at the first vertex, `size` to the block's unit, turned to point along
    // the first segment, in the leader's plane. False, adding nothing, for
    // no block of that handle, or no segment to point along.
    bool arrowBlock(EntityList& list, bool inBlock, const Common& c, const std::string& handle,
                    double size, Vec3 normal) {
        const auto record = blockRecords_.find(handle);
        if (handle.empty() || record == blockRecords_.end() || path_.size() < 6) return false;
        const Transform ocs = ObjectCoordinates(normal);
        auto inPlane = [&ocs](Vec3 v) {
            auto dot = [&v](Vec3 u) { return v.x * u.x + v.y * u.y + v.z * u.z; };
            return Vec3{dot(ocs.ux), dot(ocs.uy), dot(ocs.uz)};
        };
        const Vec3 tip{path_[0], path_[1], path_[2]};
        for (std::size_t i = 3; i + 2 < path_.size(); i += 3) {
            const Vec3 back = inPlane(tip - Vec3{path_[i], path_[i + 1], path_[i + 2]});
            if (back.x == 0 && back.y == 0) continue;
            const Vec3 at = inPlane(tip);
            const double angle = std::atan2(back.y, back.x) * 180 / std::numbers::pi;
            const std::array<double, 14> n{at.x, at.y, at.z, size, size,     size,     angle,
                                           1,    1,    0,    0,    normal.x, normal.y, normal.z};
            add(list, inBlock, c, Kind::Insert, append(list, n), 0, 0,
                static_cast<std::uint32_t>(blockIndex(record->second)));
            return true;
        }
        return false;
    }

    // A MULTILEADER's leader lines, in world coordinates, from its context
    // data: each LEADER_LINE's vertices, on to its leader's last point and,
    // for a leader beside its text, along the dogleg; an arrowhead at each
    // line's start. Its text and blocks are not drawn.
    void multileader(EntityList& list, bool inBlock) {
        Common c;
        branches_.clear();
        MultileaderRead m;
        while (field())
            if (!multileaderField(m)) common(c);
        const double size = m.contextArrow >= 0  ? m.contextArrow
                            : m.entityArrow >= 0 ? m.entityArrow
                                                 : arrowSize(header_);
        const std::size_t first = beginPaths(list, size, Cross(m.planeX, m.planeY));
        std::uint32_t paths = 0;
        for (Branch& b : branches_) {
            if (!m.visible) break;
            // The dogleg runs on from the last point, by its length along its direction.
            const double length = Length(b.dogleg);
            const bool along = b.hasLast && b.beside && m.dogleg && length > 0 &&
                               std::isfinite(b.doglegLength) && b.doglegLength != 0;
            const Vec3 end = along ? b.last + (b.doglegLength / length) * b.dogleg : b.last;
            for (std::vector<double>& points : b.lines) {
                if (b.hasLast) points.insert(points.end(), {b.last.x, b.last.y, b.last.z});
                if (along) points.insert(points.end(), {end.x, end.y, end.z});
                addPath(list, points);
                ++paths;
            }
        }
        endPaths(list, inBlock, c, first, paths);
    }

    // Where a MULTILEADER's pairs stand: its own, its context data, one of
    // its leaders in that, one of the leader's lines.
    enum class In : std::uint8_t { Entity, Context, Leader, Line };
    struct MultileaderRead {
        In in = In::Entity;
        double contextArrow = -1, entityArrow = -1;
        bool visible = true, dogleg = true;
        Vec3 planeX{1, 0, 0}, planeY{0, 1, 0};
    };
    // One leader of a MULTILEADER: its lines, x y z each, and where they end.
    struct Branch {
        std::vector<std::vector<double>> lines;
        Vec3 last, dogleg;
        double doglegLength = 0;
        bool hasLast = false;
        bool beside = true; // attached to the side of its text, not above or below
    };
    static double& Axis(Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

    // Takes a MULTILEADER's pair where it stands; false for one of the
    // entity's own that it does not use.
    bool multileaderField(MultileaderRead& m) {
        const std::int32_t code = code_;
        switch (m.in) {
        case In::Entity:
            if (code == 300)
                m.in = In::Context;
            else if (code == 170)
                m.visible = integer() != 0; // 0: invisible leader lines
            else if (code == 291)
                m.dogleg = integer() != 0;
            else if (code == 42)
                m.entityArrow = number();
            else
                return false;
            return true;
        case In::Context:
            if (code == 301) {
                m.in = In::Entity;
            } else if (code == 302) {
                m.in = In::Leader;
                branches_.emplace_back();
            } else if (code == 140) {
                m.contextArrow = number();
            } else if (code >= 111 && code <= 132 && (code % 10 == 1 || code % 10 == 2)) {
                // The text plane's x (111, 121, 131) and y (112, 122, 132) axes.
                Axis(code % 10 == 1 ? m.planeX : m.planeY, (code - 110) / 10) = number();
            }
            return true;
        case In::Leader: {
            Branch& b = branches_.back();
            if (code == 303) {
                m.in = In::Context;
            } else if (code == 304) {
                m.in = In::Line;
                b.lines.emplace_back();
            } else if (code >= 10 && code <= 31 && code % 10 <= 1) {
                // The last point (10, 20, 30) and the dogleg's direction (11, 21, 31).
                Axis(code % 10 == 0 ? b.last : b.dogleg, code / 10 - 1) = number();
                b.hasLast = b.hasLast || code % 10 == 0;
            } else if (code == 40) {
                b.doglegLength = number();
            } else if (code == 271) {
                b.beside = integer() == 0;
            }
            return true;
        }
        case In::Line:
            if (code == 305)
                m.in = In::Leader;
            else
                listPoint(branches_.back().lines.back(), 10);
            return true;
        }
        return true;
    }

    // An MLINE's element lines: at each vertex (11) an element lies along
    // the miter direction (13) by the first parameter after its code 74;
    // the other parameters break the element into dashes, not drawn here.
    // Closed (flag 2), each line returns to its start.
    void mline(EntityList& list, bool inBlock) {
        Common c;
        path_.clear();    // location and miter direction, 6 numbers a vertex
        offsets_.clear(); // `elements` a vertex
        std::size_t elements = 0, element = 0;
        bool offsetNext = false; // the element's first parameter, its offset, comes next
        bool closed = false;
        Vec3 normal{0, 0, 1};
        while (field()) {
            const std::int32_t code = code_;
            if (code == 73 && path_.empty()) {
                elements =
                    static_cast<std::size_t>(std::clamp<long long>(integer(), 0, MostElements));
            } else if (code == 71) {
                closed = (integer() & 2) != 0;
            } else if (code == 11) {
                path_.insert(path_.end(), {number(), 0, 0, 0, 0, 0});
                offsets_.insert(offsets_.end(), elements, 0.0);
                element = 0;
                offsetNext = false;
            } else if (!path_.empty() &&
                       (code == 21 || code == 31 || code == 13 || code == 23 || code == 33)) {
                // The location's y and z (21, 31), the miter's x, y and z (13, 23, 33).
                const std::size_t axis = static_cast<std::size_t>(code / 10 - 1);
                path_[path_.size() - 6 + (code % 10 == 1 ? axis : 3 + axis)] = number();
            } else if (code == 74 && !path_.empty()) {
                offsetNext = integer() > 0;
                ++element;
            } else if (code == 41 && offsetNext) {
                if (element <= elements)
                    offsets_[offsets_.size() - elements + element - 1] = number();
                offsetNext = false;
            } else if (code >= 210 && code <= 230 && code % 10 == 0) {
                Axis(normal, (code - 210) / 10) = number();
            } else {
                common(c);
            }
        }
        const std::size_t vertices = path_.size() / 6;
        const std::size_t first = beginPaths(list, 0, normal);
        for (std::size_t k = 0; k < elements && vertices > 0; ++k) {
            line_.clear();
            for (std::size_t v = 0; v <= vertices; ++v) {
                if (v == vertices && !closed) break;
                const double* p = &path_[6 * (v % vertices)];
                const double offset = offsets_[(v % vertices) * elements + k];
                line_.insert(line_.end(),
                             {p[0] + offset * p[3], p[1] + offset * p[4], p[2] + offset * p[5]});
            }
            addPath(list, line_);
        }
        endPaths(list, inBlock, c, first, vertices > 0 ? Count(elements) : 0);
    }
    // An MLINE style has at most 16 elements.
    static constexpr long long MostElements = 16;

    // A Paths entity's numbers begin: the arrowhead size and the normal.
    std::size_t beginPaths(EntityList& list, double arrow, Vec3 normal) {
        return append(list, std::array<double, 4>{arrow, normal.x, normal.y, normal.z});
    }
    void addPath(EntityList& list, const std::vector<double>& points) {
        list.numbers.push_back(static_cast<double>(points.size() / 3));
        list.numbers.insert(list.numbers.end(), points.begin(), points.end() - points.size() % 3);
    }
    void endPaths(EntityList& list, bool inBlock, const Common& c, std::size_t first,
                  std::uint32_t paths) {
        add(list, inBlock, c, Kind::Paths, first, 0, Count(list.numbers.size() - first - 4), paths);
    }

    // Appends a point of a list of them (code 10 or 11 starts one, 20 and
    // 30 or 21 and 31 fill in its y and z).
    bool listPoint(std::vector<double>& points, int xCode) {
        if (code_ == xCode) {
            points.insert(points.end(), {number(), 0.0, 0.0});
        } else if ((code_ == xCode + 10 || code_ == xCode + 20) && !points.empty()) {
            // The last point's y is second from the end and its z is last: for xCode 10, code 20
            // writes the one and 30 the other. Either of them before a first x is refused.
            points[points.size() - (code_ == xCode + 10 ? 2 : 1)] = number();
        } else {
            return false;
        }
        return true;
    }

    void spline(EntityList& list, bool inBlock) {
        Common c;
        double degree = 3;
        knots_.clear();
        weights_.clear();
        control_.clear();
        fit_.clear();
        std::array<double, 6> tangents{};
        EntityFlags flags = 0;
        bool helix = false; // past a HELIX's spline, in its axis and turns
        while (field()) {
            if (code_ == 100) helix = helix || word() == "AcDbHelix";
            if (helix || code_ == 100) {
                common(c);
            } else if (code_ == 71) {
                degree = number();
            } else if (code_ == 40) {
                knots_.push_back(number());
            } else if (code_ == 41) {
                weights_.push_back(number());
            } else if (listPoint(control_, 10) || listPoint(fit_, 11)) {
            } else if (code_ % 10 == 2 || code_ % 10 == 3) {
                // Start (12, 22, 32) and end (13, 23, 33) tangents.
                const int end = code_ % 10 == 3;
                const int axis = code_ / 10 - 1;
                if (axis < 0 || axis > 2) {
                    common(c);
                    continue;
                }
                tangents[3 * end + axis] = number();
                if (axis == 0) flags |= end ? Entity::HasEndTangent : Entity::HasStartTangent;
            } else {
                common(c);
            }
        }
        const std::size_t first = list.numbers.size();
        list.numbers.push_back(degree);
        for (const auto* part : {&knots_, &weights_, &control_, &fit_})
            list.numbers.insert(list.numbers.end(), part->begin(), part->end());
        list.numbers.insert(list.numbers.end(), tangents.begin(), tangents.end());
        const std::uint32_t detail = Count(list.splines.size());
        list.splines.push_back(
            {Count(knots_.size()), Count(weights_.size()), Count(fit_.size() / 3)});
        add(list, inBlock, c, Kind::Spline, first, flags, Count(control_.size() / 3), detail);
    }

    // A placement's numbers as an INSERT's (insertion point, scale, rotation,
    // columns, rows, spacing, extrusion), those of `slots` read over the
    // defaults; its block (code 2), -1 where none is named.
    std::int32_t placement(const Slots& slots, Common& c, std::array<double, 14>& n) {
        n = {0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 1};
        std::int32_t block = -1;
        while (field()) {
            if (code_ == 2)
                block = blockIndex(word());
            else if (!common(c))
                if (const int i = SlotOf(slots, code_); i >= 0) n[i] = number();
        }
        return block;
    }

    void insert(EntityList& list, bool inBlock) {
        Common c;
        std::array<double, 14> n;
        const std::int32_t block = placement(InsertSlots, c, n);
        // Grid counts are 16-bit in the format; none is less than one.
        for (const int k : {7, 8})
            n[k] = std::isfinite(n[k]) ? std::clamp(std::trunc(n[k]), 1.0, 32767.0) : 1.0;
        if (block < 0) {
            addLeftOut(list, inBlock, c, "INSERT without a block name", LeftOutReason::Unreadable);
            return;
        }
        add(list, inBlock, c, Kind::Insert, append(list, n), 0, 0,
            static_cast<std::uint32_t>(block));
    }

    // A TEXT, an ATTRIB (code 70's 1: invisible) or an MTEXT (its text in
    // codes 3, then 1). What follows an embedded object (code 101) is an
    // MTEXT of an ATTRIB's own, whose codes would overwrite its own.
    void text(EntityList& list, bool inBlock, bool paragraphs, bool attribute) {
        Common c;
        std::array<double, views::Text::Size> n{};
        n[Text::Width] = paragraphs ? 0 : 1;
        n[Text::Extrusion + 2] = 1;
        n[Text::Horizontal] = paragraphs ? 1 : 0;
        n[Text::Mirroring] = paragraphs ? 1 : 0;
        EntityFlags flags = paragraphs ? Entity::Paragraphs : 0;
        std::string raw;
        bool embedded = false;
        while (field()) {
            if (code_ == 101) embedded = true;
            if (embedded) continue;
            if (common(c)) continue;
            if (code_ == 1 || (paragraphs && code_ == 3)) {
                // A text's chunks, each of at most 250 characters; more than
                // the lettering shows is not kept.
                if (raw.size() < 16 * MostTextBytes) raw += value_.view();
                continue;
            }
            if (attribute && code_ == 70 && (integer() & 1)) c.invisible = true;
            const int i = SlotOf(paragraphs  ? MTextSlots
                                 : attribute ? AttribSlots
                                             : TextSlots,
                                 code_);
            if (i < 0) continue;
            n[i] = number();
            if (i >= 3 && i <= 5) flags |= Entity::SecondPoint;
        }
        const std::uint32_t detail = Count(list.texts.size());
        list.texts.push_back(PlainText(raw, paragraphs));
        add(list, inBlock, c, Kind::Text, append(list, n), flags, 0, detail);
    }

    void leftOut(EntityList& list, bool inBlock, std::string_view name) {
        // The name stands in the reader's line, which the fields overwrite.
        const std::string kind(name);
        Common c;
        while (field())
            common(c);
        // From here on the name refers to the copy, which no read can change.
        name = kind;
        const bool notLines = std::find(NotLines.begin(), NotLines.end(), name) != NotLines.end();
        addLeftOut(list, inBlock, c, name,
                   notLines ? LeftOutReason::NotLines : LeftOutReason::Unknown);
    }

    void addLeftOut(EntityList& list, bool inBlock, const Common& c, std::string_view name,
                    LeftOutReason reason) {
        auto& names = data_.leftOutNames;
        auto it = std::find(names.begin(), names.end(), Printable(name, 64));
        if (it == names.end()) {
            if (names.size() < MostKindNames) {
                names.emplace_back(Printable(name, 64));
                it = names.end() - 1;
            } else {
                it = std::find(names.begin(), names.end(), OtherKinds);
                if (it == names.end()) it = names.insert(names.end(), OtherKinds);
            }
        }
        add(list, inBlock, c, Kind::LeftOut, list.numbers.size(), 0, 0,
            static_cast<std::uint32_t>(it - names.begin()))
            .reason = static_cast<std::uint8_t>(reason);
    }

    template <std::size_t N> std::size_t append(EntityList& list, const std::array<double, N>& n) {
        const std::size_t first = list.numbers.size();
        list.numbers.insert(list.numbers.end(), n.begin(), n.end());
        return first;
    }

    // Stops at the largest 32-bit value instead of wrapping round to a small count.
    static std::uint32_t Count(std::size_t n) {
        return static_cast<std::uint32_t>(
            std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
    }

    void countRead(std::string_view name) {
        // Entities of one kind often follow one another, and then a comparison replaces the
        // lookup. The kept pointer requires that entries of data_.read stay where they are as
        // others are added.
        if (lastKind_ && name == lastKindName_) {
            ++*lastKind_;
            return;
        }
        auto it = data_.read.find(Printable(name, 64));
        if (it == data_.read.end()) {
            const std::string key =
                data_.read.size() >= MostKindNames ? OtherKinds : Printable(name, 64);
            it = data_.read.emplace(key, 0).first;
        }
        // The name as stored: one that was shortened or counted under the shared name does not
        // match next time and is looked up again.
        lastKindName_ = it->first;
        lastKind_ = &it->second;
        ++*lastKind_;
    }

    std::int32_t layerOf(std::string_view name) {
        name = Trimmed(name);
        // Compares the exact spelling; another case of the same name misses and finds the same
        // index through its key.
        if (name == lastLayerName_) return lastLayer_;
        lastLayerName_ = name;
        lastLayer_ = layerIndex(name);
        return lastLayer_;
    }

    std::int32_t layerIndex(std::string_view name) {
        // The new index is the map's size before the insertion, which is also the next place in
        // data_.layers, because the two grow together. The layer keeps the spelling first met.
        auto [it, added] = layers_.emplace(Key(name), static_cast<std::int32_t>(layers_.size()));
        if (added) data_.layers.push_back({std::string(name)});
        return it->second;
    }

    std::int32_t blockIndex(std::string_view name) {
        auto [it, added] =
            blockIndexes_.emplace(Key(name), static_cast<std::int32_t>(blockIndexes_.size()));
        if (added) data_.blocks.emplace_back().name = Printable(name);
        return it->second;
    }

    TextReader text_;
    DrawingData& data_;
    Line value_;
    std::int32_t code_ = 0;
    bool end_ = false;

    std::unordered_map<std::string, std::int32_t> layers_;
    std::unordered_map<std::string, std::int32_t> blockIndexes_;
    std::string lastLayerName_ = "0";
    std::int32_t lastLayer_ = 0;
    std::string lastKindName_;
    std::int64_t* lastKind_ = nullptr;
    // A spline's lists, kept from one spline to the next.
    std::vector<double> knots_, weights_, control_, fit_;
    // A polyface mesh's faces, which come after its vertices in the file
    // but go after all of them in the numbers.
    std::vector<double> faces_;
    std::vector<double> runs_; // a polyline being broken into its runs
    // A leader's or an MLINE's points; an MLINE's element offsets and one line of it.
    std::vector<double> path_, offsets_, line_;
    std::vector<Branch> branches_; // a MULTILEADER's leaders
    // Leaders' arrowheads: the header's, each dimension style's by its name
    // in upper case, and the block records' names by their handles.
    ArrowStyle header_;
    bool metric_ = false;
    std::unordered_map<std::string, ArrowStyle> dimensionStyles_;
    std::unordered_map<std::string, std::string> blockRecords_;
};

} // namespace

// Expects `data` to be empty, since the reader counts its layer and block indexes from zero. A
// line that is no group code ends the reading with BadGroupCode, and `data` then holds what came
// before it.
void ReadDrawing(ByteSource& source, DrawingData& data) {
    // The reader holds a 128 KiB buffer: on the heap, not the stack.
    auto reader = std::make_unique<Reader>(source, data);
    reader->run();
}

} // namespace plimsek::convert
