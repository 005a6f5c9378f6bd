// Loads the built-in key layout tables for a test: InitKeyTables run in an empty scratch folder,
// so that no key layout file in the test's working directory can replace them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "key_layout.h"

inline void InitBuiltInKeyTables() {
  char dir[] = "/tmp/lumbrek-keys-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::filesystem::path old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  InitKeyTables();
  std::filesystem::current_path(old_cwd);
  std::filesystem::remove_all(dir);
}
