// Test fixture for the machine core: every test starts from the state of a freshly started process
// (all machine state, screen-update state, keyboard matrix, selector and flag table zero).
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "flag_table.h"
#include "keyboard_matrix.h"
#include "machine_image.h"
#include "machine_state.h"
#include "memory_map.h"
#include "ports.h"

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(memory, 0, sizeof memory);
    std::memset(video, 0, sizeof video);
    std::memset(ports, 0, sizeof ports);
    std::memset(Regs, 0, sizeof Regs);
    std::memset(VideoShadow, 0, sizeof VideoShadow);
    std::memset(kbd_base, 0, sizeof kbd_base);
    std::memset(kbd_ext, 0, sizeof kbd_ext);
    std::memset(FlagTable, 0, sizeof FlagTable);
    r_A = r_B = r_C = r_D = r_E = r_H = r_L = r_F = r_PC = r_SP = 0;
    FlagS = FlagZ = FlagBit5 = FlagAC = FlagBit3 = FlagP = FlagBit1 = FlagCY = 0;
    CycleBudget = 0;
    RedrawAllPending = VideoDirty = 0;
    DirtyLow = DirtyHigh = 0;
    Mem48669 = 0;
  }

  // The screen-update state as a screen refresh leaves it.
  static void ResetScreenUpdate() {
    RedrawAllPending = 0;
    VideoDirty = 0;
    DirtyLow = 0x3FFF;
    DirtyHigh = 0;
  }

  static void SwitchVideoWindowIn() { ports[0xC2] = 0xFD; }
  static void SwitchVideoWindowOut() { ports[0xC2] = 0xFF; }
};
