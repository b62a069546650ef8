// Loader benchmark: writes large drawings to a temporary folder, then times a
// whole `plimsek-inspect --table FILE` process against `wc -l FILE` and against
// a line scan (this program again, finding every line end with one memchr per
// line, through a buffer the size of the loader's) on the same file, run in
// turns so all see the same warm page cache, and reports the medians, their
// ratios and the loader's peak memory.
//
//   bench_loader PLIMSEK_INSPECT [RUNS] [LINES]
//
// The workloads look like what CAD programs write: right-aligned group codes,
// about 1.8 million LINE entities (some 200 MB), the polylines at the very end,
// with CR LF line ends and with LF line ends; and a dense drawing of 2,084
// polylines and 575,000 vertices (some 50 MB, CR LF), where every pair is
// read. A tenth-size file shows that peak memory does not grow with the file.

#include "WholeProcess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using bench::CreateWorkloadFile;
using bench::Median;
using bench::Run;
using bench::Spawn;

void WriteWorkload(const fs::path& path, long lines, const char* eol) {
    std::vector<char> buffer(1 << 20);
    std::FILE* out = CreateWorkloadFile(path, buffer);
    auto pair = [&](const char* code, const std::string& value) {
        std::fprintf(out, "%s%s%s%s", code, eol, value.c_str(), eol);
    };
    pair("  0", "SECTION");
    pair("  2", "ENTITIES");
    char number[32];
    auto coordinate = [&](long k, int salt) {
        std::snprintf(number, sizeof number, "%.3f",
                      double((k * 7919 + salt * 104729) % 200000) / 1000.0 - 100.0);
        return std::string(number);
    };
    for (long k = 0; k < lines; ++k) {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%lX", k + 0x100);
        pair("  0", "LINE");
        pair("  5", handle);
        pair("  8", "0");
        pair(" 10", coordinate(k, 1));
        pair(" 20", coordinate(k, 2));
        pair(" 30", "0.0");
        pair(" 11", coordinate(k, 3));
        pair(" 21", coordinate(k, 4));
        pair(" 31", "0.0");
    }
    for (int p = 0; p < 80; ++p) {
        pair("  0", "POLYLINE");
        pair("  8", "0");
        pair(" 66", "1");
        for (int v = 0; v < 20 + p; ++v) {
            pair("  0", "VERTEX");
            pair("  8", "0");
            pair(" 10", coordinate(p * 100 + v, 5));
            pair(" 20", coordinate(p * 100 + v, 6));
            pair(" 30", "0.0");
        }
        pair("  0", "SEQEND");
    }
    pair("  0", "ENDSEC");
    pair("  0", "EOF");
    std::fclose(out);
}

// 2,084 polylines of 275 or 276 vertices each, 575,000 in all (LINES scales
// them), as a detailed drawing exported with old-style polylines holds them.
void WriteDenseWorkload(const fs::path& path, long vertices, const char* eol) {
    std::vector<char> buffer(1 << 20);
    std::FILE* out = CreateWorkloadFile(path, buffer);
    auto pair = [&](const char* code, const char* value) {
        std::fprintf(out, "%s%s%s%s", code, eol, value, eol);
    };
    char number[32];
    auto coordinate = [&](long k, int salt) {
        std::snprintf(number, sizeof number, "%.6f",
                      double((k * 7919 + salt * 104729) % 20000000) / 100000.0 - 100.0);
        return number;
    };
    const long polylines = std::max(1L, vertices * 2084 / 575000);
    pair("  0", "SECTION");
    pair("  2", "ENTITIES");
    long written = 0;
    for (long p = 0; p < polylines; ++p) {
        pair("  0", "POLYLINE");
        pair("  8", "CONTOURS");
        pair(" 66", "1");
        pair(" 70", "     0");
        const long count = (vertices - written) / (polylines - p);
        for (long v = 0; v < count; ++v, ++written) {
            pair("  0", "VERTEX");
            pair("  8", "CONTOURS");
            pair(" 10", coordinate(written, 1));
            pair(" 20", coordinate(written, 2));
            pair(" 30", "0.0");
            pair(" 70", "    32");
        }
        pair("  0", "SEQEND");
        pair("  8", "CONTOURS");
    }
    pair("  0", "ENDSEC");
    pair("  0", "EOF");
    std::fclose(out);
}

// The floor for any reader that looks at every line: one memchr per line.
int ScanLines(const char* fileName) {
    const int fd = ::open(fileName, O_RDONLY);
    if (fd < 0) return 1;
    static char buffer[128 * 1024];
    long lines = 0;
    std::size_t kept = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer + kept, sizeof buffer - kept);
        if (n <= 0) break;
        const char* p = buffer;
        const char* end = buffer + kept + n;
        while (const void* hit = std::memchr(p, '\n', end - p)) {
            p = static_cast<const char*>(hit) + 1;
            ++lines;
        }
        kept = end - p;
        if (kept == sizeof buffer) kept = 0; // a line longer than the buffer
        std::memmove(buffer, p, kept);
    }
    ::close(fd);
    std::printf("%ld\n", lines);
    return 0;
}

std::string Self;

void Measure(const std::string& inspect, const fs::path& file, int runs) {
    std::vector<double> loader, wc, scan;
    long rss = 0;
    Spawn({inspect, "--table", file}); // warm the page cache
    for (int i = 0; i < runs; ++i) {
        const Run r = Spawn({inspect, "--table", file});
        loader.push_back(r.seconds);
        rss = std::max(rss, r.maxRssKiB);
        wc.push_back(Spawn({"wc", "-l", file}).seconds);
        scan.push_back(Spawn({Self, "--scan-lines", file}).seconds);
    }
    const double l = Median(loader), w = Median(wc), m = Median(scan);
    std::printf("%-16s %7.1f MB  loader %7.4f s  wc -l %7.4f s (x%4.2f)  memchr scan %7.4f s "
                "(x%4.2f)  loader peak RSS %6ld KiB\n",
                file.filename().c_str(), double(fs::file_size(file)) / 1e6, l, w, l / w, m, l / m,
                rss);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--scan-lines") == 0) return ScanLines(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_loader PLIMSEK_INSPECT [RUNS] [LINES]\n");
        return 2;
    }
    const std::string inspect = fs::absolute(argv[1]);
    Self = fs::canonical("/proc/self/exe");
    const int runs = argc > 2 ? std::atoi(argv[2]) : 11;
    const long lines = argc > 3 ? std::atol(argv[3]) : 1800000;

    char pattern[] = "/tmp/plimsek-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    const fs::path crlf = dir / "lines-crlf.dxf", lf = dir / "lines-lf.dxf",
                   small = dir / "tenth-crlf.dxf", dense = dir / "dense-crlf.dxf";
    WriteWorkload(crlf, lines, "\r\n");
    WriteWorkload(lf, lines, "\n");
    WriteWorkload(small, lines / 10, "\r\n");
    WriteDenseWorkload(dense, lines * 575000 / 1800000, "\r\n");
    const fs::path empty = dir / "empty.dxf";
    std::fclose(std::fopen(empty.c_str(), "wb"));
    std::printf("medians of %d runs each, taken in turns, on %u cores\n", runs,
                bench::UsableCores());
    Measure(inspect, dense, runs);
    Measure(inspect, crlf, runs);
    Measure(inspect, lf, runs);
    Measure(inspect, small, runs);
    Measure(inspect, empty, runs);
    if (const char* keep = std::getenv("PLIMSEK_BENCH_KEEP"); keep && *keep)
        std::printf("files kept in %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return 0;
}
