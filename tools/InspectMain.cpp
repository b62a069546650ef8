// plimsek-inspect [--table] FILE...
// plimsek-inspect --picture OUT.png [--size WxH] [--progress N] FILE
//
// Loads each FILE in turn with the program's own loader into the same tables,
// as successive reloads in the program do, and reports what the display would
// get. --table prints the tables themselves, for tests and for comparing
// drawings; without it a short summary says what is drawn and what is not.
// --picture, where the build has it, has plimsek-picture write the frame the
// screen shows.

#include "DrawingReport.h"
#include "EntityCounts.h"
#include "ErrorText.h"
#include "IoError.h"
#include "LoadDrawing.h"
#include "PictureOptions.h"
#ifdef PLIMSEK_WITH_PICTURE
#include "PictureProgram.h"
#endif

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace plimsek {
namespace {

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: plimsek-inspect [--table] FILE...\n");
#ifdef PLIMSEK_WITH_PICTURE
    std::fprintf(out,
                 "       plimsek-inspect --picture OUT.png [--size WxH] [--progress N] FILE\n");
#endif
    std::fprintf(out, "       plimsek-inspect --help | --version\n");
}

int Usage() {
    PrintUsage(stderr);
    return 2;
}

int Help() {
    PrintUsage(stdout);
    std::printf("\nTells what Plimsek will show of each DXF drawing FILE.\n\n"
                "  (no option)      a summary: the polylines read and drawn, the points\n"
                "                   used, and what will not show well and why\n"
                "  --table          the point table and the draw order, entry by entry\n");
#ifdef PLIMSEK_WITH_PICTURE
    std::printf("  --picture OUT    the screen with the whole drawing, as a PNG file,\n"
                "                   drawn without a display\n"
                "  --size WxH       the picture's size in pixels (1024x768)\n"
                "  --progress N     the picture as the animation shows it at entry N\n");
#endif
    std::printf("  --help           this text\n"
                "  --version        the program's version\n");
    return 0;
}

// Loads each file in turn into the same tables and reports on it. Returns
// whether every file was read.
bool Report(const std::vector<const char*>& files, bool table) {
    bool allLoaded = true;
    for (const char* file : files) {
        std::string error;
        bool failed = false;
        // The summary counts entity kinds as the file is read; a table needs none.
        const auto counts = table ? nullptr : std::make_unique<EntityCounts>();
        try {
            if (counts)
                LoadDrawing(file, *counts);
            else
                LoadDrawing(file);
        } catch (const IoError& e) {
            error = ErrorBoxText(e.what());
            failed = true;
            allLoaded = false;
        }
        const std::string* failure = failed ? &error : nullptr;
        if (table)
            PrintTable(file, failure);
        else
            PrintSummary(file, failure, *counts);
    }
    return allLoaded;
}

} // namespace
} // namespace plimsek

int main(int argc, char** argv) {
    using namespace plimsek;
    bool table = false;
    std::vector<const char*> files;
    bool options = true;
#ifdef PLIMSEK_WITH_PICTURE
    PictureOptions picture;
    bool pictureOnly = false; // --size or --progress without --picture
#endif
    for (int i = 1; i < argc; ++i) {
        if (options && std::strcmp(argv[i], "--") == 0)
            options = false;
        else if (options && std::strcmp(argv[i], "--help") == 0)
            return Help();
        else if (options && std::strcmp(argv[i], "--version") == 0) {
            std::printf("plimsek-inspect %s\n", PLIMSEK_VERSION);
            return 0;
        } else if (options && std::strcmp(argv[i], "--table") == 0)
            table = true;
#ifdef PLIMSEK_WITH_PICTURE
        else if (options && std::strcmp(argv[i], "--picture") == 0) {
            if (++i == argc || argv[i][0] == '\0') return Usage();
            picture.output = argv[i];
        } else if (options && std::strcmp(argv[i], "--size") == 0) {
            if (++i == argc || !ParsePictureSize(argv[i], picture.width, picture.height))
                return Usage();
            pictureOnly = true;
        } else if (options && std::strcmp(argv[i], "--progress") == 0) {
            if (++i == argc || !ParseProgress(argv[i], picture.progress)) return Usage();
            pictureOnly = true;
        }
#endif
        else if (options && argv[i][0] == '-' && argv[i][1] != '\0')
            return Usage();
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) return Usage();
#ifdef PLIMSEK_WITH_PICTURE
    if (!picture.output.empty()) {
        if (table || files.size() != 1) return Usage();
        std::fprintf(stderr, "plimsek-inspect: %s\n",
                     RunPictureProgram(picture, files.front()).c_str());
        return 1;
    }
    if (pictureOnly) return Usage();
#endif
    return Report(files, table) ? 0 : 1;
}
