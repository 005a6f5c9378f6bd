// Key position (USB HID usage ID / SDL scancode) to Windows virtual-key code.
#include "keycodes.h"

#include <array>

namespace {

struct KeyEntry {
  uint8_t usage;
  uint8_t vk;          // with NumLock off, or for any key off the keypad's number block
  uint8_t vk_numlock;  // with NumLock on
};

// Scancodes are USB HID usage IDs (SDL_SCANCODE_* has the same numbers).
constexpr KeyEntry kKeys[] = {
    // Letters A..Z (usage 4..29) and digits 1..9, 0 (30..39) are filled in below.
    {40, 0x0D, 0x0D},  // Enter
    {41, 0x1B, 0x1B},  // Escape
    {42, 0x08, 0x08},  // Backspace
    {43, 0x09, 0x09},  // Tab
    {44, 0x20, 0x20},  // Space
    {45, 0xBD, 0xBD},  // - _
    {46, 0xBB, 0xBB},  // = +
    {47, 0xDB, 0xDB},  // [ {
    {48, 0xDD, 0xDD},  // ] }
    {49, 0xDC, 0xDC},  // \ |
    {50, 0xDC, 0xDC},  // the ISO # key, at the \ key's place
    {51, 0xBA, 0xBA},  // ; :
    {52, 0xDE, 0xDE},  // ' "
    {53, 0xC0, 0xC0},  // ` ~
    {54, 0xBC, 0xBC},  // , <
    {55, 0xBE, 0xBE},  // . >
    {56, 0xBF, 0xBF},  // / ?
    {57, 0x14, 0x14},  // CapsLock
    // F1..F12 (58..69) are filled in below.
    {70, 0x2C, 0x2C},   // PrintScreen
    {71, 0x91, 0x91},   // ScrollLock
    {72, 0x13, 0x13},   // Pause
    {73, 0x2D, 0x2D},   // Insert
    {74, 0x24, 0x24},   // Home
    {75, 0x21, 0x21},   // PageUp
    {76, 0x2E, 0x2E},   // Delete
    {77, 0x23, 0x23},   // End
    {78, 0x22, 0x22},   // PageDown
    {79, 0x27, 0x27},   // Right
    {80, 0x25, 0x25},   // Left
    {81, 0x28, 0x28},   // Down
    {82, 0x26, 0x26},   // Up
    {83, 0x90, 0x90},   // NumLock
    {84, 0x6F, 0x6F},   // keypad /
    {85, 0x6A, 0x6A},   // keypad *
    {86, 0x6D, 0x6D},   // keypad -
    {87, 0x6B, 0x6B},   // keypad +
    {88, 0x0D, 0x0D},   // keypad Enter
    {89, 0x23, 0x61},   // keypad 1 / End
    {90, 0x28, 0x62},   // keypad 2 / Down
    {91, 0x22, 0x63},   // keypad 3 / PageDown
    {92, 0x25, 0x64},   // keypad 4 / Left
    {93, 0x0C, 0x65},   // keypad 5 / Clear
    {94, 0x27, 0x66},   // keypad 6 / Right
    {95, 0x24, 0x67},   // keypad 7 / Home
    {96, 0x26, 0x68},   // keypad 8 / Up
    {97, 0x21, 0x69},   // keypad 9 / PageUp
    {98, 0x2D, 0x60},   // keypad 0 / Insert
    {99, 0x2E, 0x6E},   // keypad . / Delete
    {100, 0xE2, 0xE2},  // the 102nd key, between left Shift and Z
    {101, 0x5D, 0x5D},  // Menu (Application)
    // F13..F24 (104..115) are filled in below.
    {118, 0x5D, 0x5D},  // Menu, as some keyboards report it
    {224, 0x11, 0x11},  // left Ctrl
    {225, 0x10, 0x10},  // left Shift
    {226, 0x12, 0x12},  // left Alt
    {227, 0x5B, 0x5B},  // left Windows
    {228, 0x11, 0x11},  // right Ctrl
    {229, 0x10, 0x10},  // right Shift
    {230, 0x12, 0x12},  // right Alt (AltGr)
    {231, 0x5C, 0x5C},  // right Windows
};

struct Table {
  std::array<uint8_t, 256> off{}, on{};
};

constexpr Table BuildTable() {
  Table t;
  auto set = [&t](int usage, int vk, int vk_numlock) {
    t.off[usage] = static_cast<uint8_t>(vk);
    t.on[usage] = static_cast<uint8_t>(vk_numlock);
  };
  for (int i = 0; i < 26; ++i) set(4 + i, 'A' + i, 'A' + i);
  for (int i = 0; i < 9; ++i) set(30 + i, '1' + i, '1' + i);
  set(39, '0', '0');
  for (int i = 0; i < 12; ++i) set(58 + i, 0x70 + i, 0x70 + i);   // F1..F12
  for (int i = 0; i < 12; ++i) set(104 + i, 0x7C + i, 0x7C + i);  // F13..F24
  for (const KeyEntry& k : kKeys) set(k.usage, k.vk, k.vk_numlock);
  return t;
}

constexpr Table kTable = BuildTable();

}  // namespace

uint16_t VirtualKeyFromScancode(int usage, bool num_lock) {
  if (usage < 0 || usage > 255) return 0;
  return num_lock ? kTable.on[usage] : kTable.off[usage];
}
