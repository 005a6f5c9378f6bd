// Storage of the keyboard matrix and the key layout selector (see keyboard_matrix.h).
#include "keyboard_matrix.h"

uint8_t kbd_base[8];
uint8_t kbd_ext[4];
int32_t Mem48669;

extern "C" void SetMem48669(int32_t value) { Mem48669 = value; }

// Same behaviour as the interpreter's copies in ports.h: a row outside the matrix reads as 0.
namespace keyboard_unit {
int32_t fkbd_base(int32_t row) { return static_cast<uint32_t>(row) < 8 ? kbd_base[row] : 0; }
int32_t fkbd_ext(int32_t row) { return static_cast<uint32_t>(row) < 4 ? kbd_ext[row] : 0; }
}  // namespace keyboard_unit
