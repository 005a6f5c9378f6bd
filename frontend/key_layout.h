// The key layout tables: which keyboard matrix position each host virtual-key code presses, in
// the two arrangements the emulated program chooses between, with the optional key layout file
// "Kestrova.key" that replaces both.
//
// A matrix code holds four 4-bit fields: main row (bits 15-12), main bit (11-8), extra row (7-4)
// and extra bit (3-0). The main half names kbd_base[row] bit `bit` when both fields are below 8,
// the extra half kbd_ext[row] bit `bit` when the row is below 4 and the bit below 8; either half
// may name nothing. 0xFFFF names no key.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Indexed by the host virtual-key code. KeyTable1 is in force while bit 7 of Mem48669 is 0,
// KeyTable2 while it is 1. Written only by InitKeyTables.
extern uint16_t KeyTable1[256];
extern uint16_t KeyTable2[256];

// The name of the key layout file, looked for in the working directory.
inline constexpr const char* kKeyLayoutFileName = "Kestrova.key";

// A key layout file that exists but cannot be used; start-up ends with its message.
class KeyLayoutFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The matrix code of virtual-key code `vk` in the table the selector chooses now. Codes 256 and
// above name no key.
uint16_t KeyToMatrixCode(uint16_t vk);

// Sets (down) or clears (up) the one matrix bit of each half of `code` that names a key.
void SetMatrixKey(uint16_t code, bool down);

// A key press: sets the positions that the key's code names in the table in force now, and
// remembers them for the key's release. Codes 256 and above name no key.
void PressKey(uint16_t vk);

// A key release: clears every position that the key's presses set since its last release,
// whichever table each press went through. The table in force now plays no part, so a key
// never stays held in the matrix when the program switches tables while it is down.
void ReleaseKey(uint16_t vk);

// Clears the whole keyboard matrix, and forgets every key's presses.
void ReleaseAllKeys();

// Fills both tables with the built-in layouts, then, if "Kestrova.key" exists in the working
// directory and is not a directory, replaces both with the file's first 1,024 bytes: 512
// little-endian codes, KeyTable1 then KeyTable2. Throws KeyLayoutFileError, leaving the built-in
// tables in force, when that file cannot be opened or read or is shorter than 1,024 bytes. In a
// working directory that cannot be searched no file is looked for: the built-in tables stay, and
// a warning goes to standard error.
void InitKeyTables();
