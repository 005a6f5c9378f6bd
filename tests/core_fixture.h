// Test fixture for the machine core: every test starts from the state of a freshly started process
// (all machine state, screen-update state, keyboard matrix, selector and flag table zero).
#pragma once

#include <gtest/gtest.h>

#include "flag_table.h"
#include "keyboard_matrix.h"
#include "machine_image.h"
#include "machine_reset.h"
#include "machine_state.h"
#include "memory_map.h"
#include "ports.h"

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ZeroMachineState(); }

  static void SwitchVideoWindowIn() { ports[0xC2] = 0xFD; }
  static void SwitchVideoWindowOut() { ports[0xC2] = 0xFF; }
};
