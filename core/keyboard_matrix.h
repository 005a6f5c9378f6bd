// The keyboard matrix (a bit per key, 1 while held) and the key layout selector, the last byte the
// emulated program stored at 0xBE1D. The host sets and clears matrix bits; the keyboard ports read
// the rows through fkbd_base/fkbd_ext.
#pragma once

#include <cstdint>

extern uint8_t kbd_base[8];  // main keyboard rows 0..7
extern uint8_t kbd_ext[4];   // extra keyboard rows 0..3; only bits 0-3 reach the port
extern int32_t Mem48669;     // key layout selector; bit 7 chooses the second layout table

extern "C" void SetMem48669(int32_t value);

// The keyboard unit's own copies of the row readers. The program exports them, beside the
// interpreter's copies (ports.h), under the same names.
namespace keyboard_unit {
int32_t fkbd_base(int32_t row);
int32_t fkbd_ext(int32_t row);
}  // namespace keyboard_unit
