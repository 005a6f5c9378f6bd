// The port latches: IN and OUT reach one of eight latches, 0xC0 + (port AND 0x13). Latch 0xC1 is
// the palette (an output requests a full redraw), bit 1 of latch 0xC2 switches the video window,
// and 0xD0-0xD2 are the keyboard: latch 0xD0 selects main rows for port 0xD1, bits 0-3 of latch
// 0xD2 select extra rows for port 0xD2. Rows are selected by 0 bits; a held key reads as 0.
#pragma once

#include <cstdint>

#include "keyboard_matrix.h"
#include "machine_state.h"
#include "memory_map.h"

inline constexpr int32_t latch_of_port(int32_t p) { return 0xC0 + (p & 0x13); }

extern "C" {

// The interpreter's copies of the row readers; do_in scans the matrix through them. A row outside
// the matrix reads as no key held.
inline int32_t fkbd_base(int32_t row) { return static_cast<uint32_t>(row) < 8 ? kbd_base[row] : 0; }
inline int32_t fkbd_ext(int32_t row) { return static_cast<uint32_t>(row) < 4 ? kbd_ext[row] : 0; }

inline void do_out(int32_t p, int32_t v) {
  const int32_t idx = latch_of_port(p);
  if (idx == 0xC1) RedrawAllPending = 1;
  ports[idx] = static_cast<uint8_t>(v);
}

inline int32_t do_in(int32_t p) {
  const int32_t idx = latch_of_port(p);
  if (idx == 0xC2) return ports[0xC2];
  if (idx == 0xD1) {
    const int32_t sel = ports[0xD0];
    int32_t acc = 0;
    for (int32_t i = 0; i < 8; ++i) {
      if (!(sel & (1 << i))) acc |= fkbd_base(i);
    }
    return ~acc & 0xFF;
  }
  if (idx == 0xD2) {
    const int32_t sel = ports[0xD2];
    int32_t acc = 0;
    for (int32_t i = 0; i < 4; ++i) {
      if (!(sel & (1 << i))) acc |= fkbd_ext(i);
    }
    return (sel & 0x0F) | ((~acc & 0x0F) << 4);
  }
  return 0xFF;
}

}  // extern "C"
