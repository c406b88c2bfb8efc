// SDL loads EGL and the Mesa driver when a GL window opens and unloads them when it closes. Mesa keeps some
// allocations in its globals for the life of the process; once the library is unloaded, the leak checker of
// the sanitised build sees them as leaks of an unknown module. Keeping the libraries loaded for the whole test
// run leaves those globals in place, so real leaks of our own still show.
#include <dlfcn.h>

namespace {

struct PinGraphicsLibraries {
    PinGraphicsLibraries() {
        const char* libraries[] = {
            "libEGL.so.1",
            "libEGL_mesa.so.0",
#if defined(__x86_64__)
            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
#elif defined(__aarch64__)
            "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
#endif
        };
        // A missing library is not an error here: the tests that need it report that themselves.
        for (const char* library : libraries) dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
};

const PinGraphicsLibraries pinned;

} // namespace
