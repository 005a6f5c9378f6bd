// SIGINT and SIGTERM under SDL: until the main window has shown they end the program at once;
// from then on the first asks that window to close, and a second ends the program at once.
#pragma once

// Starts SDL's event subsystem with the program's signal state untouched by it, for the program
// and for every process SDL starts. SDL first connects to the session bus, which may wait on the
// bus or start one (dbus-launch): nothing is blocked or changed meanwhile, so SIGINT, SIGTERM and
// SIGHUP end the program there as anywhere before the window shows, and the programs started get
// the signal state the program started with (see KeepStartSignalsForChildren). SDL then installs
// its SIGINT and SIGTERM handlers, which turn a signal into a quit event that only the main
// window's message loop reads: they are held back until InstallQuitSignalHandlers. Returns false,
// with SDL's error set, where the subsystem cannot start.
bool StartSdlEventsWithoutQuitSignals();

// Puts SDL's handlers in place once the main window has shown: the first SIGINT or SIGTERM asks
// the window to close; any SIGINT or SIGTERM after it ends the program at once, killed by that
// signal, as closing may wait on a display that has stopped answering. A signal the program was
// started ignoring stays ignored (SDL leaves it alone).
void InstallQuitSignalHandlers();
