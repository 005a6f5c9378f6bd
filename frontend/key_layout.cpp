// The key layout tables and the key layout file (see key_layout.h).
#include "key_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "keyboard_matrix.h"

uint16_t KeyTable1[256];
uint16_t KeyTable2[256];

namespace {

constexpr int kFileBytes = 1024;  // 512 codes of 2 bytes; anything after them is ignored

struct BuiltInKey {
  uint8_t vk;
  uint16_t table1, table2;
};

// The built-in layouts. The second one puts a key whose cap carries a Cyrillic letter (ЙЦУКЕН)
// at the position the first gives to the Latin character that KOI-7 pairs with that letter.
constexpr BuiltInKey kBuiltInKeys[] = {
    // Control and editing keys.
    {0x08, 0x23FF, 0x23FF},  // Backspace
    {0x09, 0x04FF, 0x04FF},  // Tab
    {0x0D, 0x13FF, 0x13FF},  // Enter
    {0x10, 0x70FF, 0x70FF},  // Shift
    {0x11, 0x61FF, 0x35FF},  // Ctrl
    {0x12, 0x62FF, 0x62FF},  // Alt
    {0x1B, 0x40FF, 0x40FF},  // Esc
    {0x20, 0x30FF, 0x30FF},  // Space
    {0x21, 0x14FF, 0x14FF},  // Page Up
    {0x22, 0xFF10, 0xFF10},  // Page Down
    {0x23, 0x34FF, 0x34FF},  // End
    {0x24, 0xFF20, 0xFFFF},  // Home
    {0x25, 0xFF32, 0xFF32},  // Left arrow
    {0x26, 0xFF31, 0xFF31},  // Up arrow
    {0x27, 0xFF30, 0xFF30},  // Right arrow
    {0x28, 0xFF33, 0xFF33},  // Down arrow
    {0x2D, 0x03FF, 0x03FF},  // Insert
    // Digits.
    {0x30, 0x06FF, 0x06FF},
    {0x31, 0x47FF, 0x47FF},
    {0x32, 0x46FF, 0x46FF},
    {0x33, 0x45FF, 0x45FF},
    {0x34, 0x44FF, 0x44FF},
    {0x35, 0x43FF, 0x43FF},
    {0x36, 0x00FF, 0xFFFF},
    {0x37, 0x01FF, 0x01FF},
    {0x38, 0x02FF, 0x02FF},
    {0x39, 0x07FF, 0x07FF},
    // Letters A to Z.
    {0x41, 0x64FF, 0x67FF},
    {0x42, 0x31FF, 0x75FF},
    {0x43, 0x57FF, 0x77FF},
    {0x44, 0x27FF, 0x65FF},
    {0x45, 0x54FF, 0x56FF},
    {0x46, 0x67FF, 0x64FF},
    {0x47, 0x10FF, 0x63FF},
    {0x48, 0xFFFF, 0x20FF},
    {0x49, 0x75FF, 0x11FF},
    {0x4A, 0x52FF, 0x21FF},
    {0x4B, 0x55FF, 0x22FF},
    {0x4C, 0x22FF, 0x27FF},
    {0x4D, 0x76FF, 0x73FF},
    {0x4E, 0x53FF, 0x74FF},
    {0x4F, 0x21FF, 0x12FF},
    {0x50, 0x63FF, 0x17FF},
    {0x51, 0x71FF, 0x52FF},
    {0x52, 0x20FF, 0x55FF},
    {0x53, 0x77FF, 0x66FF},
    {0x54, 0x74FF, 0x54FF},
    {0x55, 0x56FF, 0x10FF},
    {0x56, 0x26FF, 0x76FF},
    {0x57, 0x65FF, 0x57FF},
    {0x58, 0x73FF, 0x72FF},
    {0x59, 0x66FF, 0x53FF},
    {0x5A, 0x17FF, 0x71FF},
    // Function keys F1 to F12.
    {0x70, 0xFF12, 0xFF12},
    {0x71, 0xFF13, 0xFF13},
    {0x72, 0xFF23, 0xFF23},
    {0x73, 0xFF22, 0xFF22},
    {0x74, 0xFF21, 0xFF21},
    {0x75, 0x41FF, 0x41FF},
    {0x76, 0x42FF, 0x42FF},
    {0x77, 0xFF03, 0xFF03},
    {0x78, 0xFF11, 0xFF11},
    {0x79, 0xFF02, 0xFF02},
    {0x7A, 0xFF01, 0xFF01},
    {0x7B, 0xFF00, 0xFF00},
    // Punctuation, by the US legends.
    {0xBA, 0x15FF, 0x26FF},  // ;
    {0xBB, 0x72FF, 0x37FF},  // =
    {0xBC, 0x37FF, 0x31FF},  // ,
    {0xBD, 0x05FF, 0x05FF},  // -
    {0xBE, 0x24FF, 0x32FF},  // .
    {0xBF, 0x36FF, 0x36FF},  // /
    {0xC0, 0x60FF, 0x60FF},  // `
    {0xDB, 0x11FF, 0x16FF},  // [
    {0xDC, 0x25FF, 0x24FF},  // backslash
    {0xDD, 0x12FF, 0x15FF},  // ]
    {0xDE, 0x32FF, 0x25FF},  // '
};

void SetBuiltInTables() {
  for (int i = 0; i < 256; ++i) KeyTable1[i] = KeyTable2[i] = 0xFFFF;
  for (const BuiltInKey& key : kBuiltInKeys) KeyTable1[key.vk] = key.table1;
  for (const BuiltInKey& key : kBuiltInKeys) KeyTable2[key.vk] = key.table2;
}

enum class Lookup { kAbsent, kPresent, kNotSearchable };

// Present when the name is there and is not a directory. A name that leads nowhere (no entry, or
// a dangling link) is absent, and so is every name in a working directory that cannot be
// searched, where no file can be looked for. Anything else that is there, even if it cannot be
// examined (a link loop, a link into a directory that cannot be searched), is present, so that
// opening it reports the cause.
Lookup LookUpKeyLayoutFile() {
  struct stat st;
  if (stat(kKeyLayoutFileName, &st) == 0)
    return S_ISDIR(st.st_mode) ? Lookup::kAbsent : Lookup::kPresent;
  if (errno == ENOENT || errno == ENOTDIR) return Lookup::kAbsent;
  if (errno == EACCES && lstat(kKeyLayoutFileName, &st) != 0 && errno == EACCES) {
    return Lookup::kNotSearchable;
  }
  return Lookup::kPresent;
}

std::string FullPath() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(kKeyLayoutFileName, ec);
  return ec ? std::string(kKeyLayoutFileName) : path.string();
}

// "Key layout file "Kestrova.key" (/full/path): what"
std::string About(const std::string& what) {
  return std::string("Key layout file \"") + kKeyLayoutFileName + "\" (" + FullPath() +
         "): " + what;
}

[[noreturn]] void Fail(const std::string& cause) { throw KeyLayoutFileError(About(cause)); }

// Reads the file's first kFileBytes bytes into `buf`; throws when that cannot be done.
void ReadKeyLayoutFile(uint8_t (&buf)[kFileBytes]) {
  // Read-only, and non-blocking so that a FIFO without a writer reads as empty instead of
  // hanging start-up; regular files ignore the flag.
  const int fd = open(kKeyLayoutFileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(std::string("cannot open it: ") + std::strerror(errno));
  int got = 0;
  while (got < kFileBytes) {
    const ssize_t n = read(fd, buf + got, kFileBytes - got);
    if (n > 0) {
      got += static_cast<int>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      close(fd);
      Fail(std::string("read error: ") + std::strerror(err));
    }
  }
  if (close(fd) != 0) Fail(std::string("cannot close it: ") + std::strerror(errno));
  if (got < kFileBytes) {
    Fail("it is too short: it holds " + std::to_string(got) + " bytes, " +
         std::to_string(kFileBytes) + " bytes are needed");
  }
}

}  // namespace

uint16_t KeyToMatrixCode(uint16_t vk) {
  if (vk > 0xFF) return 0xFFFF;
  return (Mem48669 & 0x80) ? KeyTable2[vk] : KeyTable1[vk];
}

namespace {

// A set of keyboard matrix positions: bit 8 * row + bit of each half.
struct Positions {
  uint64_t main = 0;  // kbd_base rows 0..7
  uint32_t ext = 0;   // kbd_ext rows 0..3
};

Positions PositionsOf(uint16_t code) {
  const unsigned main_row = (code >> 12) & 0xF;
  const unsigned main_bit = (code >> 8) & 0xF;
  const unsigned ext_row = (code >> 4) & 0xF;
  const unsigned ext_bit = code & 0xF;
  Positions p;
  if (main_bit < 8 && main_row < 8) p.main = uint64_t{1} << (8 * main_row + main_bit);
  if (ext_bit < 8 && ext_row < 4) p.ext = uint32_t{1} << (8 * ext_row + ext_bit);
  return p;
}

// The one writer of the keyboard matrix: sets (down) or clears (up) the positions in `p`.
void SetPositions(const Positions& p, bool down) {
  for (int row = 0; row < 8; ++row) {
    const auto mask = static_cast<uint8_t>(p.main >> (8 * row));
    kbd_base[row] = down ? (kbd_base[row] | mask) : (kbd_base[row] & ~mask);
  }
  for (int row = 0; row < 4; ++row) {
    const auto mask = static_cast<uint8_t>(p.ext >> (8 * row));
    kbd_ext[row] = down ? (kbd_ext[row] | mask) : (kbd_ext[row] & ~mask);
  }
}

// Per virtual-key code, the positions its presses set since its last release.
Positions held_by[256];

constexpr Positions kWholeMatrix{~uint64_t{0}, ~uint32_t{0}};

}  // namespace

void SetMatrixKey(uint16_t code, bool down) { SetPositions(PositionsOf(code), down); }

void PressKey(uint16_t vk) {
  if (vk > 0xFF) return;
  const Positions p = PositionsOf(KeyToMatrixCode(vk));
  SetPositions(p, true);
  held_by[vk].main |= p.main;
  held_by[vk].ext |= p.ext;
}

void ReleaseKey(uint16_t vk) {
  if (vk > 0xFF) return;
  SetPositions(held_by[vk], false);
  held_by[vk] = Positions{};
}

void ReleaseAllKeys() {
  SetPositions(kWholeMatrix, false);
  for (Positions& p : held_by) p = Positions{};
}

void InitKeyTables() {
  SetBuiltInTables();
  switch (LookUpKeyLayoutFile()) {
    case Lookup::kAbsent: return;
    case Lookup::kNotSearchable:
      std::fprintf(
          stderr, "%s\n",
          About("not looked for: the working directory cannot be searched (" +
                std::string(std::strerror(EACCES)) + "); using the built-in key layout tables")
              .c_str());
      return;
    case Lookup::kPresent: break;
  }
  // The whole file is read before either table changes, so a failure leaves no mix of layouts.
  uint8_t buf[kFileBytes];
  ReadKeyLayoutFile(buf);
  for (int i = 0; i < 256; ++i) {
    KeyTable1[i] = static_cast<uint16_t>(buf[2 * i] | buf[2 * i + 1] << 8);
    KeyTable2[i] = static_cast<uint16_t>(buf[512 + 2 * i] | buf[512 + 2 * i + 1] << 8);
  }
}
