// The program's entry point: the SDL2 window system, then start-up. Takes no arguments.
#include "sdl_backend.h"
#include "startup.h"

// Hidden, so that a shared library that looks for `main` (weakly) finds nothing to bind to and the
// export table keeps to the machine's entry points.
__attribute__((visibility("hidden"))) int main() {
  SdlBackend backend;
  return RunProgram(backend);
}
