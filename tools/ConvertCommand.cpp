// plimsek-convert [--quiet] IN.dxf OUT.dxf
// plimsek-convert --pieces IN.dxf
// plimsek-convert [--quiet] --show FILE
//
// Turns any ASCII DXF drawing into one that the display shows well, and tells
// on standard error what it did. --pieces prints the flattened pieces instead,
// in the drawing's own units, for comparing the reading with other readers.

#include "Convert.h"
#include "DrawingInput.h"
#include "FlattenDrawing.h"
#include "IoError.h"
#include "render/ErrorText.h"
#ifdef PLIMSEK_WITH_SHOW
#include "ShowHandover.h"
#endif

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace plimsek;
using namespace plimsek::convert;

constexpr const char* UsageText = "usage: plimsek-convert [--quiet] IN.dxf OUT.dxf\n"
                                  "       plimsek-convert --pieces IN.dxf\n"
                                  "       plimsek-convert [--quiet] --show FILE\n";

constexpr const char* HelpText =
    "\n"
    "Converts a DXF drawing (ASCII, R12 to R2018) into an R12 DXF drawing that\n"
    "Plimsek shows well: lines, arcs, circles, ellipses, splines, polylines and\n"
    "blocks become at most 100 polylines of at most 5,000 points in all, fitted\n"
    "into -95...95, the largest outlines drawn first. OUT.dxf is written whole or\n"
    "not at all; - writes standard output. What was read, left out and written\n"
    "is told on standard error.\n"
    "\n"
    "  --quiet    tell nothing but errors\n"
    "  --pieces   print every flattened piece of IN.dxf in its own units, before\n"
    "             joining, fitting and simplifying: one point a line (x y), a\n"
    "             blank line after each piece\n"
    "  --show     show FILE in Plimsek: converted into ~/.local/share/Plimsek/\n"
    "             drawings unless it shows well as it stands, made Plimsek's\n"
    "             drawing, and Plimsek started\n"
    "  --help     show this help\n"
    "  --version  show the version\n";

int Usage(const char* problem) {
    std::fprintf(stderr, "plimsek-convert: %s\n%s", problem, UsageText);
    return 2;
}

void PrintPieces(const std::string& in) {
    DrawingData data;
    ReadDrawingFile(in, data);
    const FlatDrawing flat = FlattenDrawing(data, {}, true);
    for (std::size_t i = 0; i < flat.pieces.size(); ++i) {
        for (const Vec2 p : flat.pieces[i])
            std::printf("%.17g %.17g\n", p.x, p.y);
        std::printf("\n");
    }
    if (std::fflush(stdout) != 0) throw ConvertError("cannot write standard output");
}

// A message that names the file, whoever raised it.
std::string Named(const std::string& file, const std::string& message) {
    return message.starts_with(file) ? message : file + ": " + message;
}

} // namespace

int main(int argc, char** argv) {
    bool quiet = false;
    bool pieces = false;
    bool show = false;
    std::vector<std::string> files;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--help") {
            std::printf("%s%s", UsageText, HelpText);
            return 0;
        } else if (options && arg == "--version") {
            std::printf("plimsek-convert %s\n", PLIMSEK_VERSION);
            return 0;
        } else if (options && arg == "--quiet") {
            quiet = true;
        } else if (options && arg == "--pieces") {
            pieces = true;
        } else if (options && arg == "--show") {
            show = true;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return Usage(("unknown option " + arg).c_str());
        } else {
            files.push_back(arg);
        }
    }
    if (show) {
        if (pieces || files.size() != 1) return Usage("--show takes one drawing");
#ifdef PLIMSEK_WITH_SHOW
        return HandOverToShow(files[0].c_str(), quiet);
#else
        return Usage("--show is not built for this system");
#endif
    }
    if (files.size() != (pieces ? 1u : 2u))
        return Usage(pieces ? "--pieces takes one drawing" : "give a drawing and an output file");

    const std::string& in = files[0];
    try {
        if (pieces) {
            PrintPieces(in);
            return 0;
        }
        const ConvertReport report = ConvertDrawing(in, files[1]);
        std::fputs((quiet ? report.Warnings() : report.Describe()).c_str(), stderr);
        return 0;
    } catch (const ConvertError& e) {
        std::fprintf(stderr, "plimsek-convert: %s\n", e.what());
    } catch (const IoError& e) {
        std::fprintf(stderr, "plimsek-convert: %s\n", Named(in, ErrorBoxText(e.what())).c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "plimsek-convert: %s: not enough memory\n", in.c_str());
    }
    return 1;
}
