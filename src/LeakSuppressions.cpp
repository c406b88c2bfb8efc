// Allocations the leak checker must not count: SDL keeps a small driver record when its video subsystem
// stops while the GL driver is still loaded (GLSurface keeps it loaded so that Mesa's own start-up
// allocations stay reachable). Fontconfig keeps its font patterns for the life of the process once cairo has
// looked a face up for the art tools' text. Under X11, SDL's session-bus connection leaves libdbus a buffer
// it frees only with the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2-2.0.so\nleak:libfontconfig.so\nleak:libdbus-1.so\n";
}
