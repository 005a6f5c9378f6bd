// The processes the program starts: the signal state they begin with, and how they end.
#pragma once

// Records the signal mask and actions the program was started with; call it before anything
// changes them or forks (later calls do nothing). From then on every process the program forks
// (SDL's error box, a helper program it starts, a session bus that D-Bus starts) gets them back
// at once: an ignored signal stays ignored there, and none is blocked that was not at start.
// SIGCHLD alone is at its default action, in the program and in its children, whatever it was
// at start: they wait for the processes they start (the program for an error box's, dbus-launch
// for the session bus's), and under an ignored SIGCHLD that wait fails.
void KeepStartSignalsForChildren();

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
