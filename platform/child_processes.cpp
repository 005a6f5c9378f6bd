// What the program's processes do while a modal error box is up (see error_box_guard.h).
#include "error_box_guard.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

// The program's process id while a box is up, 0 otherwise; read in the child of a fork.
std::atomic<pid_t> g_box_owner{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read right after fork");

// Runs in every child the program forks. A child forked for a box gets SIGKILL when the program
// ends; one whose program ended before that was set ends at once.
extern "C" void DieWithBoxOwner() {
  const pid_t owner = g_box_owner.load();
  if (owner == 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != owner) _exit(1);
}

}  // namespace

ErrorBoxGuard::ErrorBoxGuard() {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, &DieWithBoxOwner); });
  g_box_owner = getpid();
}

ErrorBoxGuard::~ErrorBoxGuard() { g_box_owner = 0; }
