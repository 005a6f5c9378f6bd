// Key position and layout symbol (SDL scancode and keycode) to Windows virtual-key code.
#include "keycodes.h"

#include <array>

namespace {

struct KeyEntry {
  uint16_t scancode;
  uint8_t vk;          // with NumLock off, or for any key off the keypad's number block
  uint8_t vk_numlock;  // with NumLock on
};

// Each key that SDL reports and Windows has a code for, with the code that Windows gives the key
// at that position: the standard PC scancode-to-code assignment of the US layout, and for the keys
// that only Japanese, Korean or Brazilian keyboards carry, the code Windows gives them there.
// Keys that SDL knows but Windows gives no code, so they never reach the program: Power (the
// system's), Again, Undo, Cut, Copy, Paste and Find (application commands, not key codes), the
// calculator keys of the keypad (00, 000, the brackets, the memory keys...), International 6..9,
// Lang 6..9, Alt Erase, Prior, Out, Oper, Clear/Again, the thousands and decimal separators,
// the currency keys, Mode switch, the brightness, backlight, eject, rewind and fast-forward keys,
// and the phone keys.
constexpr KeyEntry kKeys[] = {
    // Letters A..Z (4..29) and digits 1..9, 0 (30..39) are filled in below.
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
    {100, 0xE2, 0xE2},  // the 102nd key, between left Shift and Z (OEM_102)
    {101, 0x5D, 0x5D},  // Menu (Application)
    {103, 0x92, 0x92},  // keypad = (OEM_NEC_EQUAL, Windows' name for the keypad's = key)
    // F13..F24 (104..115) are filled in below.
    {116, 0x2B, 0x2B},  // Execute
    {117, 0x2F, 0x2F},  // Help
    {118, 0x5D, 0x5D},  // Menu, as some keyboards report it
    {119, 0x29, 0x29},  // Select
    {120, 0xA9, 0xA9},  // Stop: SDL's name for the browser's stop key (BROWSER_STOP)
    {127, 0xAD, 0xAD},  // Mute (VOLUME_MUTE)
    {128, 0xAF, 0xAF},  // Volume up
    {129, 0xAE, 0xAE},  // Volume down
    // The keypad's second separator key (the thousands or decimal key that the Brazilian ABNT2
    // and some Japanese keypads add): SEPARATOR, Windows' code named for that key. (The Brazilian
    // layout gives its key ABNT_C2, 0xC2; SEPARATOR serves every keyboard that has one.)
    {133, 0x6C, 0x6C},
    {134, 0x92, 0x92},  // keypad = of AS/400 keyboards, as the keypad = above
    // The keys of Japanese, Brazilian and Korean keyboards.
    // International 1: the Ro key of Japanese keyboards and the / ? key of Brazilian ones, both
    // at scancode 0x73: ABNT_C1, its code in the US and Brazilian layouts. (The Japanese layout
    // calls it OEM_102, the 102nd key's code; ABNT_C1 keeps the two keys apart.)
    {135, 0xC1, 0xC1},
    {136, 0x15, 0x15},  // International 2, Katakana/Hiragana: KANA, the input method's kana key
    {137, 0xDC, 0xDC},  // International 3, Yen: OEM_5, its code in the Japanese layout
    {138, 0x1C, 0x1C},  // International 4, Henkan: CONVERT
    {139, 0x1D, 0x1D},  // International 5, Muhenkan: NONCONVERT
    {144, 0x15, 0x15},  // Lang 1, Hangul/English: HANGUL (the same code as KANA)
    {145, 0x19, 0x19},  // Lang 2, Hanja: HANJA (the same code as KANJI)
    {146, 0xF1, 0xF1},  // Lang 3, Katakana: DBE_KATAKANA (OEM_FINISH)
    {147, 0xF2, 0xF2},  // Lang 4, Hiragana: DBE_HIRAGANA (OEM_COPY)
    {148, 0xF3, 0xF3},  // Lang 5, Zenkaku/Hankaku: DBE_SBCSCHAR (OEM_AUTO)
    // Keys of terminal keyboards.
    {154, 0x2C, 0x2C},  // SysReq: Windows gives it as PrintScreen (Alt+PrintScreen)
    {155, 0x03, 0x03},  // Cancel (CANCEL, the code of Ctrl+Break)
    {156, 0x0C, 0x0C},  // Clear
    {158, 0x0D, 0x0D},  // Return, the second one
    {159, 0x6C, 0x6C},  // Separator
    {163, 0xF7, 0xF7},  // CrSel
    {164, 0xF8, 0xF8},  // ExSel
    // The keys of a calculator keypad that have a plain counterpart.
    {186, 0x09, 0x09},  // keypad Tab
    {187, 0x08, 0x08},  // keypad Backspace
    {205, 0x20, 0x20},  // keypad Space
    {216, 0x0C, 0x0C},  // keypad Clear
    {224, 0x11, 0x11},  // left Ctrl
    {225, 0x10, 0x10},  // left Shift
    {226, 0x12, 0x12},  // left Alt
    {227, 0x5B, 0x5B},  // left Windows
    {228, 0x11, 0x11},  // right Ctrl
    {229, 0x10, 0x10},  // right Shift
    {230, 0x12, 0x12},  // right Alt (AltGr)
    {231, 0x5C, 0x5C},  // right Windows
    // The media, browser and launch keys (SDL's numbers past the keyboard page).
    {258, 0xB0, 0xB0},  // next track (MEDIA_NEXT_TRACK)
    {259, 0xB1, 0xB1},  // previous track (MEDIA_PREV_TRACK)
    {260, 0xB2, 0xB2},  // stop (MEDIA_STOP)
    {261, 0xB3, 0xB3},  // play/pause (MEDIA_PLAY_PAUSE)
    {262, 0xAD, 0xAD},  // mute (VOLUME_MUTE)
    {263, 0xB5, 0xB5},  // media select (LAUNCH_MEDIA_SELECT)
    {264, 0xAC, 0xAC},  // the web browser key (BROWSER_HOME, Windows' browser key)
    {265, 0xB4, 0xB4},  // mail (LAUNCH_MAIL)
    {266, 0xB7, 0xB7},  // calculator: LAUNCH_APP2, which Windows gives the calculator key
    {267, 0xB6, 0xB6},  // My Computer: LAUNCH_APP1, which Windows gives that key
    {268, 0xAA, 0xAA},  // browser search (BROWSER_SEARCH)
    {269, 0xAC, 0xAC},  // browser home (BROWSER_HOME)
    {270, 0xA6, 0xA6},  // browser back (BROWSER_BACK)
    {271, 0xA7, 0xA7},  // browser forward (BROWSER_FORWARD)
    {272, 0xA9, 0xA9},  // browser stop (BROWSER_STOP)
    {273, 0xA8, 0xA8},  // browser refresh (BROWSER_REFRESH)
    {274, 0xAB, 0xAB},  // browser bookmarks (BROWSER_FAVORITES)
    {282, 0x5F, 0x5F},  // Sleep
    {283, 0xB6, 0xB6},  // application 1 (LAUNCH_APP1)
    {284, 0xB7, 0xB7},  // application 2 (LAUNCH_APP2)
};

struct Table {
  std::array<uint8_t, kScancodeCount> off{}, on{};
};

constexpr Table BuildTable() {
  Table t;
  auto set = [&t](int scancode, int vk, int vk_numlock) {
    t.off[scancode] = static_cast<uint8_t>(vk);
    t.on[scancode] = static_cast<uint8_t>(vk_numlock);
  };
  for (int i = 0; i < 26; ++i) set(4 + i, 'A' + i, 'A' + i);
  for (int i = 0; i < 9; ++i) set(30 + i, '1' + i, '1' + i);
  set(39, '0', '0');
  for (int i = 0; i < 12; ++i) set(58 + i, 0x70 + i, 0x70 + i);   // F1..F12
  for (int i = 0; i < 12; ++i) set(104 + i, 0x7C + i, 0x7C + i);  // F13..F24
  for (const KeyEntry& k : kKeys) set(k.scancode, k.vk, k.vk_numlock);
  return t;
}

constexpr Table kTable = BuildTable();

// The keys whose code follows the layout where it puts a Latin letter or digit on them: the
// letters, the digit row, the punctuation keys and the 102nd key. Enter, Escape, Backspace, Tab
// and Space (40..44) give no letter in any layout.
constexpr bool IsCharacterKey(int scancode) {
  return (scancode >= 4 && scancode <= 56 && !(scancode >= 40 && scancode <= 44)) ||
         scancode == 100;
}

}  // namespace

uint16_t VirtualKeyFromScancode(int scancode, bool num_lock) {
  if (scancode < 0 || scancode >= kScancodeCount) return 0;
  return num_lock ? kTable.on[scancode] : kTable.off[scancode];
}

// Windows gives the letter and digit keys the code of the Latin letter or digit that the active
// layout puts on them, and a layout that puts none there (Cyrillic, Greek...) leaves the key its
// US position's code. The layout's symbol is the unshifted one, which is the letter itself for a
// letter key. On the French digit row the unshifted symbols are & é " ' ( - è _ ç à and the digits
// are shifted; Windows still gives that row the digit codes 0x30..0x39. SDL gives the digit row
// its digits as symbols whatever the layout; and a symbol that is no Latin letter or digit falls
// back to the position, which for the digit row is the digit's code too, so the row gives its
// digit codes either way. Punctuation keys keep their US position's code, as the other keys do:
// a key that carries punctuation where the US layout has a letter (the French , at the US M) gives
// that letter's code.
uint16_t VirtualKeyFromKey(int scancode, int32_t sym, bool num_lock) {
  if (IsCharacterKey(scancode)) {
    if (sym >= 'a' && sym <= 'z') return static_cast<uint16_t>(sym - 'a' + 'A');
    if ((sym >= 'A' && sym <= 'Z') || (sym >= '0' && sym <= '9')) return static_cast<uint16_t>(sym);
  }
  return VirtualKeyFromScancode(scancode, num_lock);
}

uint16_t HeldKeyCodes::Down(int scancode, uint16_t vk) {
  if (scancode < 0 || scancode >= kScancodeCount || vk == 0) return vk;
  uint16_t& held = held_[scancode];
  if (held == 0) held = vk;
  return held;
}

uint16_t HeldKeyCodes::Up(int scancode, uint16_t vk) {
  if (scancode < 0 || scancode >= kScancodeCount) return vk;
  const uint16_t held = held_[scancode];
  held_[scancode] = 0;
  return held != 0 ? held : vk;
}
