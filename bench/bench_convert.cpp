// Converter benchmark: writes large drawings to a temporary folder, then times
// a whole `plimsek-convert --quiet FILE -` process next to a whole
// `plimsek-inspect --table FILE` on the same file, run in turns so both see the
// same warm page cache, and reports the medians, their ratio, the time per
// entity placed at two sizes (equal when the conversion is linear) and
// the converter's peak memory. A typical parts-library drawing is timed next
// to ezdxf flattening it (tests/convert/ezdxf_pieces.py), for scale.
// With --against, another build's converter (the one before a change) runs in
// the same turns on every file, and each file's line gives the median of the
// ratios run by run, which holds when the machine's speed drifts.
//
//   bench_convert [--against OTHER_CONVERT] PLIMSEK_CONVERT PLIMSEK_INSPECT [RUNS] [LINES]
//   [PART.dxf]
//
// The workloads: LINES LINE entities (1.8 million, some 200 MB, by default)
// as CAD programs write them in R12, right-aligned group codes and CR LF, drawing
// small squares side by side whose sides the converter joins; and a garden of
// block references nested three deep (beds of a MINSERT grid of flowers of
// six rotated petals, each a rational SPLINE, an ARC and a bulged LWPOLYLINE),
// some mirrored, one bed per 180 LINES. Each is also written at half size.
// And LINES / 18 short lines clustered together, with and without one stray
// line far away, whose times should be alike.

#include "WholeProcess.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::Run;
using bench::Spawn;

class DxfWriter {
public:
    DxfWriter(const fs::path& path, int decimals)
        : buffer_(1 << 20), out_(bench::CreateWorkloadFile(path, buffer_)), decimals_(decimals) {}
    ~DxfWriter() { std::fclose(out_); }

    void Pair(int code, const char* value) { std::fprintf(out_, "%3d\r\n%s\r\n", code, value); }
    void Pair(int code, double value) {
        std::fprintf(out_, "%3d\r\n%.*f\r\n", code, decimals_, value);
    }
    void Pair(int code, long value) { std::fprintf(out_, "%3d\r\n%ld\r\n", code, value); }
    void Point(int code, double x, double y) {
        Pair(code, x);
        Pair(code + 10, y);
        Pair(code + 20, 0.0);
    }
    void Header(const char* version) {
        Pair(0, "SECTION");
        Pair(2, "HEADER");
        Pair(9, "$ACADVER");
        Pair(1, version);
        Pair(0, "ENDSEC");
    }
    void Section(const char* name) {
        Pair(0, "SECTION");
        Pair(2, name);
    }
    // Entities after R12 name the classes their group codes belong to.
    void Entity(const char* kind, const char* subclass) {
        Pair(0, kind);
        Pair(100, "AcDbEntity");
        Pair(8, "0");
        Pair(100, subclass);
    }
    void End() {
        Pair(0, "ENDSEC");
        Pair(0, "EOF");
    }
    void Line(long handle, double x0, double y0, double x1, double y1) {
        char text[16];
        std::snprintf(text, sizeof text, "%lX", handle);
        Pair(0, "LINE");
        Pair(5, text);
        Pair(8, "0");
        Point(10, x0, y0);
        Point(11, x1, y1);
    }
    void Insert(const char* block, double x, double y, double scaleX, double scaleY,
                double rotation) {
        Entity("INSERT", "AcDbBlockReference");
        Pair(2, block);
        Point(10, x, y);
        Pair(41, scaleX);
        Pair(42, scaleY);
        Pair(50, rotation);
    }
    void BeginBlock(const char* name) {
        Entity("BLOCK", "AcDbBlockBegin");
        Pair(2, name);
        Pair(70, 0L);
        Point(10, 0, 0);
        Pair(3, name);
    }
    void EndBlock() { Entity("ENDBLK", "AcDbBlockEnd"); }

private:
    std::vector<char> buffer_;
    std::FILE* out_;
    int decimals_;
};

// Squares of 0.3 to 0.8 units on a grid of 1-unit cells, far from the origin
// as real drawings are: each square's four sides as LINE entities, one drawn
// backwards, not in order around the square.
long WriteLines(const fs::path& path, long lines) {
    DxfWriter dxf(path, 3);
    dxf.Header("AC1009");
    dxf.Section("ENTITIES");
    const long squares = std::max(1L, lines / 4);
    const long columns = std::lround(std::ceil(std::sqrt(double(squares))));
    long handle = 0x100;
    for (long s = 0; s < squares; ++s) {
        const double x = 1000.0 + double(s % columns), y = 2000.0 + double(s / columns);
        const double w = 0.3 + double(s * 7919 % 100) / 200.0;
        dxf.Line(handle++, x, y, x + w, y);
        dxf.Line(handle++, x + w, y + w, x, y + w);
        dxf.Line(handle++, x, y + w, x, y); // after the top, before the right side
        dxf.Line(handle++, x + w, y, x + w, y + w);
    }
    dxf.End();
    return squares * 4;
}

// A petal: a rational cubic SPLINE, an ARC over its base and a bulged
// LWPOLYLINE beside it; six of them make a flower, a 3 x 3 MINSERT of
// flowers a bed, and the model space places the beds.
void WritePetal(DxfWriter& dxf) {
    dxf.BeginBlock("PETAL");
    const double controls[7][2] = {{0, 0},       {0.3, 0.2},  {0.8, 0.35}, {1.2, 0},
                                   {0.8, -0.35}, {0.3, -0.2}, {0, 0}};
    const double weights[7] = {1, 0.8, 1.5, 1, 1.5, 0.8, 1};
    dxf.Entity("SPLINE", "AcDbSpline");
    dxf.Pair(70, 12L); // planar, rational
    dxf.Pair(71, 3L);
    dxf.Pair(72, 11L);
    dxf.Pair(73, 7L);
    dxf.Pair(74, 0L);
    for (double knot : {0.0, 0.0, 0.0, 0.0, 0.25, 0.5, 0.75, 1.0, 1.0, 1.0, 1.0})
        dxf.Pair(40, knot);
    for (int k = 0; k < 7; ++k) {
        dxf.Point(10, controls[k][0], controls[k][1]);
        dxf.Pair(41, weights[k]);
    }
    dxf.Entity("ARC", "AcDbCircle");
    dxf.Point(10, 0.2, 0);
    dxf.Pair(40, 0.1);
    dxf.Pair(100, "AcDbArc");
    dxf.Pair(50, 90.0);
    dxf.Pair(51, 270.0);
    dxf.Entity("LWPOLYLINE", "AcDbPolyline");
    dxf.Pair(90, 3L);
    dxf.Pair(70, 0L);
    dxf.Pair(10, 1.3);
    dxf.Pair(20, 0.0);
    dxf.Pair(42, 0.6);
    dxf.Pair(10, 1.5);
    dxf.Pair(20, 0.1);
    dxf.Pair(10, 1.6);
    dxf.Pair(20, -0.1);
    dxf.EndBlock();
}

long WriteGarden(const fs::path& path, long beds) {
    DxfWriter dxf(path, 6);
    dxf.Header("AC1015");
    dxf.Section("BLOCKS");
    WritePetal(dxf);
    dxf.BeginBlock("FLOWER");
    for (int k = 0; k < 6; ++k)
        dxf.Insert("PETAL", 0, 0, 1, 1, 60.0 * k);
    dxf.Entity("CIRCLE", "AcDbCircle");
    dxf.Point(10, 0, 0);
    dxf.Pair(40, 0.15);
    dxf.EndBlock();
    dxf.BeginBlock("BED");
    dxf.Insert("FLOWER", 0, 0, 0.8, 0.8, 0);
    dxf.Pair(70, 3L); // columns
    dxf.Pair(71, 3L); // rows
    dxf.Pair(44, 3.0);
    dxf.Pair(45, 3.0);
    dxf.EndBlock();
    dxf.Pair(0, "ENDSEC");
    dxf.Section("ENTITIES");
    const long columns = std::lround(std::ceil(std::sqrt(double(beds))));
    for (long b = 0; b < beds; ++b) {
        const double mirror = b % 7 == 3 ? -1.0 : 1.0;
        dxf.Insert("BED", 500.0 + 10.0 * double(b % columns), -300.0 + 10.0 * double(b / columns),
                   mirror, 1.0, double(b * 13 % 360));
    }
    dxf.End();
    return beds * 9 * (6 * 3 + 1); // the entities the converter places
}

// Short lines strewn over a square of side a tenth of their number's square
// root (about ten to a square unit), at angles and lengths of 0.5 to 1.5 from
// a fixed sequence, and with `stray`, one more line 10^5 units away: a detail
// and a far piece, which once made the join's tolerance span the whole detail.
// The far line is as long as a fiftieth of the detail's lines together, too
// long to be left out as a stray, so that the detail is joined beside it.
long WriteCluster(const fs::path& path, long lines, bool stray) {
    DxfWriter dxf(path, 4);
    dxf.Header("AC1009");
    dxf.Section("ENTITIES");
    const double side = std::max(1.0, std::sqrt(double(lines)) / 10);
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    auto next = [&state] { // xorshift64*, in [0, 1)
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return double((state * 0x2545F4914F6CDD1Du) >> 11) * 0x1p-53;
    };
    long handle = 0x100;
    for (long k = 0; k < lines; ++k) {
        const double x = side * next(), y = side * next();
        const double angle = 6.283185307179586 * next(), length = 0.5 + next();
        dxf.Line(handle++, x, y, x + length * std::cos(angle), y + length * std::sin(angle));
    }
    if (stray) dxf.Line(handle++, 1e5, 1e5, 1e5 + 0.02 * double(lines), 1e5);
    dxf.End();
    return lines + (stray ? 1 : 0);
}

// The converter's report lines that say it left geometry out to bound its
// memory: past them the time no longer grows with the drawing.
void PrintCuts(const std::string& convert, const fs::path& file) {
    const fs::path report = file.string() + ".report";
    bench::TrySpawn({convert, file, "-"}, report.c_str());
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.find(" past ") != std::string::npos)
            std::printf("%-16s the converter says: %s\n", file.filename().c_str(), line.c_str());
}

// The converters: the one measured, and the one it is held against (none: empty).
struct Converters {
    std::string convert;
    std::string against;
};

void Measure(const Converters& converters, const std::string& inspect, const fs::path& file,
             long entities, int runs, double* secondsPerEntity) {
    const std::string& convert = converters.convert;
    std::vector<double> converter, loader, other, ratios;
    long rss = 0, otherRss = 0;
    PrintCuts(convert, file); // and warms the page cache
    if (!converters.against.empty()) Spawn({converters.against, "--quiet", file, "-"});
    for (int i = 0; i < runs; ++i) {
        const Run r = Spawn({convert, "--quiet", file, "-"});
        converter.push_back(r.seconds);
        rss = std::max(rss, r.maxRssKiB);
        if (!converters.against.empty()) {
            const Run o = Spawn({converters.against, "--quiet", file, "-"});
            other.push_back(o.seconds);
            otherRss = std::max(otherRss, o.maxRssKiB);
            ratios.push_back(r.seconds / o.seconds);
        }
        loader.push_back(Spawn({inspect, "--table", file}).seconds);
    }
    const double c = Median(converter), l = Median(loader);
    const double mb = double(fs::file_size(file)) / 1e6;
    *secondsPerEntity = c / double(entities);
    std::printf("%-16s %6.1f MB %8ld entities  convert %7.3f s  inspect --table %7.3f s "
                "(x%5.2f)  %6.3f us/entity  convert peak RSS %7ld KiB\n",
                file.filename().c_str(), mb, entities, c, l, c / l, 1e6 * c / double(entities),
                rss);
    if (!converters.against.empty())
        std::printf("%-16s against the other converter %7.3f s, peak RSS %7ld KiB: x%5.3f "
                    "(x%5.3f to x%5.3f run by run)\n",
                    file.filename().c_str(), Median(other), otherRss, Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
}

void MeasurePair(const Converters& convert, const std::string& inspect, const fs::path& dir,
                 const char* name, long (*write)(const fs::path&, long), long size, int runs) {
    const fs::path half = dir / (std::string(name) + "-half.dxf");
    const fs::path full = dir / (std::string(name) + ".dxf");
    const long halfEntities = write(half, size / 2), fullEntities = write(full, size);
    double perEntityHalf = 0, perEntityFull = 0;
    Measure(convert, inspect, half, halfEntities, runs, &perEntityHalf);
    Measure(convert, inspect, full, fullEntities, runs, &perEntityFull);
    std::printf("%-16s twice the entities take x%4.2f the time per entity\n", name,
                perEntityFull / perEntityHalf);
}

void MeasurePart(const std::string& convert, const fs::path& part, int runs) {
    std::vector<double> converter, ezdxf;
    const std::string oracle = PLIMSEK_SOURCE_DIR "/tests/convert/ezdxf_pieces.py";
    const bool withEzdxf = bench::TrySpawn({"/usr/bin/python3", "-c", "import ezdxf"}).has_value();
    Spawn({convert, "--quiet", part, "-"});
    for (int i = 0; i < runs; ++i) {
        converter.push_back(Spawn({convert, "--quiet", part, "-"}).seconds);
        if (withEzdxf) ezdxf.push_back(Spawn({"/usr/bin/python3", oracle, part}).seconds);
    }
    const double c = Median(converter);
    std::printf("%-16s %6.3f MB  convert %6.2f ms", part.filename().c_str(),
                double(fs::file_size(part)) / 1e6, 1e3 * c);
    if (withEzdxf) {
        const double e = Median(ezdxf);
        std::printf("  ezdxf flattening it %7.1f ms (x%.0f)\n", 1e3 * e, e / c);
    } else {
        std::printf("  (no python3-ezdxf for the comparison)\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    Converters converters;
    if (argc > 2 && std::string(argv[1]) == "--against") {
        converters.against = fs::absolute(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_convert [--against OTHER_CONVERT] PLIMSEK_CONVERT "
                             "PLIMSEK_INSPECT [RUNS] [LINES] [PART.dxf]\n");
        return 2;
    }
    converters.convert = fs::absolute(argv[1]);
    const std::string& convert = converters.convert;
    const std::string inspect = fs::absolute(argv[2]);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const long lines = argc > 4 ? std::atol(argv[4]) : 1800000;
    const fs::path part =
        argc > 5 ? fs::path(argv[5])
                 : fs::path(PLIMSEK_SOURCE_DIR "/tests/convert/fixtures/real/librecad-pe8.dxf");

    char pattern[] = "/tmp/plimsek-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    std::printf("medians of %d runs each, taken in turns, on %u cores\n", runs,
                bench::UsableCores());
    MeasurePair(converters, inspect, dir, "lines", WriteLines, lines, runs);
    MeasurePair(converters, inspect, dir, "garden", WriteGarden, std::max(2L, lines / 180), runs);
    const long clustered = std::max(2L, lines / 18);
    for (const bool stray : {false, true}) {
        const fs::path file = dir / (stray ? "cluster+stray.dxf" : "cluster.dxf");
        double perEntity = 0;
        Measure(converters, inspect, file, WriteCluster(file, clustered, stray), runs, &perEntity);
    }
    MeasurePart(convert, part, 3 * runs);
    if (const char* keep = std::getenv("PLIMSEK_BENCH_KEEP"); keep && *keep)
        std::printf("files kept in %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return 0;
}
