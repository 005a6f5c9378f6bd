// Storage of the keyboard matrix and the key layout selector (see keyboard_matrix.h).
#include "keyboard_matrix.h"

uint8_t kbd_base[8];
uint8_t kbd_ext[4];
int32_t Mem48669;

extern "C" void SetMem48669(int32_t value) { Mem48669 = value; }

namespace keyboard_unit {
int32_t fkbd_base(int32_t row) { return kbd_base[row]; }
int32_t fkbd_ext(int32_t row) { return kbd_ext[row]; }
}  // namespace keyboard_unit
