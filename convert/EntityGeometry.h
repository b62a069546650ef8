#pragma once

#include "DrawingData.h"
#include "Pieces.h"

#include <array>
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

namespace plimsek::convert {

// What one drawn entity looks like from above once placed: points on it, for
// a first look at the drawing's size, and its flattened piece. Holds the
// buffers that splines need, so that it allocates only while they grow.
class EntityGeometry {
public:
    // Appends points that lie on the entity's curve. False for an entity whose
    // numbers make no curve (a spline without enough control points, a
    // coordinate that is not finite).
    bool addSamples(const Entity& e, const EntityList& list, const Transform& placed,
                    std::vector<Vec2>& out);

    // Adds the entity's piece to `out`, its curves flattened so that no chord
    // strays more than `tolerance` from them; no piece for a curve of no length
    // (an arc of no angle). A wireframe (3DFACE, a mesh) gives the pieces of
    // its visible edges, those that follow one another in one: an edge that
    // looks, once placed, like one this geometry drew before (of another face
    // or entity) is left out, and so is one seen end-on. A leader or an MLINE
    // gives a piece for each of its lines, and one for each arrowhead drawn
    // as an outline. False, adding nothing, as addSamples.
    bool flatten(const Entity& e, const EntityList& list, const Transform& placed, double tolerance,
                 Pieces& out);

private:
    bool spline(const Entity& e, const EntityList& list, const Transform& placed,
                std::vector<Vec2>& out, const double* tolerance);

    // The edge a-b of a wireframe, unless it is seen end-on or drawn already.
    void edge(Vec2 a, Vec2 b, Pieces& out);

    // An edge by its ends as drawn, rounded, the lesser first.
    using EdgeKey = std::array<std::uint64_t, 4>;
    struct EdgeHash {
        std::size_t operator()(const EdgeKey& key) const;
    };
    std::unordered_set<EdgeKey, EdgeHash> edges_;

    std::vector<Vec2> control_;
    std::vector<Vec2> path_; // a leader's or MLINE's polyline, placed
    std::vector<double> knots_;
    std::vector<Vec3> fit_;
};

// A line's ends once placed (one line: the walk hands out runs line by line),
// its piece; false for numbers that make no line, as addSamples says.
bool LineEnds(const Entity& line, const EntityList& list, const Transform& placed, Vec2& start,
              Vec2& end);

// A polyline given as x, y, bulge per vertex in its own plane at `elevation`,
// put into the world by `ocsToWorld`; `closed` adds the edge from the last
// vertex to the first, with the last vertex's bulge. Each vertex is a point of
// the result as it stands; bulges between them are flattened to `tolerance`.
void AppendBulgedPolyline(std::span<const double> xyBulge, bool closed, double elevation,
                          const Transform& ocsToWorld, double tolerance, std::vector<Vec2>& out);

} // namespace plimsek::convert
