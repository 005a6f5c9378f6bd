// The Windows virtual-key code of a key as the window system reports it: the key's position on
// the keyboard and the symbol that the active keyboard layout puts on it. No SDL here: positions
// and symbols are plain numbers, so the translation can be tested on its own.
//
// Positions are SDL scancodes: the USB HID keyboard usage IDs (4..231) and, from 257 on, SDL's
// own numbers for the media, browser and launch keys. Symbols are SDL keycodes: the Unicode
// code point of the character that the layout's key gives unshifted (lower case for letters;
// SDL gives the digit row its digits whatever the layout), or a code with bit 30 set for a key
// that gives no character.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kScancodeCount = 512;  // SDL's scancodes are below this

// The Windows virtual-key code (1..255) of the key at `scancode`, as Windows gives it with a US
// layout; keypad keys depend on NumLock as on Windows. 0: the key has no Windows code.
uint16_t VirtualKeyFromScancode(int scancode, bool num_lock);

// The code of the key at `scancode` whose symbol in the active layout is `sym`, as Windows
// gives it with that layout: a key of the character block whose symbol is a Latin letter or a
// digit gets that letter's or digit's code (the key labelled A on a French keyboard gives 0x41);
// every other key, and a character key whose symbol is not a Latin letter or digit (a Cyrillic
// letter, punctuation, a dead key), gets its position's code. 0: the key has no Windows code.
uint16_t VirtualKeyFromKey(int scancode, int32_t sym, bool num_lock);

// A held key keeps the code of its press: its auto-repeats and its release give that code even
// when the layout changes while it is held (a release under the new layout's code would leave
// the press's code held in the program for good).
class HeldKeyCodes {
 public:
  // The code of a key-down of the key at `scancode` whose translation gave `vk`.
  uint16_t Down(int scancode, uint16_t vk);
  // The code of its key-up: its press's code (`vk` when no press was seen); forgets the press.
  uint16_t Up(int scancode, uint16_t vk);

 private:
  std::array<uint16_t, kScancodeCount> held_{};  // per scancode, 0: not held
};
