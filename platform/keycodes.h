// The Windows virtual-key code of each key of a standard PC keyboard, found by the key's
// position. Positions are USB HID keyboard usage IDs, which are also SDL's scancode numbers.
#pragma once

#include <cstdint>

// The Windows virtual-key code (1..255) of the key at `usage`, as Windows gives it with a US
// layout; keypad keys depend on NumLock as on Windows. 0: the key has no Windows code.
uint16_t VirtualKeyFromScancode(int usage, bool num_lock);
