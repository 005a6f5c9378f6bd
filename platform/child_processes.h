// What the program's processes do while a modal error box is up.
#pragma once

// Lives while an error box is shown. The box may be drawn by a child process (SDL forks one to
// draw it on X11, or starts a helper program): every process forked meanwhile dies with the
// program, so a program killed outright never leaves its box on screen.
class ErrorBoxGuard {
 public:
  ErrorBoxGuard();
  ~ErrorBoxGuard();
  ErrorBoxGuard(const ErrorBoxGuard&) = delete;
  ErrorBoxGuard& operator=(const ErrorBoxGuard&) = delete;
};
