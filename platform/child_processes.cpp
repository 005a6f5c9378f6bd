// The processes the program starts (see child_processes.h).
#include "child_processes.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

// What the program was started with, read in the child of a fork.
sigset_t g_start_mask;
struct sigaction g_start_actions[NSIG];
bool g_start_action_known[NSIG];

// The program's process id while a box is up, 0 otherwise; read in the child of a fork.
std::atomic<pid_t> g_box_owner{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read right after fork");

// Runs in every child the program forks, before fork returns there; async-signal-safe calls only.
extern "C" void InForkedChild() {
  for (int s = 1; s < NSIG; ++s) {
    if (g_start_action_known[s]) sigaction(s, &g_start_actions[s], nullptr);
  }
  pthread_sigmask(SIG_SETMASK, &g_start_mask, nullptr);
  // A child forked for a box gets SIGKILL when the program ends; one whose program ended before
  // that was set ends at once.
  const pid_t owner = g_box_owner.load();
  if (owner == 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != owner) _exit(1);
}

}  // namespace

void KeepStartSignalsForChildren() {
  static std::once_flag kept;
  std::call_once(kept, [] {
    pthread_sigmask(SIG_SETMASK, nullptr, &g_start_mask);
    for (int s = 1; s < NSIG; ++s) {
      // SIGKILL, SIGSTOP and the C library's own signals take no action of ours.
      g_start_action_known[s] =
          s != SIGKILL && s != SIGSTOP && sigaction(s, nullptr, &g_start_actions[s]) == 0;
    }
    // SIGCHLD takes its default action, here and in every child: a process that waits for its
    // own children (SDL for a box's, dbus-launch for the bus it starts) cannot under an ignored
    // SIGCHLD, as the kernel reaps them for it.
    if (g_start_actions[SIGCHLD].sa_handler == SIG_IGN) {
      struct sigaction default_action = {};
      default_action.sa_handler = SIG_DFL;
      sigaction(SIGCHLD, &default_action, nullptr);
      g_start_actions[SIGCHLD] = default_action;
    }
    pthread_atfork(nullptr, nullptr, &InForkedChild);
  });
}

ErrorBoxGuard::ErrorBoxGuard() {
  KeepStartSignalsForChildren();
  g_box_owner = getpid();
}

ErrorBoxGuard::~ErrorBoxGuard() { g_box_owner = 0; }
