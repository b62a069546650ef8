#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace plimsek::convert {

// What one conversion read, left out and wrote, for the user to read.
struct ConvertReport {
    // Entities as the file holds them, by kind: the model space and every
    // block definition, each entity once however often its block is placed.
    std::map<std::string, std::int64_t> read;
    std::int64_t blocks = 0; // block definitions read
    // The layout whose paper space was converted instead of the model space,
    // if one was; `asked`: by name, rather than for want of a model space.
    std::string layout;
    bool layoutAsked = false;
    bool endsEarly = false; // the file ends before its EOF marker: it may have been cut off

    // Left out of the picture, each time the walk through the blocks meets it.
    std::map<std::string, std::int64_t> notLines; // kinds that are no lines (TEXT, HATCH, ...)
    std::map<std::string, std::int64_t> unknown;  // kinds this converter does not know
    std::int64_t paperSpace = 0;    // entities in paper space (code 67 = 1, *Paper_Space blocks)
    std::int64_t hiddenLayers = 0;  // on layers that are off or frozen, or marked invisible
    std::int64_t missingBlocks = 0; // INSERTs of blocks the file does not define
    std::int64_t missingDimensionBlocks = 0; // DIMENSIONs whose block the file does not define
    std::int64_t unreadable = 0;    // entities whose numbers make no curve (a spline without knots)
    std::int64_t placementsCut = 0; // entities not placed because blocks placed too many
    std::int64_t placed = 0;        // entities that blocks place, not cut: drawn or counted above
    std::int64_t pointsCut = 0;     // pieces not flattened because the drawing had too many points
    bool lettering = false;         // text was asked for, to be drawn in single-stroke lettering
    std::int64_t lettered = 0;      // texts drawn, each time a block places one

    double width = 0; // the extent of what is drawn, strays left out, in the drawing's units
    double height = 0;
    std::int64_t pieces = 0;       // flattened pieces
    std::int64_t strokes = 0;      // pieces after joining those whose ends meet
    std::int64_t emptyStrokes = 0; // strokes too small to show on any screen, left out
    std::int64_t strays = 0;       // small pieces far from the rest, left out (Strays.h)
    std::int64_t dropped = 0;      // the smallest strokes, left out so that the rest fits
    bool simplified = false;       // points left out to fit
    // Of the simplification, in drawing units; 0: none, or only points in
    // line with their neighbours left out.
    double tolerance = 0;
    std::int64_t polylines = 0; // written
    std::int64_t points = 0;    // vertices written, the breaks between packed strokes not counted
    std::int64_t breaks = 0;    // (0, 0) vertices that separate strokes packed into one polyline

    // The lines plimsek-convert prints on standard error, each ending in '\n'.
    std::string Describe() const;
    // Of those, the ones that it prints even when told to be quiet: what may
    // make the picture other than the drawing is.
    std::string Warnings() const;
};

} // namespace plimsek::convert
