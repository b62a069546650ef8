#pragma once

#include "Transform.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plimsek::convert {

// The entity kinds the converter draws, and the rest it only counts. Each has
// its row in KindLayouts (EntityViews.h), which counts them up to LeftOut:
// LeftOut stays the last.
// The comment that opens a drawing the converter wrote with strokes several
// to a polyline, broken at (0, 0) as the display breaks them: read again, such
// a drawing keeps its strokes apart instead of joining each to the origin.
inline constexpr std::string_view BreaksMarker =
    "Plimsek drawing: a vertex at (0, 0) breaks its polyline";

enum class Kind : std::uint8_t {
    Line,
    Arc,
    Circle,
    Ellipse,
    Spline,
    LwPolyline,
    Polyline2d, // POLYLINE in its object coordinate system, with bulges
    Polyline3d,
    Face,         // 3DFACE: a wireframe's face, its visible edges
    PolyfaceMesh, // POLYLINE of vertices and faces that index them
    PolygonMesh,  // POLYLINE of M x N vertices in rows
    Solid,        // SOLID and TRACE: the outline of a filled quadrilateral
    Paths,        // LEADER, MULTILEADER and MLINE: polylines of points, perhaps an arrowhead
    Insert,       // INSERT, and DIMENSION, which places its block as one
    Text,         // TEXT, ATTRIB and MTEXT, read when lettering is asked for
    LeftOut,      // met by the walk only to be counted: `detail` names the kind
};

// Coordinates past this are no drawing's: an entity that has one is taken as
// unreadable, which keeps every sum and square of the geometry finite.
inline constexpr double MostCoordinate = 1e150;

// Why a kind is left out.
enum class LeftOutReason : std::uint8_t { NotLines, Unknown, Unreadable };

// One entity as read, its numbers kept in its list's `numbers` as
// EntityViews.h lays them out and reads them.
// An entity's flags below, kinds of their own sharing the bits where they can.
using EntityFlags = std::uint16_t;

struct Entity {
    static constexpr EntityFlags Closed = 1;          // polylines: the closing edge is drawn
    static constexpr EntityFlags Invisible = 2;       // code 60 = 1
    static constexpr EntityFlags HasStartTangent = 4; // splines
    // 2D polylines: a run that goes on the display's polyline before it, after
    // a vertex at (0, 0) that breaks it (in a drawing marked BreaksMarker).
    static constexpr EntityFlags AfterBreak = 4;
    static constexpr EntityFlags HasEndTangent = 8;
    static constexpr EntityFlags Fitted = 16; // POLYLINE with curve or spline fitting
    static constexpr EntityFlags Flat = 32;   // lines: both ends at a z of +0, not kept
    // The linetype, in two bits: none of them BYLAYER (or none given), both
    // a named linetype that is drawn as any other line.
    static constexpr EntityFlags LinetypeSecondary = 64; // centre, hidden and the like
    static constexpr EntityFlags LinetypeByBlock = 128;
    static constexpr EntityFlags LinetypeBits = LinetypeSecondary | LinetypeByBlock;
    static constexpr EntityFlags ClosedAcross = 256; // polygon meshes: closed in N
    static constexpr EntityFlags Dimension = 512;    // an Insert that is a DIMENSION's block
    static constexpr EntityFlags Paragraphs = 4;     // text: an MTEXT, set by its attachment
    static constexpr EntityFlags SecondPoint = 8;    // text: its codes 11, 21, 31 were given

    Kind kind = Kind::LeftOut;
    std::uint8_t reason = 0; // a LeftOutReason, for Kind::LeftOut
    EntityFlags flags = 0;
    std::int32_t layer = 0;  // into DrawingData::layers
    std::uint32_t count = 0; // lines, vertices, control points
    std::uint32_t detail = 0;
    std::size_t first = 0; // the entity's numbers start here

    bool has(EntityFlags flag) const { return (flags & flag) != 0; }
};

// A spline's counts beside its control points, packed into Entity::detail.
struct SplineCounts {
    std::uint32_t knots = 0;
    std::uint32_t weights = 0;
    std::uint32_t fit = 0;
};

// Entities one after another with their numbers in one array, so that a
// drawing of millions of lines costs two growing arrays, not millions of
// small allocations.
struct EntityList {
    std::vector<Entity> entities;
    std::vector<double> numbers;
    // Splines' counts, which do not fit an Entity; Entity::detail indexes it.
    std::vector<SplineCounts> splines;
    // Texts' plain strings (TextContent.h); Entity::detail indexes it.
    std::vector<std::string> texts;

    std::span<const double> numbersOf(const Entity& e, std::size_t size) const {
        return {numbers.data() + e.first, size};
    }
    // Entities as the file has them: each line of a run counts.
    std::int64_t count() const {
        std::int64_t n = 0;
        for (const Entity& e : entities)
            n += e.kind == Kind::Line ? e.count : 1;
        return n;
    }
};

struct Layer {
    std::string name;
    bool off = false;
    bool frozen = false;
    bool secondary = false; // its linetype is a centre, hidden or the like
};

struct Block {
    std::string name;
    Vec3 base;
    bool defined = false;    // a BLOCK ... ENDBLK with this name was read
    bool paperSpace = false; // *Paper_Space and its numbered kin: a layout, drawn only when taken
    std::string layout;      // the layout's name that the OBJECTS section gives it, if any
    std::string record;      // the handle of its block record (code 330), which layouts name
    EntityList entities;
};

// Everything of a DXF file that the picture needs, and the counts the report needs.
struct DrawingData {
    std::vector<Layer> layers; // layers[0] is "0"
    std::vector<Block> blocks;
    // The model space, in pages of about ModelSpacePage numbers each, so that
    // the pages can be given back one by one once they are flattened.
    std::vector<EntityList> modelSpace;
    static constexpr std::size_t ModelSpacePage = std::size_t{1} << 19;

    // Names of kinds left out, for Entity::detail of Kind::LeftOut entries.
    std::vector<std::string> leftOutNames;

    std::map<std::string, std::int64_t> read; // entities read, by kind
    std::int64_t blockCount = 0;              // block definitions read
    std::int64_t paperSpace = 0;              // of the ENTITIES section and paper-space blocks
    // Those of the ENTITIES section (code 67 = 1): the active layout's, whose
    // block (*Paper_Space) holds none of them itself.
    EntityList paperSpaceEntities;
    // Layout names by their block record's handle (upper case), from the OBJECTS section.
    std::map<std::string, std::string> layoutNames;
    // The file ends before its EOF marker: cut off, perhaps in its entities.
    bool endsEarly = false;
    // Set before reading: TEXT, MTEXT and visible ATTRIBs are read to be
    // lettered (Kind::Text) rather than counted as no lines.
    bool readText = false;

    // Whether the display, which reads every VERTEX line wherever it stands,
    // would see other points than the model space's polylines: a polyline in a
    // block or in paper space, a mesh, a spline frame, a vertex without x or y
    // (it takes the one before it there), a name padded with blanks.
    bool displayReadsDifferently = false;
    // The file says (BreaksMarker) that its polylines' vertices at (0, 0) are
    // the display's breaks between strokes, not points: the converter's own.
    bool breaksAtOrigin = false;

    // How the model space is looked at, after every block's transform and
    // before the fit: from above (the identity) unless asked otherwise.
    Transform view;
};

} // namespace plimsek::convert
