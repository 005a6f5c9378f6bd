// The program's entry point: the SDL2 window system, then start-up. Takes no arguments.
#include "sdl_backend.h"
#include "startup.h"

int main() {
  SdlBackend backend;
  return RunProgram(backend);
}
