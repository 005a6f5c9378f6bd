// What the program's signals and processes do while a modal error box is up.
#pragma once

#include <signal.h>

#include <iterator>

// Lives while an error box is shown. The box may be drawn by a child process (SDL forks one to
// draw it on X11, or starts a helper program): every process forked meanwhile dies with the
// program, so a program killed outright never leaves its box on screen.
//
// Before the main window exists nothing reads the window system's quit events, into which SDL
// turns SIGINT and SIGTERM. With `stop_signals_end_program`, SIGINT, SIGTERM and SIGHUP get
// their default action back while the box is up (the box's process inherits it), so each ends
// the program and the box at once; a signal the program was started ignoring stays ignored.
// The handlers of before come back when the box closes.
class ErrorBoxGuard {
 public:
  explicit ErrorBoxGuard(bool stop_signals_end_program);
  ~ErrorBoxGuard();
  ErrorBoxGuard(const ErrorBoxGuard&) = delete;
  ErrorBoxGuard& operator=(const ErrorBoxGuard&) = delete;

 private:
  static constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
  bool restore_ = false;
  struct sigaction previous_[std::size(kStopSignals)]{};
};
