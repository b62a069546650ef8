// What the command-line benchmarks share: writing large workload files and
// timing whole processes on them, as a user runs the tools.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

// The workload files are written through a large buffer of the caller's: many
// millions of short lines.
inline std::FILE* CreateWorkloadFile(const std::filesystem::path& path, std::vector<char>& buffer) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    return out;
}

struct Run {
    double seconds;
    long maxRssKiB;
};

// Runs argv to its end with standard output thrown away, and standard error
// too when `errors` names a file for it; nothing if it fails.
inline std::optional<Run> TrySpawn(const std::vector<std::string>& argv,
                                   const char* errors = nullptr) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errors)
        posix_spawn_file_actions_addopen(&actions, 2, errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return std::nullopt;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto stop = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return Run{std::chrono::duration<double>(stop - start).count(), usage.ru_maxrss};
}

// A program that fails ends the benchmark, since its figures would mean nothing.
inline Run Spawn(const std::vector<std::string>& argv) {
    const std::optional<Run> run = TrySpawn(argv);
    if (!run) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return *run;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The cores this run may use, which taskset can make fewer than the machine's.
inline int UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    return sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
}

} // namespace bench
