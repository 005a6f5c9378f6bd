// Loads the built-in key layout tables for a test: InitKeyTables run in an empty scratch folder,
// so that no key layout file in the test's working directory can replace them.
#pragma once

#include "key_layout.h"
#include "scratch_dir.h"

inline void InitBuiltInKeyTables() {
  const ScratchDir dir("lumbrek-keys-");
  const WorkingDirectory inside(dir.path());
  InitKeyTables();
}
