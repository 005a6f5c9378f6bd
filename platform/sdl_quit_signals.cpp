// SIGINT and SIGTERM under SDL (see sdl_quit_signals.h).
#include "sdl_quit_signals.h"

#include <SDL.h>
#include <signal.h>

#include <cstddef>
#include <iterator>

#include "child_processes.h"

namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM};

// SDL's handlers for kQuitSignals (null where SDL left a signal alone), held back until the
// window has shown.
void (*g_sdl_handlers[std::size(kQuitSignals)])(int) = {};

sigset_t QuitSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kQuitSignals) sigaddset(&set, s);
  return set;
}

// In force once the window has shown: SDL's handler makes the signal a quit event, and from then
// on every quit signal SDL handled takes its default action again.
extern "C" void OnQuitSignal(int signal_number) {
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    if (kQuitSignals[i] == signal_number && g_sdl_handlers[i]) g_sdl_handlers[i](signal_number);
  }
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    if (g_sdl_handlers[i]) sigaction(kQuitSignals[i], &default_action, nullptr);
  }
}

}  // namespace

bool StartSdlEventsWithoutQuitSignals() {
  if (SDL_WasInit(SDL_INIT_EVENTS)) return true;
  KeepStartSignalsForChildren();
  // Every SDL_InitSubSystem connects to the session bus first, once; with no subsystem named
  // that is all it does.
  if (SDL_InitSubSystem(0) != 0) return false;
  // Blocked only while SDL installs its handlers (it starts no program and waits on nothing
  // there): a signal that comes meanwhile waits, and then acts as it always would.
  const sigset_t quit = QuitSignalSet();
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &quit, &old_mask);
  struct sigaction own[std::size(kQuitSignals)];
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    sigaction(kQuitSignals[i], nullptr, &own[i]);
  }
  const bool started = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  // The program's own actions go back; a handler SDL put in their place is kept for later.
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    struct sigaction sdl;
    sigaction(kQuitSignals[i], &own[i], &sdl);
    // SDL installs a handler only over the default action.
    g_sdl_handlers[i] = started && sdl.sa_handler != own[i].sa_handler ? sdl.sa_handler : nullptr;
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return started;
}

void InstallQuitSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = &OnQuitSignal;
  action.sa_mask = QuitSignalSet();  // one handler at a time; no SA_RESTART, as SDL's own
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
    if (g_sdl_handlers[i]) sigaction(kQuitSignals[i], &action, nullptr);
  }
}
