// The key-code table: every key of a standard PC keyboard, by position, to its Windows
// virtual-key code.
#include <gtest/gtest.h>

#include <set>

#include "keycodes.h"

namespace {

struct KeyCase {
  int usage;
  const char* name;
  uint16_t vk_numlock_off, vk_numlock_on;
};

// Positions are USB HID usage IDs (SDL scancodes).
const KeyCase kKeys[] = {
    {4, "A", 0x41, 0x41},
    {29, "Z", 0x5A, 0x5A},
    {30, "1", 0x31, 0x31},
    {38, "9", 0x39, 0x39},
    {39, "0", 0x30, 0x30},
    {40, "Enter", 0x0D, 0x0D},
    {41, "Escape", 0x1B, 0x1B},
    {42, "Backspace", 0x08, 0x08},
    {43, "Tab", 0x09, 0x09},
    {44, "Space", 0x20, 0x20},
    {45, "Minus", 0xBD, 0xBD},
    {46, "Equals", 0xBB, 0xBB},
    {47, "LeftBracket", 0xDB, 0xDB},
    {48, "RightBracket", 0xDD, 0xDD},
    {49, "Backslash", 0xDC, 0xDC},
    {51, "Semicolon", 0xBA, 0xBA},
    {52, "Apostrophe", 0xDE, 0xDE},
    {53, "Grave", 0xC0, 0xC0},
    {54, "Comma", 0xBC, 0xBC},
    {55, "Period", 0xBE, 0xBE},
    {56, "Slash", 0xBF, 0xBF},
    {57, "CapsLock", 0x14, 0x14},
    {58, "F1", 0x70, 0x70},
    {69, "F12", 0x7B, 0x7B},
    {70, "PrintScreen", 0x2C, 0x2C},
    {71, "ScrollLock", 0x91, 0x91},
    {72, "Pause", 0x13, 0x13},
    {73, "Insert", 0x2D, 0x2D},
    {74, "Home", 0x24, 0x24},
    {75, "PageUp", 0x21, 0x21},
    {76, "Delete", 0x2E, 0x2E},
    {77, "End", 0x23, 0x23},
    {78, "PageDown", 0x22, 0x22},
    {79, "Right", 0x27, 0x27},
    {80, "Left", 0x25, 0x25},
    {81, "Down", 0x28, 0x28},
    {82, "Up", 0x26, 0x26},
    {83, "NumLock", 0x90, 0x90},
    {84, "KP /", 0x6F, 0x6F},
    {85, "KP *", 0x6A, 0x6A},
    {86, "KP -", 0x6D, 0x6D},
    {87, "KP +", 0x6B, 0x6B},
    {88, "KP Enter", 0x0D, 0x0D},
    {89, "KP 1", 0x23, 0x61},
    {90, "KP 2", 0x28, 0x62},
    {91, "KP 3", 0x22, 0x63},
    {92, "KP 4", 0x25, 0x64},
    {93, "KP 5", 0x0C, 0x65},
    {94, "KP 6", 0x27, 0x66},
    {95, "KP 7", 0x24, 0x67},
    {96, "KP 8", 0x26, 0x68},
    {97, "KP 9", 0x21, 0x69},
    {98, "KP 0", 0x2D, 0x60},
    {99, "KP .", 0x2E, 0x6E},
    {100, "102nd key", 0xE2, 0xE2},
    {101, "Menu", 0x5D, 0x5D},
    {224, "LCtrl", 0x11, 0x11},
    {228, "RCtrl", 0x11, 0x11},
    {225, "LShift", 0x10, 0x10},
    {229, "RShift", 0x10, 0x10},
    {226, "LAlt", 0x12, 0x12},
    {230, "RAlt", 0x12, 0x12},
    {227, "LWindows", 0x5B, 0x5B},
    {231, "RWindows", 0x5C, 0x5C},
};

TEST(KeyCodeTest, StandardKeysMapToTheirWindowsCodes) {
  for (const KeyCase& k : kKeys) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(VirtualKeyFromScancode(k.usage, false), k.vk_numlock_off);
    EXPECT_EQ(VirtualKeyFromScancode(k.usage, true), k.vk_numlock_on);
  }
}

TEST(KeyCodeTest, LettersDigitsAndFunctionKeysRunInOrder) {
  for (int i = 0; i < 26; ++i) EXPECT_EQ(VirtualKeyFromScancode(4 + i, false), 'A' + i);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(VirtualKeyFromScancode(30 + i, true), '1' + i);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(VirtualKeyFromScancode(58 + i, false), 0x70 + i);
}

TEST(KeyCodeTest, KeysWithoutAWindowsCodeGiveZero) {
  // Nothing, keypad =, volume keys, a usage past the table, and nonsense.
  for (int usage : {0, 1, 103, 127, 128, 232, 255, 256, -1, 1000}) {
    EXPECT_EQ(VirtualKeyFromScancode(usage, false), 0) << usage;
    EXPECT_EQ(VirtualKeyFromScancode(usage, true), 0) << usage;
  }
}

TEST(KeyCodeTest, NumLockChangesOnlyTheKeypadNumberBlock) {
  std::set<int> changed;
  for (int usage = 0; usage < 256; ++usage)
    if (VirtualKeyFromScancode(usage, false) != VirtualKeyFromScancode(usage, true))
      changed.insert(usage);
  std::set<int> keypad;
  for (int usage = 89; usage <= 99; ++usage) keypad.insert(usage);
  EXPECT_EQ(changed, keypad);
}

}  // namespace
