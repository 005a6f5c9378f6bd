// The memory map: every access of the processor to the address space. Decides at each access,
// from the address and bit 1 of latch 0xC2, whether the byte is in `memory`, in the video RAM seen
// through the window at 0x4000-0x7FFF, or nowhere (ROM writes; 0x0000-0x3FFF while the window is
// in). Writes into the video window mark the screen-update state against VideoShadow; stores at
// 0xBE1D go to the key layout selector. Defined inline so that the interpreter runs them in place.
#pragma once

#include <cstdint>

#include "keyboard_matrix.h"
#include "machine_state.h"

// Screen-update state: what the next screen refresh must redraw. Zero at process start.
extern int32_t RedrawAllPending;  // 1: redraw the whole screen
extern int32_t VideoDirty;        // 1: a video byte differs from VideoShadow since the last reset
extern uint32_t DirtyLow;         // lowest changed video offset (reset value 0x3FFF)
extern uint32_t DirtyHigh;        // highest changed video offset (reset value 0)

// Back to the reset values, in this order; the screen refresh does this after every redraw.
inline void ResetScreenUpdateState() {
  RedrawAllPending = 0;
  VideoDirty = 0;
  DirtyLow = 0x3FFF;
  DirtyHigh = 0;
}

inline constexpr uint16_t kVideoWindowOutBit = 0x02;  // in latch 0xC2
inline constexpr int32_t kKeyLayoutSelectorAddress = 0xBE1D;

extern "C" {

// The byte seen at address a (taken modulo 65536), 0..255.
inline int32_t do_read(int32_t a) {
  a &= 0xFFFF;
  if (ports[0xC2] & kVideoWindowOutBit) return memory[a];
  if (a >= 0x8000) return memory[a];
  if (a < 0x4000) return 0;
  return video[a - 0x4000];
}

// Stores v (0..255) at address a (0..0x10000; above 0xFFFF counts as 0xFFFF, in the ROM). The
// address is compared unsigned, so a stray negative one is dropped like the ROM, never wrapped.
inline void do_write(int32_t a, int32_t v) {
  if (static_cast<uint32_t>(a) > 0xFFFF) a = 0xFFFF;
  if (a >= 0xC000) return;  // ROM
  if (!(ports[0xC2] & kVideoWindowOutBit)) {
    if (a < 0x4000) return;  // hidden below the video window
    if (a < 0x8000) {
      const uint32_t o = static_cast<uint32_t>(a - 0x4000);
      video[o] = static_cast<uint8_t>(v);
      if (v == VideoShadow[o]) return;
      VideoDirty = 1;
      if (o < DirtyLow) DirtyLow = o;
      if (o > DirtyHigh) DirtyHigh = o;
      return;
    }
  }
  memory[a] = static_cast<uint8_t>(v);
  if (a == kKeyLayoutSelectorAddress) SetMem48669(v);
}

inline int32_t do_read_pair(int32_t low, int32_t high) { return do_read(low + 256 * high); }

inline void do_write_pair(int32_t low, int32_t high, int32_t v) { do_write(low + 256 * high, v); }

}  // extern "C"
