#include "ProcessLimits.h"

#include <sys/resource.h>
#include <unistd.h>

namespace plimsek {

namespace {

// Far above what the largest drawing the display can hold needs (a few MB),
// far below what would slow a desktop down.
constexpr rlim_t AddressSpace = rlim_t{1} << 30;
constexpr rlim_t ProcessorSeconds = 10;
// Reading from a slow or stuck file system takes no processor time.
constexpr unsigned ClockSeconds = 20;

bool Lower(int resource, rlim_t soft, rlim_t hard) {
    rlimit now{};
    if (getrlimit(resource, &now) != 0) return false;
    // Never raise a bound the host has set lower.
    const rlimit wanted{now.rlim_cur < soft ? now.rlim_cur : soft,
                        now.rlim_max < hard ? now.rlim_max : hard};
    return setrlimit(resource, &wanted) == 0;
}

} // namespace

bool LimitThisProcess() {
    // SIGXCPU and SIGSEGV would dump a core into the working folder.
    if (!Lower(RLIMIT_CORE, 0, 0)) return false;
        // The sanitizers reserve terabytes of address space for their shadow memory.
#ifndef PLIMSEK_SANITIZE
    if (!Lower(RLIMIT_AS, AddressSpace, AddressSpace)) return false;
#endif
    // SIGXCPU at the soft bound, SIGKILL a second later should it be caught.
    if (!Lower(RLIMIT_CPU, ProcessorSeconds, ProcessorSeconds + 1)) return false;
    alarm(ClockSeconds);
    return true;
}

} // namespace plimsek
