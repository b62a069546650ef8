// Loader benchmark: writes large drawings to a temporary folder, then times
// whole processes on each, in rounds, each round running every command once in
// a new random order, so all see the same warm page cache and the same drift
// of the machine:
// - `plimsek-inspect --table FILE` and the summary `plimsek-inspect FILE`;
// - `wc -l FILE`;
// - the floor for any reader that looks at every line: this program again,
//   finding every line end with one memchr per line, through buffers of 16 to
//   256 KiB; the fastest of them is the floor;
// - this program again doing nothing, for the memory any C++ program takes.
// It prints the median and the spread (fastest to slowest) of each, the
// ratios of the medians and the peak memory of the reading runs.
//
//   bench_loader PLIMSEK_INSPECT [RUNS] [LINES]
//
// The workloads look like what CAD programs write: right-aligned group codes,
// about 1.8 million LINE entities (some 190 MB), the polylines at the very end,
// with CR LF line ends and with LF line ends; and a dense drawing of 2,084
// polylines and 575,000 vertices (some 50 MB, CR LF), where every pair is
// read. A tenth-size file shows that peak memory does not grow with the file.

#include "WholeProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void WriteWorkload(const fs::path& path, long lines, const char* eol) {
    std::vector<char> buffer(1 << 20);
    std::FILE* out = bench::CreateWorkloadFile(path, buffer);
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
    std::FILE* out = bench::CreateWorkloadFile(path, buffer);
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
constexpr std::size_t ScanBufferSizes[] = {16 << 10, 32 << 10, 64 << 10, 128 << 10, 256 << 10};
constexpr std::size_t MaxScanBuffer = 256 << 10;

int ScanLines(const char* fileName, std::size_t size) {
    if (size == 0 || size > MaxScanBuffer) return 2;
    const int fd = ::open(fileName, O_RDONLY);
    if (fd < 0) return 1;
    static char buffer[MaxScanBuffer];
    long lines = 0;
    std::size_t kept = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer + kept, size - kept);
        if (n <= 0) break;
        const char* p = buffer;
        const char* end = buffer + kept + n;
        while (const void* hit = std::memchr(p, '\n', end - p)) {
            p = static_cast<const char*>(hit) + 1;
            ++lines;
        }
        kept = end - p;
        if (kept == size) kept = 0; // a line longer than the buffer
        std::memmove(buffer, p, kept);
    }
    ::close(fd);
    std::printf("%ld\n", lines);
    return 0;
}

// A command's peak memory, measured by this program again in a process of its
// own that does nothing else: the peak of a child counts the memory of the
// process that started it (Linux carries it over when the child starts the
// command), so the child must not come from this one, which holds the buffers
// the workloads were written through.
int ReportPeak(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return 1;
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

std::string Self;

long PeakKiB(const std::vector<std::string>& command) {
    std::vector<std::string> argv = {Self, "--peak"};
    argv.insert(argv.end(), command.begin(), command.end());
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char text[32] = {};
    const ssize_t n = ::read(out[0], text, sizeof text - 1);
    ::close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", command[0].c_str());
        std::exit(1);
    }
    return std::atol(text);
}

struct Figures {
    double median, fastest, slowest;
};

Figures Spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

struct Command {
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> seconds{}; // none measured when the command is named
    long peakKiB = 0;
};

void Print(const Command& c, const char* comparison = "") {
    const Figures f = Spread(c.seconds);
    std::printf("  %-26s %7.4f s (%.4f to %.4f)%s\n", c.name.c_str(), f.median, f.fastest,
                f.slowest, comparison);
}

void Measure(const std::string& inspect, const fs::path& file, int runs, std::mt19937& random) {
    std::vector<Command> commands = {
        {"plimsek-inspect --table", {inspect, "--table", file}},
        {"plimsek-inspect (summary)", {inspect, file}},
        {"wc -l", {"wc", "-l", file}},
    };
    const std::size_t scans = commands.size();
    for (const std::size_t size : ScanBufferSizes)
        commands.push_back({"line scan, " + std::to_string(size >> 10) + " KiB reads",
                            {Self, "--scan-lines", std::to_string(size), file}});
    for (Command& c : commands) // warm the page cache and the programs
        bench::Spawn(c.argv);
    std::vector<std::size_t> order(commands.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (int round = 0; round < runs; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (const std::size_t i : order)
            commands[i].seconds.push_back(bench::Spawn(commands[i].argv).seconds);
    }
    Command nothing{"C++ program doing nothing", {Self, "--nothing"}};
    for (Command* c : {&commands[0], &commands[1], &nothing})
        for (int run = 0; run < std::min(runs, 3); ++run)
            c->peakKiB = std::max(c->peakKiB, PeakKiB(c->argv));

    const Command& table = commands[0];
    const Command& summary = commands[1];
    const Command& wc = commands[2];
    const Command* floor = &commands[scans];
    for (std::size_t i = scans; i < commands.size(); ++i)
        if (Spread(commands[i].seconds).median < Spread(floor->seconds).median)
            floor = &commands[i];
    const double t = Spread(table.seconds).median;
    const double w = Spread(wc.seconds).median;
    const double f = Spread(floor->seconds).median;
    char text[160];

    std::printf("%s, %.1f MB\n", file.filename().c_str(), double(fs::file_size(file)) / 1e6);
    std::snprintf(text, sizeof text, "  x%.2f wc -l, x%.2f the floor", t / w, t / f);
    Print(table, text);
    std::snprintf(text, sizeof text, "  x%.2f --table, x%.2f the floor",
                  Spread(summary.seconds).median / t, Spread(summary.seconds).median / f);
    Print(summary, text);
    Print(wc);
    for (std::size_t i = scans; i < commands.size(); ++i)
        Print(commands[i], &commands[i] == floor ? "  the floor" : "");
    std::printf("  peak memory: --table %ld KiB, summary %ld KiB, a C++ program doing nothing "
                "%ld KiB: %+ld KiB\n",
                table.peakKiB, summary.peakKiB, nothing.peakKiB,
                std::max(table.peakKiB, summary.peakKiB) - nothing.peakKiB);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--scan-lines") == 0)
        return ScanLines(argv[3], std::strtoul(argv[2], nullptr, 10));
    if (argc == 2 && std::strcmp(argv[1], "--nothing") == 0) return 0;
    if (argc > 2 && std::strcmp(argv[1], "--peak") == 0) return ReportPeak(argv + 2);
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
    std::printf("whole processes, %d rounds of every command in a random order, on %d cores: "
                "median (fastest to slowest)\n",
                runs, bench::UsableCores());
    std::mt19937 random(std::random_device{}());
    for (const fs::path& file : {dense, crlf, lf, small, empty})
        Measure(inspect, file, runs, random);
    if (const char* keep = std::getenv("PLIMSEK_BENCH_KEEP"); keep && *keep)
        std::printf("files kept in %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return 0;
}
