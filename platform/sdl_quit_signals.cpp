// SIGINT and SIGTERM under SDL (see sdl_quit_signals.h).
#include "sdl_quit_signals.h"

#include <SDL.h>
#include <signal.h>

#include <cstddef>
#include <iterator>

namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM};

// SDL's actions for kQuitSignals, held back until the message loop runs.
struct sigaction g_sdl_actions[std::size(kQuitSignals)];
bool g_held = false;

}  // namespace

bool StartSdlEventsWithoutQuitSignals() {
  if (SDL_WasInit(SDL_INIT_EVENTS)) return true;
  // Blocked meanwhile: a signal that comes while SDL's handler is in place waits, and then acts
  // as it always would.
  sigset_t quit, old_mask;
  sigemptyset(&quit);
  for (const int s : kQuitSignals) sigaddset(&quit, s);
  pthread_sigmask(SIG_BLOCK, &quit, &old_mask);
  // The program's own actions go back; what SDL put in their place is kept for later.
  struct sigaction own[std::size(kQuitSignals)];
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    sigaction(kQuitSignals[i], nullptr, &own[i]);
  }
  const bool started = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    sigaction(kQuitSignals[i], &own[i], &g_sdl_actions[i]);
  }
  g_held = started;
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return started;
}

void InstallQuitSignalHandlers() {
  if (!g_held) return;
  g_held = false;
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    sigaction(kQuitSignals[i], &g_sdl_actions[i], nullptr);
  }
}
