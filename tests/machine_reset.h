// Puts the whole machine core back as a freshly started process has it: machine state, drawn copy
// of the video RAM, screen-update state, keyboard matrix, key layout selector, flag masks and
// table, cycle budget, all zero. Test fixtures start from here and set what their case needs.
#pragma once

#include <cstring>

#include "flag_table.h"
#include "keyboard_matrix.h"
#include "machine_state.h"
#include "memory_map.h"

inline void ZeroMachineState() {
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
