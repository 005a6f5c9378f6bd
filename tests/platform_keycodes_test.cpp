// The key-code translation: every key that SDL reports and Windows has a code for, by position,
// the letter and digit keys following the active keyboard layout, and held keys keeping their
// codes; also through the scripted window system's key events.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "forms.h"
#include "keycodes.h"
#include "scripted_backend.h"

namespace {

struct KeyCase {
  int scancode;
  const char* name;
  uint16_t vk_numlock_off, vk_numlock_on;
};

// Positions are SDL scancodes (USB HID usage IDs below 256).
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
    {104, "F13", 0x7C, 0x7C},
    {115, "F24", 0x87, 0x87},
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
    EXPECT_EQ(VirtualKeyFromScancode(k.scancode, false), k.vk_numlock_off);
    EXPECT_EQ(VirtualKeyFromScancode(k.scancode, true), k.vk_numlock_on);
  }
}

struct ExtraKey {
  int scancode;  // SDL_SCANCODE_*
  const char* name;
  uint16_t vk;
};

// The keys beyond the standard keyboard, with SDL's numbers.
const ExtraKey kExtraKeys[] = {
    {103, "KP =", 0x92},
    {116, "Execute", 0x2B},
    {117, "Help", 0x2F},
    {118, "Menu (second)", 0x5D},
    {119, "Select", 0x29},
    {120, "Stop", 0xA9},
    {127, "Mute", 0xAD},
    {128, "VolumeUp", 0xAF},
    {129, "VolumeDown", 0xAE},
    {133, "KP comma", 0x6C},
    {134, "KP = (AS/400)", 0x92},
    {135, "International1 (Ro)", 0xC1},
    {136, "International2 (Katakana/Hiragana)", 0x15},
    {137, "International3 (Yen)", 0xDC},
    {138, "International4 (Henkan)", 0x1C},
    {139, "International5 (Muhenkan)", 0x1D},
    {144, "Lang1 (Hangul)", 0x15},
    {145, "Lang2 (Hanja)", 0x19},
    {146, "Lang3 (Katakana)", 0xF1},
    {147, "Lang4 (Hiragana)", 0xF2},
    {148, "Lang5 (Zenkaku/Hankaku)", 0xF3},
    {154, "SysReq", 0x2C},
    {155, "Cancel", 0x03},
    {156, "Clear", 0x0C},
    {158, "Return2", 0x0D},
    {159, "Separator", 0x6C},
    {163, "CrSel", 0xF7},
    {164, "ExSel", 0xF8},
    {186, "KP Tab", 0x09},
    {187, "KP Backspace", 0x08},
    {205, "KP Space", 0x20},
    {216, "KP Clear", 0x0C},
    {258, "AudioNext", 0xB0},
    {259, "AudioPrev", 0xB1},
    {260, "AudioStop", 0xB2},
    {261, "AudioPlay", 0xB3},
    {262, "AudioMute", 0xAD},
    {263, "MediaSelect", 0xB5},
    {264, "WWW", 0xAC},
    {265, "Mail", 0xB4},
    {266, "Calculator", 0xB7},
    {267, "Computer", 0xB6},
    {268, "AC Search", 0xAA},
    {269, "AC Home", 0xAC},
    {270, "AC Back", 0xA6},
    {271, "AC Forward", 0xA7},
    {272, "AC Stop", 0xA9},
    {273, "AC Refresh", 0xA8},
    {274, "AC Bookmarks", 0xAB},
    {282, "Sleep", 0x5F},
    {283, "App1", 0xB6},
    {284, "App2", 0xB7},
};

TEST(KeyCodeTest, MediaBrowserLaunchAndInputMethodKeysHaveTheirWindowsCodes) {
  for (const ExtraKey& k : kExtraKeys) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(VirtualKeyFromScancode(k.scancode, false), k.vk);
    EXPECT_EQ(VirtualKeyFromScancode(k.scancode, true), k.vk);
    // These keys give no character: the layout's symbol for them is SDL's scancode-based code.
    EXPECT_EQ(VirtualKeyFromKey(k.scancode, k.scancode | 0x40000000, false), k.vk);
  }
}

TEST(KeyCodeTest, LettersDigitsAndFunctionKeysRunInOrder) {
  for (int i = 0; i < 26; ++i) EXPECT_EQ(VirtualKeyFromScancode(4 + i, false), 'A' + i);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(VirtualKeyFromScancode(30 + i, true), '1' + i);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(VirtualKeyFromScancode(58 + i, false), 0x70 + i);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(VirtualKeyFromScancode(104 + i, false), 0x7C + i);
}

TEST(KeyCodeTest, KeysWithoutAWindowsCodeGiveZero) {
  // Nothing, SDL's error codes, Power, Undo, Cut, Copy, Paste, Find, a locking key, International
  // 6, Lang 9, keypad 00, past the modifiers, Mode switch, brightness, eject, the last phone key,
  // past SDL's scancodes, and nonsense.
  for (int scancode : {0,   1,   2,   3,   102, 122, 123, 124, 125, 126, 130, 140,
                       152, 176, 232, 255, 257, 275, 281, 290, 511, 512, -1,  1000}) {
    EXPECT_EQ(VirtualKeyFromScancode(scancode, false), 0) << scancode;
    EXPECT_EQ(VirtualKeyFromScancode(scancode, true), 0) << scancode;
    EXPECT_EQ(VirtualKeyFromKey(scancode, 'a', false), 0) << scancode;
  }
}

TEST(KeyCodeTest, NumLockChangesOnlyTheKeypadNumberBlock) {
  std::set<int> changed;
  for (int scancode = 0; scancode < 512; ++scancode) {
    if (VirtualKeyFromScancode(scancode, false) != VirtualKeyFromScancode(scancode, true))
      changed.insert(scancode);
    if (VirtualKeyFromKey(scancode, 0, false) != VirtualKeyFromKey(scancode, 0, true)) {
      EXPECT_TRUE(changed.count(scancode)) << scancode;
    }
  }
  std::set<int> keypad;
  for (int scancode = 89; scancode <= 99; ++scancode) keypad.insert(scancode);
  EXPECT_EQ(changed, keypad);
  // With the layout's symbol as SDL gives it for keypad 1.
  EXPECT_EQ(VirtualKeyFromKey(89, 0x40000059, false), 0x23);
  EXPECT_EQ(VirtualKeyFromKey(89, 0x40000059, true), 0x61);
}

struct LayoutCase {
  const char* what;
  int scancode;  // the key's position
  int32_t sym;   // the layout's symbol on it, as SDL reports it
  uint16_t vk;
};

constexpr int32_t kNoCharacter = 0x40000000;  // SDL's keycode of a key that gives no character

// What SDL reports under X11 with each layout (scancode, unshifted symbol), and the code the key
// gets: a Latin letter or digit on the key gives its code, as Windows gives it with that layout;
// any other key keeps its US position's code.
const LayoutCase kLayouts[] = {
    {"US: Q", 20, 'q', 'Q'},
    {"US: A", 4, 'a', 'A'},
    {"US: M", 16, 'm', 'M'},
    {"US: 1", 30, '1', '1'},
    {"US: ;", 51, ';', 0xBA},
    // French AZERTY: A and Q, Z and W trade places, M moves right of L.
    {"AZERTY: the A key at the US Q position", 20, 'a', 'A'},
    {"AZERTY: the Q key at the US A position", 4, 'q', 'Q'},
    {"AZERTY: the Z key at the US W position", 26, 'z', 'Z'},
    {"AZERTY: the W key at the US Z position", 29, 'w', 'W'},
    {"AZERTY: the M key at the US ; position", 51, 'm', 'M'},
    {"AZERTY: the , key at the US M position keeps the position", 16, ',', 'M'},
    {"AZERTY: E stays", 8, 'e', 'E'},
    // The digit row gives its digits: SDL reports the digits as its symbols, and where the
    // unshifted symbol (& é " ' ( - è _ ç à) came instead, the position gives the digit too.
    {"AZERTY: 1 as SDL reports it", 30, '1', '1'},
    {"AZERTY: & (unshifted 1)", 30, '&', '1'},
    {"AZERTY: e acute (unshifted 2)", 31, 0xE9, '2'},
    {"AZERTY: - (unshifted 6)", 35, '-', '6'},
    {"AZERTY: c cedilla (unshifted 9)", 38, 0xE7, '9'},
    {"AZERTY: a grave (unshifted 0)", 39, 0xE0, '0'},
    {"AZERTY: the dead ^ key keeps its position", 47, kNoCharacter, 0xDB},
    {"AZERTY: u grave keeps its position", 52, 0xF9, 0xDE},
    {"AZERTY: < on the 102nd key", 100, '<', 0xE2},
    // German QWERTZ: Z and Y trade places; the umlauts and sharp s keep their positions.
    {"QWERTZ: the Z key at the US Y position", 28, 'z', 'Z'},
    {"QWERTZ: the Y key at the US Z position", 29, 'y', 'Y'},
    {"QWERTZ: o umlaut", 51, 0xF6, 0xBA},
    {"QWERTZ: sharp s", 45, 0xDF, 0xBD},
    {"QWERTZ: the dead acute", 46, kNoCharacter, 0xBB},
    // Russian: no Latin letters, so the US positions.
    {"Russian: short i at the US Q position", 20, 0x439, 'Q'},
    {"Russian: ef at the US A position", 4, 0x444, 'A'},
    {"Russian: ya at the US Z position", 29, 0x44F, 'Z'},
    {"Russian: be at the US , position", 54, 0x431, 0xBC},
    {"Russian: . at the US / position", 56, '.', 0xBF},
    {"Russian: 1", 30, '1', '1'},
    // A symbol in upper case counts as the letter.
    {"upper-case symbol", 20, 'A', 'A'},
    // Only the character block follows the layout: the other keys keep their codes whatever
    // symbol comes with them.
    {"Space with a letter", 44, 'a', 0x20},
    {"Enter with a letter", 40, 'a', 0x0D},
    {"F1 with a letter", 58, 'a', 0x70},
    {"keypad / with a digit", 84, '7', 0x6F},
    {"Mute with a letter", 127, 'a', 0xAD},
    // Symbols next to the letter and digit ranges.
    {"@ before A", 20, '@', 'Q'},
    {"[ after Z", 20, '[', 'Q'},
    {"` before a", 20, '`', 'Q'},
    {"{ after z", 20, '{', 'Q'},
    {"/ before 0", 20, '/', 'Q'},
    {": after 9", 20, ':', 'Q'},
    {"a with bit 30 set", 20, 'a' | kNoCharacter, 'Q'},
};

TEST(KeyCodeTest, LettersAndDigitsFollowTheLayoutAndOtherKeysThePosition) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VirtualKeyFromKey(c.scancode, c.sym, false), c.vk);
    EXPECT_EQ(VirtualKeyFromKey(c.scancode, c.sym, true), c.vk);
  }
}

TEST(HeldKeyCodesTest, AHeldKeyKeepsItsPressCodeUntilItsRelease) {
  HeldKeyCodes held;
  EXPECT_EQ(held.Down(20, 'A'), 'A');  // French layout: the A key at the US Q position
  EXPECT_EQ(held.Down(4, 'Q'), 'Q');   // another key, held at the same time
  // The layout becomes Russian while both are held: repeats and releases keep the codes.
  EXPECT_EQ(held.Down(20, 'Q'), 'A');
  EXPECT_EQ(held.Up(20, 'Q'), 'A');
  EXPECT_EQ(held.Up(4, 'A'), 'Q');
  // Released, the key takes the code of the layout in force at its next press.
  EXPECT_EQ(held.Down(20, 'Q'), 'Q');
  EXPECT_EQ(held.Up(20, 'Q'), 'Q');
  // NumLock switched while keypad 1 is held.
  EXPECT_EQ(held.Down(89, 0x61), 0x61);
  EXPECT_EQ(held.Up(89, 0x23), 0x61);
}

TEST(HeldKeyCodesTest, ReleasesWithoutAPressAndKeysWithoutACode) {
  HeldKeyCodes held;
  EXPECT_EQ(held.Up(20, 'Q'), 'Q');  // pressed before the window had the focus
  EXPECT_EQ(held.Down(102, 0), 0);   // no code: nothing is held
  EXPECT_EQ(held.Up(102, 0), 0);
  EXPECT_EQ(held.Up(20, 'Q'), 'Q');  // a second release finds nothing held
  for (int scancode : {-1, kScancodeCount, 100000}) {
    EXPECT_EQ(held.Down(scancode, 0x41), 0x41) << scancode;
    EXPECT_EQ(held.Up(scancode, 0x42), 0x42) << scancode;
  }
}

// A form that logs the codes its key handlers receive.
class KeyLogForm : public TForm {
 public:
  KeyLogForm() {
    OnCreate = [this] {
      SetWidth(256);
      SetHeight(256);
    };
    OnKeyDown = [this](uint16_t& key) { log.push_back("down " + std::to_string(key)); };
    OnKeyUp = [this](uint16_t& key) { log.push_back("up " + std::to_string(key)); };
  }
  std::vector<std::string> log;
};

TEST(ScriptedKeyEventTest, KeysGoThroughTheLayoutTranslationToTheForm) {
  ScriptedBackend backend;
  TApplication app(backend);
  KeyLogForm* form = nullptr;
  app.CreateForm(form);
  backend.KeyDownAt(20, 'a');        // French layout: the key labelled A
  backend.KeyDownAt(20, 'a', true);  // its auto-repeat
  backend.KeyUpAt(20, 'a');
  backend.KeyDownAt(20, 0x439);  // Russian layout: the same key by its position
  backend.KeyUpAt(20, 0x439);
  backend.KeyDownAt(102, 0x40000066);  // Power: no Windows code, nothing arrives
  backend.KeyDownAt(129, 0x40000081);  // Volume down
  backend.KeyUpAt(129, 0x40000081);
  backend.RunFor(app, 0);
  EXPECT_EQ(form->log, (std::vector<std::string>{"down 65", "down 65", "up 65", "down 81", "up 81",
                                                 "down 174", "up 174"}));
}

TEST(ScriptedKeyEventTest, ALayoutChangeWhileAKeyIsHeldKeepsItsCode) {
  ScriptedBackend backend;
  TApplication app(backend);
  KeyLogForm* form = nullptr;
  app.CreateForm(form);
  backend.KeyDownAt(20, 'a');          // French layout: A
  backend.KeyDownAt(20, 0x439, true);  // the layout is Russian now: the repeat is still A
  backend.KeyUpAt(20, 0x439);          // and so is the release
  backend.KeyDownAt(20, 0x439);        // the next press goes by the position
  backend.KeyUpAt(20, 0x439);
  backend.RunFor(app, 0);
  EXPECT_EQ(form->log,
            (std::vector<std::string>{"down 65", "down 65", "up 65", "down 81", "up 81"}));
}

}  // namespace
