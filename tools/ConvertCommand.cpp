// plimsek-convert [--quiet] [--text] [--view VIEW] [--layout NAME] IN.dxf OUT.dxf
// plimsek-convert [--text] [--view VIEW] [--layout NAME] --pieces IN.dxf
// plimsek-convert [--quiet] --show FILE...
//
// Turns any ASCII DXF drawing into one that the display shows well, and tells
// on standard error what it did. --pieces prints the flattened pieces instead,
// in the drawing's own units, for comparing the reading with other readers.

#include "ConsoleText.h"
#include "Convert.h"
#include "DrawingInput.h"
#include "ErrorText.h"
#include "FlattenDrawing.h"
#include "IoError.h"
#include "Layouts.h"
#ifdef PLIMSEK_WITH_SHOW
#include "ShowHandover.h"
#endif

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace plimsek;
using namespace plimsek::convert;

// Shared by the usage errors and --help, so a changed option needs changing here once, and in
// HelpText where it is explained.
constexpr const char* UsageText =
    "usage: plimsek-convert [--quiet] [--text] [--view VIEW] [--layout NAME] IN.dxf OUT.dxf\n"
    "       plimsek-convert [--text] [--view VIEW] [--layout NAME] --pieces IN.dxf\n"
    "       plimsek-convert [--quiet] --show FILE...\n";

// Printed straight after UsageText, hence the blank line it starts with.
constexpr const char* HelpText =
    "\n"
    "Converts a DXF drawing (ASCII, R12 to R2018) into an R12 DXF drawing that\n"
    "Plimsek shows well: lines, arcs, circles, ellipses, splines, polylines,\n"
    "blocks and the visible edges of 3D faces and meshes become at most 100\n"
    "polylines of at most 5,000 points in all, fitted into -95...95, the largest\n"
    "outlines drawn first. OUT.dxf is written whole or not at all; - writes\n"
    "standard output. What was read, left out and written is told on standard\n"
    "error.\n"
    "\n"
    "  --quiet    tell nothing but errors\n"
    "  --view VIEW\n"
    "             draw a 3D drawing as seen from the top (x, y: the plan, as\n"
    "             without it), the front (x, z), the right (y, z) or iso\n"
    "             (isometric, from the front right above)\n"
    "  --layout NAME\n"
    "             draw the paper space of layout NAME instead of the model\n"
    "             space; without it, the layout with the most to draw is taken\n"
    "             when the model space has nothing to draw\n"
    "  --pieces   print every flattened piece of IN.dxf in its own units, before\n"
    "             joining, fitting and simplifying: one point a line (x y), a\n"
    "             blank line after each piece\n"
    "  --show     show FILE in Plimsek: converted into ~/.local/share/Plimsek/\n"
    "             drawings unless it shows well as it stands, made Plimsek's\n"
    "             drawing, and Plimsek started, a running Plimsek ended first;\n"
    "             of several files, all are converted and the first is shown\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "The lettering is the Hershey simplex Roman font. The Hershey Fonts were\n"
    "originally created by Dr. A. V. Hershey while working at the U. S. National\n"
    "Bureau of Standards. The format of the Font data in this distribution was\n"
    "originally created by James Hurt, Cognition, Inc., 900 Technology Park\n"
    "Drive, Billerica, MA 01821.\n";

// Returns the exit status, so that main can report and leave in one statement. 2 marks a wrong
// command line, where Failed gives 1 for work that went wrong.
int Usage(const std::string& problem) {
    PutText(stderr, "plimsek-convert: " + problem + "\n" + UsageText);
    return 2;
}

// A message on standard error, for a failure.
int Failed(const std::string& message) {
    PutText(stderr, "plimsek-convert: " + message + "\n");
    return 1;
}

// Reads the drawing, sets its view and layout, then flattens it; both must be in `data` before
// FlattenDrawing turns it into pieces. Errors are thrown, for main's handlers to word.
void PrintPieces(const std::string& in, const ConvertOptions& options) {
    DrawingData data;
    // Set ahead of the read, which is given its settings in the same object that it fills.
    data.readText = options.text;
    ReadDrawingFile(ArgumentPath(in), data);
    data.view = ViewTransform(options.view);
    TakeLayout(data, options.layout);
    const FlatDrawing flat = FlattenDrawing(data, {}, true);
    // The secondary pieces follow the others in the same format, with nothing in the output to
    // mark where they begin.
    for (const Pieces* pieces : {&flat.pieces, &flat.secondary})
        for (std::size_t i = 0; i < pieces->size(); ++i) {
            // 17 significant digits are enough to read a double back exactly: 0.1 is printed as
            // 0.10000000000000001.
            for (const Vec2 p : (*pieces)[i])
                std::printf("%.17g %.17g\n", p.x, p.y);
            std::printf("\n");
        }
    // Pushes out what is still buffered while a failure can still become exit status 1; left to
    // the flush at exit, it would go unnoticed.
    if (std::fflush(stdout) != 0) throw ConvertError("cannot write standard output");
}

// A message that names the file, whoever raised it.
std::string Named(const std::string& file, const std::string& message) {
    // With file a.dxf, "cannot read" becomes "a.dxf: cannot read", while a message already
    // starting with a.dxf stays as it is and does not name it twice.
    return message.starts_with(file) ? message : file + ": " + message;
}

} // namespace

// Collects all options and files first, then checks how they combine, and only then opens a
// drawing. Arguments are taken left to right, so --help and --version answer at once: an unknown
// option before them is an error, one after them is never looked at.
int main(int argc, char** argv) {
    bool quiet = false;
    bool pieces = false;
    bool show = false;
    ConvertOptions asked;
    bool viewGiven = false; // --view top too, which is also the default
    std::vector<std::string> files;
    bool options = true;
    const std::vector<std::string> args = CommandArguments(argc, argv);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && arg == "--") {
            // From here on each argument is a file, so that `-- -plan.dxf` can name one starting
            // with a dash. A second -- is a file name too.
            options = false;
        } else if (options && arg == "--help") {
            PutText(stdout, std::string(UsageText) + HelpText);
            return 0;
        } else if (options && arg == "--version") {
            PutText(stdout, "plimsek-convert " PLIMSEK_VERSION "\n");
            return 0;
        } else if (options && arg == "--quiet") {
            quiet = true;
        } else if (options && arg == "--pieces") {
            pieces = true;
        } else if (options && arg == "--show") {
            show = true;
        } else if (options && arg == "--view") {
            // The value is the next argument, so an option in last place has none; the test keeps
            // ++i below inside the list.
            if (i + 1 == args.size()) return Usage("--view takes top, front, right or iso");
            const std::optional<View> view = ViewNamed(args[++i]);
            if (!view) return Usage("unknown view " + args[i] + ": give top, front, right or iso");
            asked.view = *view;
            viewGiven = true;
        } else if (options && arg == "--text") {
            asked.text = true;
        } else if (options && arg == "--layout") {
            // An empty name is refused because an empty asked.layout means that no layout was
            // asked for, as the --show check below relies on.
            if (i + 1 == args.size() || args[i + 1].empty())
                return Usage("--layout takes a layout's name");
            asked.layout = args[++i];
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // A lone - does not get here, its size being 1: it is kept as a file, to stand for
            // standard output.
            return Usage("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    // Settled before the count of files below, as --show takes one or more and has no output file.
    if (show) {
        if (pieces || files.empty()) return Usage("--show takes drawings to show");
        if (viewGiven) return Usage("--show shows the plan: --view is for converting");
        if (!asked.layout.empty() || asked.text)
            return Usage("--show takes drawings to show, and no other option but --quiet");
#ifdef PLIMSEK_WITH_SHOW
        return HandOverToShow(files, quiet);
#else
        return Usage("--show is not built for this system");
#endif
    }
    // --pieces prints to standard output and so takes the input alone; a conversion needs input
    // and output, in that order.
    if (files.size() != (pieces ? 1u : 2u))
        return Usage(pieces ? "--pieces takes one drawing" : "give a drawing and an output file");

    const std::string& in = files[0];
    try {
        if (pieces) {
            PrintPieces(in, asked);
            return 0;
        }
        // Has to come before the conversion writes anything, as bytes already sent would keep
        // their changed line ends. --pieces prints plain text and leaves the stream as it is.
        if (files[1] == "-") RawStandardOutput();
        const ConvertReport report =
            ConvertDrawing(ArgumentPath(in), ArgumentPath(files[1]), asked);
        // Goes to standard error so that it cannot mix with a drawing written to standard output.
        // --quiet narrows the report to its warnings rather than dropping it.
        PutText(stderr, quiet ? report.Warnings() : report.Describe());
        return 0;
    } catch (const ConvertError& e) {
        return Failed(e.what());
    } catch (const IoError& e) {
        // Unlike a ConvertError, which is shown as it stands, this message is first put through
        // ErrorBoxText and then given the input's name if it does not start with it.
        return Failed(Named(in, ErrorBoxText(e.what())));
    } catch (const std::bad_alloc&) {
        return Failed(in + ": not enough memory");
    }
}
