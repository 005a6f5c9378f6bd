// The program's entry point: the standard streams, the SDL2 window system, then start-up. Takes
// no arguments.
#include "sdl_backend.h"
#include "standard_streams.h"
#include "startup.h"

// Hidden, so that a shared library that looks for `main` (weakly) finds nothing to bind to and the
// export table keeps to the machine's entry points.
__attribute__((visibility("hidden"))) int main() {
  OpenStandardStreams();  // before anything opens a file or a connection
  SdlBackend backend;
  return RunProgram(backend);
}
