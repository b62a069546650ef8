#!/usr/bin/python3
"""Flattens a DXF drawing's model space with ezdxf, as an independent check on
plimsek-convert's own reading: the same pieces in the same text form as
`plimsek-convert --pieces`, one `x y` point a line, a blank line after each.

    tests/convert/ezdxf_pieces.py [--share S] IN.dxf > pieces.txt

Every LINE, ARC, CIRCLE, ELLIPSE, SPLINE, HELIX, LWPOLYLINE and 2D or 3D
POLYLINE of the model space is one piece, in the drawing's own units, with
block references expanded (MINSERT grids too), object coordinate systems
applied and curves flattened; a SOLID or TRACE is the closed outline of its
corners, and each visible edge of a 3DFACE (and of the faces ezdxf makes of a
polyface or polygon mesh) a piece of its own, seen from above. DIMENSION, LEADER, MULTILEADER and MLINE are what ezdxf makes of
them (their virtual entities): a dimension's block, leader lines and their
arrowheads, an MLINE's element lines. Left out, as the converter leaves them
out: text, hatches, MESH entities, points and every other kind, paper space,
entities marked invisible and those whose layer is off or frozen. An entity on layer 0 inside a block takes the layer of its block
reference, and a block reference on a frozen layer hides all of its block.

Curves are flattened to a tenth of the converter's tolerance (0.05 % of the
drawing's larger side), so that the two sets of pieces differ by at most the
converter's own flattening. Needs python3-ezdxf (Debian's 0.18).
"""
import argparse
import math
import sys

import ezdxf
from ezdxf import recover
from ezdxf.math import OCS, ConstructionArc, Vec3, bulge_to_arc, ellipse_param_span

# The converter flattens to this share of the drawing's larger side.
CONVERTER_TOLERANCE = 0.0005
CURVES = {"ARC", "CIRCLE", "ELLIPSE", "SPLINE", "HELIX"}
OUTLINES = {"SOLID", "TRACE"}
DRAWN = {"LINE", "LWPOLYLINE", "POLYLINE", "3DFACE"} | CURVES | OUTLINES
# Drawn as the entities ezdxf breaks them into; a dimension, like a block
# reference, hides all of its block on a frozen layer.
ANNOTATIONS = {"DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION", "LEADER", "MULTILEADER",
               "MLINE"}
POLYLINE_SPLINE_FIT = 4
POLYLINE_3D = 8
VERTEX_SPLINE_FRAME = 16
# Parameters of an ellipse closer than this to a whole turn apart make a whole ellipse.
FULL_TURN_SLACK = 1e-9


class DrawingError(Exception):
    pass


def read_drawing(filename):
    """The document, read strictly where it can be and leniently where not."""
    try:
        return ezdxf.readfile(filename)
    except ezdxf.DXFStructureError:
        doc, _auditor = recover.readfile(filename)
        return doc
    except (OSError, UnicodeDecodeError) as error:
        raise DrawingError(f"{filename}: {error}") from error


class Walk:
    """The model space's drawn entities, block references expanded, each with
    the layer it is seen on."""

    def __init__(self, doc):
        self.doc = doc
        for layout in [doc.modelspace(), *doc.blocks]:
            for insert in layout.query("INSERT"):
                # Some 2D programs write a Z scale of 0, which leaves x and y as
                # they are but which ezdxf cannot place a nested reference through.
                if insert.dxf.get("zscale", 1) == 0:
                    insert.dxf.zscale = 1
                # ezdxf lays out a MINSERT grid right in the grid's own plane,
                # but not once a mirroring block reference has carried it into
                # another: so the grid becomes plain references first.
                if insert.mcount > 1:
                    for one in insert.multi_insert():
                        doc.entitydb.add(one)
                        layout.add_entity(one)
                    layout.delete_entity(insert)
        self.hidden_layers = {
            layer.dxf.name.upper()
            for layer in doc.layers
            if layer.is_off() or layer.is_frozen()
        }
        self.frozen_layers = {
            layer.dxf.name.upper() for layer in doc.layers if layer.is_frozen()
        }
        self.left_out = {}

    def leave_out(self, kind):
        self.left_out[kind] = self.left_out.get(kind, 0) + 1

    def entities(self):
        yield from self._walk(self.doc.modelspace(), inherited="0", blocks=())

    def _walk(self, entities, inherited, blocks):
        for entity in entities:
            kind = entity.dxftype()
            layer = entity.dxf.get("layer", "0")
            if layer == "0":
                layer = inherited
            if entity.dxf.get("invisible", 0):
                self.leave_out("invisible")
            elif kind == "INSERT":
                yield from self._insert(entity, layer, blocks)
            elif kind in ANNOTATIONS:
                yield from self._annotation(entity, layer, blocks)
            elif kind == "POLYLINE" and (entity.is_poly_face_mesh or entity.is_polygon_mesh):
                # Its faces, which ezdxf makes 3DFACEs of, their invisible edges flagged.
                yield from self._walk(entity.virtual_entities(), layer, blocks)
            elif kind not in DRAWN or (kind == "POLYLINE" and not polyline_is_a_line(entity)):
                self.leave_out(kind)
            elif layer.upper() in self.hidden_layers:
                self.leave_out("hidden layer")
            else:
                yield entity

    def _insert(self, insert, layer, blocks):
        if layer.upper() in self.frozen_layers:
            self.leave_out("hidden layer")
            return
        name = insert.dxf.name
        if name in blocks:
            raise DrawingError(f"block {name} inserts itself")
        if insert.block() is None:
            raise DrawingError(f"no block {name}")
        yield from self._walk(insert.virtual_entities(), layer, blocks + (name,))


    def _annotation(self, entity, layer, blocks):
        if layer.upper() in self.frozen_layers:
            self.leave_out("hidden layer")
            return
        # A dimension copied out of a block reference holds its block's content itself.
        if (entity.dxftype().endswith("DIMENSION") and not entity.virtual_block_content
                and entity.get_geometry_block() is None):
            self.leave_out("dimension without its block")
            return
        try:
            parts = list(entity.virtual_entities())
        except (ValueError, ZeroDivisionError, ezdxf.DXFError) as error:
            # ezdxf refuses a leader of one vertex, a style that is missing, ...
            self.leave_out(f"{entity.dxftype()} ezdxf cannot break up ({type(error).__name__})")
            return
        yield from self._walk(parts, layer, blocks)


def polyline_is_a_line(polyline):
    return polyline.is_2d_polyline or polyline.is_3d_polyline


def arc_points(arc, sagitta):
    # ezdxf fails on a sagitta larger than the arc's diameter.
    return [(p.x, p.y) for p in arc.flattening(min(sagitta, abs(arc.dxf.radius)))]


def ellipse_points(ellipse, distance):
    start, end = ellipse.dxf.start_param, ellipse.dxf.end_param
    span = ellipse_param_span(start, end)
    if start != end and (span < FULL_TURN_SLACK or span > math.tau - FULL_TURN_SLACK):
        # A whole ellipse. ezdxf flattens none of it when its parameters are a
        # turn apart but not 0 and 2π (-π/2 to 3π/2), and takes one whose end
        # was written as 2π rounded to a dozen digits for an arc of nothing.
        ellipse.dxf.start_param, ellipse.dxf.end_param = 0.0, math.tau
    return [(p.x, p.y) for p in ellipse.flattening(distance)]


def bulged_points(points, elevation, extrusion, sagitta):
    """A polyline given as (x, y, bulge) in its object coordinate system, its
    arcs flattened, in world coordinates."""
    ocs = OCS(extrusion)
    out = []
    for (x0, y0, bulge), (x1, y1, _) in zip(points, points[1:]):
        start, end = Vec3(x0, y0), Vec3(x1, y1)
        if bulge and not start.isclose(end):
            center, a0, a1, radius = bulge_to_arc(start, end, bulge)
            arc = ConstructionArc(center, radius, math.degrees(a0), math.degrees(a1))
            curve = [Vec3(p) for p in arc.flattening(min(sagitta, radius))]
            if bulge < 0:
                curve.reverse()  # the arc runs counter-clockwise from the end vertex
            segment = [start] + curve[1:-1] + [end]
        else:
            segment = [start, end]
        out.extend(segment if not out else segment[1:])
    if len(points) == 1:
        out = [Vec3(points[0][0], points[0][1])]
    return [(p.x, p.y) for p in ocs.points_to_wcs(Vec3(p.x, p.y, elevation) for p in out)]


def lwpolyline_points(e, sagitta):
    points = [tuple(p) for p in e.get_points("xyb")]
    if e.closed and points:
        points.append(points[0])
    return bulged_points(points, e.dxf.elevation, e.dxf.get("extrusion", (0, 0, 1)), sagitta)


def polyline_points(e, sagitta):
    vertices = e.vertices
    if e.dxf.flags & POLYLINE_SPLINE_FIT:
        # The fitted vertices are the curve; the frame is only its control polygon.
        vertices = [v for v in vertices if not v.dxf.flags & VERTEX_SPLINE_FRAME]
    if e.is_3d_polyline:
        points = [(v.dxf.location.x, v.dxf.location.y) for v in vertices]
        if e.is_closed and points:
            points.append(points[0])
        return points
    points = [(v.dxf.location.x, v.dxf.location.y, v.dxf.bulge) for v in vertices]
    if e.is_closed and points:
        points.append(points[0])
    elevation = Vec3(e.dxf.get("elevation", (0, 0, 0))).z
    return bulged_points(points, elevation, e.dxf.get("extrusion", (0, 0, 1)), sagitta)


def entity_pieces(entity, tolerance):
    """The entity's pieces: one, but for a 3DFACE, whose visible edges are
    each a piece of its own."""
    if entity.dxftype() != "3DFACE":
        return [piece(entity, tolerance)]
    dxf = entity.dxf
    corners = [dxf.vtx0, dxf.vtx1, dxf.vtx2, dxf.get("vtx3", dxf.vtx2)]
    return [[(corners[i].x, corners[i].y), (corners[(i + 1) % 4].x, corners[(i + 1) % 4].y)]
            for i, visible in enumerate(entity.get_edges_visibility()) if visible]


def piece(entity, tolerance):
    """The entity's points in world x and y, curves flattened to `tolerance`,
    or to a thousandth of the entity's own size when `tolerance` is None."""
    kind = entity.dxftype()
    if kind == "LINE":
        return [(entity.dxf.start.x, entity.dxf.start.y), (entity.dxf.end.x, entity.dxf.end.y)]
    if kind in OUTLINES:
        return [(p.x, p.y) for p in entity.wcs_vertices(close=True)]
    if tolerance is None:
        tolerance = own_size(entity) * 1e-3 or 1e-9
    if kind in ("ARC", "CIRCLE"):
        return arc_points(entity, tolerance)
    if kind == "ELLIPSE":
        return ellipse_points(entity, tolerance)
    if kind in ("SPLINE", "HELIX"):
        return [(p.x, p.y) for p in entity.flattening(tolerance)]
    if kind == "LWPOLYLINE":
        return lwpolyline_points(entity, tolerance)
    return polyline_points(entity, tolerance)


def own_size(entity):
    kind = entity.dxftype()
    if kind in ("ARC", "CIRCLE"):
        return abs(entity.dxf.radius)
    if kind == "ELLIPSE":
        return Vec3(entity.dxf.major_axis).magnitude
    if kind in ("SPLINE", "HELIX"):
        points = list(entity.control_points) or list(entity.fit_points)
        if not points:
            return 0.0
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        return max(max(xs) - min(xs), max(ys) - min(ys))
    # Polylines: their arcs are no larger than the polyline's vertices spread.
    points = [tuple(p)[:2] for p in (entity.get_points("xy") if kind == "LWPOLYLINE" else entity.points())]
    if not points:
        return 0.0
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return max(max(xs) - min(xs), max(ys) - min(ys))


def larger_side(pieces):
    xs = [x for p in pieces for x, _ in p]
    ys = [y for p in pieces for _, y in p]
    if not xs:
        return 0.0
    return max(max(xs) - min(xs), max(ys) - min(ys))


def drawing_pieces(filename, share=CONVERTER_TOLERANCE / 10):
    """(pieces, left_out, larger side): the drawing's pieces flattened to
    `share` of its larger side, which a rough first flattening finds."""
    walk = Walk(read_drawing(filename))
    entities = list(walk.entities())
    side = larger_side([p for e in entities for p in entity_pieces(e, None)])
    tolerance = side * share if side > 0 else None
    pieces = [p for e in entities for p in entity_pieces(e, tolerance) if p]
    return pieces, walk.left_out, side


def write_pieces(pieces, out):
    for p in pieces:
        out.write("".join("%.17g %.17g\n" % point for point in p))
        out.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("drawing")
    parser.add_argument("--share", type=float, default=CONVERTER_TOLERANCE / 10,
                        help="flattening tolerance as a share of the larger side")
    args = parser.parse_args()
    try:
        pieces, left_out, _side = drawing_pieces(args.drawing, args.share)
    except (DrawingError, ezdxf.DXFError, RecursionError) as error:
        print(f"ezdxf_pieces: {error}", file=sys.stderr)
        return 1
    write_pieces(pieces, sys.stdout)
    if left_out:
        print("left out: " + ", ".join(f"{n} {k}" for k, n in sorted(left_out.items())),
              file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
