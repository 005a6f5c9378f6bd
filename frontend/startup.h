// Program start-up: the colour table, the key layout tables, the machine, then the application
// with its title and the main window, and the message loop until that window closes.
#pragma once

#include <cstdint>

class Backend;

inline constexpr const char* kApplicationTitle = "ПК RAVAD";
inline constexpr uint32_t kRussianLocale = 1049;

// The start-up routines of the units, in the order they run. Tests replace them to watch the order.
struct StartupSteps {
  void (*build_color_table)();
  void (*init_key_tables)();  // the only step that can fail, by throwing
  void (*init_machine)();
  void (*set_thread_locale)(uint32_t lcid);
};

// The program's own routines.
StartupSteps DefaultStartupSteps();

// Runs the program on `backend` and returns its exit status: 0 once the main window has closed,
// 1 when the key layout file is rejected (reported in an error box, which the platform also writes
// to standard error, before the machine is loaded or any window exists).
int RunProgram(Backend& backend, const StartupSteps& steps = DefaultStartupSteps());
