// SIGINT and SIGTERM under SDL: until the main window's message loop runs they end the program at
// once; from then on each asks that window to close.
#pragma once

// Starts SDL's event subsystem with its SIGINT and SIGTERM handlers held back. SDL installs them
// there, where a signal has its default action, to turn the signal into a quit event; but only
// the main window's message loop reads that event, and before the loop runs a signal would be
// swallowed (while the program connects to a display that never answers, or shows a start-up
// error box). Until InstallQuitSignalHandlers, SIGINT and SIGTERM keep the action the program
// started with. Returns false, with SDL's error set, where the subsystem cannot start.
bool StartSdlEventsWithoutQuitSignals();

// Puts SDL's handlers in place, as the message loop starts: SIGINT and SIGTERM now become a
// request to close the main window. A signal the program was started ignoring stays ignored
// (SDL leaves it alone).
void InstallQuitSignalHandlers();
