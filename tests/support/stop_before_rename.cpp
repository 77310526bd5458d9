// Preloaded into the tool by tests (LD_PRELOAD): every rename() first stops
// the process with SIGSTOP, so that a test can look at, or interrupt, a
// conversion whose output is written whole but not yet in place.
#include <dlfcn.h>

#include <csignal>

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    raise(SIGSTOP);
    return next(from, to);
}
