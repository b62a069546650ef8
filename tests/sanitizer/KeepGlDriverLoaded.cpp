// Linked into every program of the sanitizer build, and only there.
//
// LeakSanitizer looks at the heap as a process ends, after the GL library has
// unloaded Mesa's driver: the driver's blocks are then unreachable and their
// stacks name no module, so no suppression can tell them from ours. Opened once
// more before main and never closed, the driver stays mapped to the end and its
// blocks stay referenced from its own data, so they are not reported. Doing it
// here rather than by LD_PRELOAD keeps it out of the tools the tests start (the
// X servers, xauth, python), which are not built with the sanitizers.
#include <dlfcn.h>

namespace {

const bool DriverKept = [] {
    return dlopen(PLIMSEK_GL_DRIVER, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE) != nullptr;
}();

} // namespace
