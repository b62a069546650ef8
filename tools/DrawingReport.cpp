// plimsek-inspect [--table] FILE...
// plimsek-inspect --picture OUT.png [--size WxH] [--progress N] FILE
//
// Loads each FILE in turn with the program's own loader into the same tables,
// as successive reloads in the program do, and reports what the display would
// get. --table prints the tables themselves, for tests and for comparing
// drawings; without it a short summary says what is drawn and what is not.
// --picture, where the build has it, has plimsek-picture write the frame the
// screen shows.

#include "DrawOrder.h"
#include "DrawingFile.h"
#include "IoError.h"
#include "LoadDrawing.h"
#include "LoadSummary.h"
#include "Tables.h"
#include "TextReader.h"
#include "app/ErrorText.h"
#ifdef PLIMSEK_WITH_PICTURE
#include "PictureProgram.h"
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace plimsek {
namespace {

// Polylines of the drawing now held: PolylineEnds is zero past the last one.
int HeldPolylines() {
    int n = 0;
    while (n + 1 < PolylineEndsSize && PolylineEnds[n + 1] != 0)
        ++n;
    return n;
}

void PrintTable(const char* argument, const std::string* error) {
    std::printf("file %s\n", argument);
    if (error) std::printf("error %s\n", error->c_str());
    std::printf("point-count %d\npolyline-ends", PointCount);
    const int n = HeldPolylines();
    for (int i = 1; i <= n; ++i)
        std::printf(" %d", PolylineEnds[i]);
    std::printf("\n");
    const int terminator = DrawOrderTerminator();
    for (int k = 0; k <= terminator; ++k)
        std::printf("draw %d %.9g %.9g %.9g\n", k, double(DrawPoints[k].x), double(DrawPoints[k].y),
                    double(DrawPoints[k].z));
}

// Entity names in the BLOCKS and ENTITIES sections, counted in a second pass
// so the loader itself stays as lean as the display needs it.
struct EntityCounts {
    // Bounded, so a file of endless made-up names cannot grow the tool's memory.
    static constexpr std::size_t MaxNames = 64;
    std::map<std::string, long long> byName;
    bool complete = true;
};

EntityCounts CountEntities(const char* fileName) {
    EntityCounts counts;
    try {
        DrawingFile file(fileName);
        TextReader reader(file);
        Line value;
        bool inEntities = false;
        bool sectionName = false;
        while (!reader.atEnd()) {
            const int code = reader.readGroupCode();
            reader.readLine(value);
            if (sectionName && code == 2)
                inEntities = value.equals("ENTITIES") || value.equals("BLOCKS");
            sectionName = code == 0 && value.equals("SECTION");
            if (code != 0) continue;
            if (value.equals("ENDSEC")) inEntities = false;
            if (!inEntities) continue;
            const std::string name(value.view());
            if (name == "VERTEX" || name == "SEQEND" || name == "BLOCK" || name == "ENDBLK")
                continue;
            if (auto it = counts.byName.find(name); it != counts.byName.end())
                ++it->second;
            else if (counts.byName.size() < EntityCounts::MaxNames)
                counts.byName.emplace(name, 1);
        }
    } catch (const IoError&) {
        counts.complete = false;
    }
    return counts;
}

void PrintSummary(const char* argument, const std::string* error) {
    std::printf("%s\n", argument);
    if (error) {
        std::printf("  not loaded: %s\n  (the display keeps the drawing it had)\n", error->c_str());
        return;
    }
    const LoadSummary& summary = LastLoadSummary;
    int classes[3] = {0, 0, 0};
    int drawn = 0;
    for (int i = 1; i <= 100 && i <= HeldPolylines(); ++i) {
        const int length = PolylineEnds[i] - PolylineEnds[i - 1];
        ++classes[length > 50 ? 0 : length > 10 ? 1 : 2];
        ++drawn;
    }
    std::printf("  polylines: %lld read, %d drawn\n", static_cast<long long>(summary.polylinesRead),
                drawn);
    std::printf("  entries: %d of %d used\n", PointCount, SourcePointsSize - 1);
    std::printf("  long (50 vertices or more): %d, medium (10 to 49): %d, short (fewer): %d\n",
                classes[0], classes[1], classes[2]);

    if (summary.polylinesRead > 100)
        std::printf("  note: polylines after the 100th are not drawn\n");
    if (summary.verticesDropped > 0)
        std::printf("  note: %lld vertices do not fit in the point table and are left out\n",
                    static_cast<long long>(summary.verticesDropped));
    if (summary.polylinesKept < summary.polylinesRead && summary.polylinesKept < 100)
        std::printf("  note: %lld polylines do not fit in the point table and are left out\n",
                    static_cast<long long>(summary.polylinesRead - summary.polylinesKept));
    if (summary.endsInsidePolyline)
        std::printf("  note: the file ends inside a polyline (no SEQEND), which is not drawn\n");

    const EntityCounts counts = CountEntities(argument);
    if (auto it = counts.byName.find("LWPOLYLINE"); it != counts.byName.end())
        std::printf("  note: %lld LWPOLYLINE %s not shown: save the drawing as DXF R12\n",
                    it->second, it->second == 1 ? "entity is" : "entities are");
    std::string others;
    long long otherCount = 0;
    for (const auto& [name, count] : counts.byName) {
        if (name == "POLYLINE" || name == "LWPOLYLINE") continue;
        otherCount += count;
        others += (others.empty() ? "" : ", ") + std::to_string(count) + " " + name;
    }
    if (otherCount > 0)
        std::printf("  note: only polylines are shown; not shown: %s\n", others.c_str());
    if (!counts.complete)
        std::printf("  note: the entity count stops at a group code that is not a number\n");
    if (PointCount == 0)
        std::printf("  note: the drawing has no polyline vertices: nothing is drawn\n");
}

int Usage() {
    std::fprintf(stderr, "usage: plimsek-inspect [--table] FILE...\n");
#ifdef PLIMSEK_WITH_PICTURE
    std::fprintf(stderr,
                 "       plimsek-inspect --picture OUT.png [--size WxH] [--progress N] FILE\n");
#endif
    return 2;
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
        else if (options && std::strcmp(argv[i], "--table") == 0)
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

    bool allLoaded = true;
    for (const char* file : files) {
        std::string error;
        bool failed = false;
        try {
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
            PrintSummary(file, failure);
    }
    return allLoaded ? 0 : 1;
}
