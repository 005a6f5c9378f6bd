// Program start-up (see startup.h).
#include "startup.h"

#include <exception>

#include "color_table.h"
#include "forms.h"
#include "icon.h"
#include "key_layout.h"
#include "machine_image.h"
#include "main_form.h"

StartupSteps DefaultStartupSteps() {
  // The field order of StartupSteps; RunProgram calls them in this order.
  return {&BuildColorTable, &InitKeyTables, &InitMachine, &SetThreadLocale};
}

int RunProgram(Backend& backend, const StartupSteps& steps) {
  // Constructed before any step runs, so ShowErrorBox has the application in place if the key
  // tables fail.
  TApplication application(backend);  // the class library's own object comes first
  steps.build_color_table();
  // Only this step is guarded; returning 1 here comes before the machine is loaded or any window
  // is created.
  try {
    steps.init_key_tables();
  } catch (const std::exception& e) {
    ShowErrorBox(kApplicationTitle, e.what());
    return 1;
  }
  steps.init_machine();
  steps.set_thread_locale(kRussianLocale);
  application.Initialize();
  application.SetTitle(kApplicationTitle);
  application.SetIcon(LumbrekIcon());
  application.CreateForm(MainFormEmu);
  application.Run();
  return 0;
}
