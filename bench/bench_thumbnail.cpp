// Thumbnailer benchmark: times whole `plimsek-thumbnail -s 256 PART.dxf OUT.png`
// processes, as a file manager's thumbnail host runs one for every DXF file it
// lists, next to whole `gdk-pixbuf-thumbnailer -s 256 IN.png OUT.png` runs, the
// desktop's own thumbnailer for pictures, in turns so both see the same warm
// page cache. Its PNG is the drawing's own thumbnail (the same size, so it is
// decoded and written again, not scaled), and again at 1024 pixels, which it
// scales down as it does a photo. Reports the medians and the peak memory.
//
//   bench_thumbnail PLIMSEK_THUMBNAIL [RUNS] [PART.dxf]
//
// The part is a typical parts-library drawing, converted in memory on every
// run: tests/convert/fixtures/real/librecad-pe8.dxf by default.

#include "WholeProcess.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::Run;
using bench::Spawn;

struct Figures {
    double milliseconds;
    long peakKiB;
};

Figures Summary(const std::vector<Run>& runs) {
    std::vector<double> seconds;
    long peak = 0;
    for (const Run& r : runs) {
        seconds.push_back(r.seconds);
        peak = std::max(peak, r.maxRssKiB);
    }
    return {1e3 * Median(seconds), peak};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: bench_thumbnail PLIMSEK_THUMBNAIL [RUNS] [PART.dxf]\n");
        return 2;
    }
    const std::string thumbnailer = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
    const fs::path part =
        argc > 3 ? fs::path(argv[3])
                 : fs::path(PLIMSEK_SOURCE_DIR) / "tests/convert/fixtures/real/librecad-pe8.dxf";
    const char* gdk = "/usr/bin/gdk-pixbuf-thumbnailer";
    const bool withGdk = access(gdk, X_OK) == 0;

    const fs::path folder =
        fs::temp_directory_path() / ("bench_thumbnail." + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string out = (folder / "out.png").string();
    const std::string same = (folder / "same-size.png").string();
    const std::string large = (folder / "large.png").string();
    Spawn({thumbnailer, "-s", "256", part.string(), same});
    Spawn({thumbnailer, "-s", "1024", part.string(), large});

    std::vector<Run> mine, sameSize, scaled;
    for (int i = 0; i < runs; ++i) {
        mine.push_back(Spawn({thumbnailer, "-s", "256", part.string(), out}));
        if (!withGdk) continue;
        sameSize.push_back(Spawn({gdk, "-s", "256", same, out}));
        scaled.push_back(Spawn({gdk, "-s", "256", large, out}));
    }
    fs::remove_all(folder);

    const Figures m = Summary(mine);
    std::printf("%d runs each, %d cores, %s (%.1f KB)\n", runs, bench::UsableCores(),
                part.filename().c_str(), double(fs::file_size(part)) / 1e3);
    std::printf("plimsek-thumbnail -s 256 DXF       %7.2f ms  %6ld KiB peak\n", m.milliseconds,
                m.peakKiB);
    if (!withGdk) {
        std::printf("(no %s: install libgdk-pixbuf2.0-bin to compare)\n", gdk);
        return 0;
    }
    const Figures s = Summary(sameSize);
    const Figures l = Summary(scaled);
    std::printf("gdk-pixbuf-thumbnailer, same size  %7.2f ms  %6ld KiB peak\n", s.milliseconds,
                s.peakKiB);
    std::printf("gdk-pixbuf-thumbnailer, 1024 px    %7.2f ms  %6ld KiB peak\n", l.milliseconds,
                l.peakKiB);
    std::printf("ratio to the same-size PNG          %6.2f\n", m.milliseconds / s.milliseconds);
    return 0;
}
