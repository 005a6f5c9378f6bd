// Tests of the port latches and the keyboard ports: latch decoding, the palette redraw request,
// read-back of latch 0xC2, the scans of the main and extra keyboard ports, and the row readers.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

#include "core_fixture.h"

namespace {

// Every test here starts with each latch holding a different value, so a store to the wrong latch
// or a stray change shows up in a whole-array comparison.
class PortsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The loop runs to kPortCount inclusive, so ports has kPortCount + 1 entries and the latches
    // sit at their own port numbers, such as ports[0xC2].
    for (int i = 0; i <= kPortCount; ++i) ports[i] = static_cast<uint8_t>(i * 3 + 1);
  }
  // Takes a copy of all kPortCount + 1 bytes, to compare before and after an access.
  static std::vector<uint8_t> Latches() { return {ports, ports + kPortCount + 1}; }
};

// ---- Output ----

TEST_F(PortsTest, OutputStoresInTheDecodedLatchOnly) {
  struct {
    int32_t port, latch;
  } const cases[] = {{0xC2, 0xC2}, {0x42, 0xC2}, {0x02, 0xC2}, {0xFD, 0xD1}, {0x00, 0xC0},
                     {0xC0, 0xC0}, {0xEC, 0xC0}, {0x01, 0xC1}, {0xC1, 0xC1}, {0xC3, 0xC3},
                     {0x10, 0xD0}, {0xD0, 0xD0}, {0xD1, 0xD1}, {0x12, 0xD2}, {0xD2, 0xD2},
                     {0x13, 0xD3}, {0xD3, 0xD3}, {0xFF, 0xD3}, {0x7E, 0xD2}, {0x6E, 0xC2}};
  // The latch is 0xC0 + (port & 0x13). For example, 0xFD & 0x13 = 0x11 gives latch 0xD1, and 0x6E
  // & 0x13 = 0x02 gives 0xC2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    std::vector<uint8_t> want = Latches();
    want[c.latch] = 0xA7;
    do_out(c.port, 0xA7);
    EXPECT_EQ(Latches(), want);
  }
}

// Each of the 256 port numbers reaches exactly one of the eight latches, each latch 32 of them.
TEST_F(PortsTest, EveryPortReachesOneOfEightLatches) {
  std::map<int, int> ports_per_latch;
  for (int32_t p = 0; p < 256; ++p) {
    // Clearing every latch first makes the one that takes 0xFF the only non-zero byte.
    std::fill(std::begin(ports), std::end(ports), 0x00);
    do_out(p, 0xFF);
    int changed = -1, count = 0;
    for (int i = 0; i <= kPortCount; ++i) {
      if (ports[i] != 0x00) changed = i, ++count;
    }
    ASSERT_EQ(count, 1) << "port " << p;
    ++ports_per_latch[changed];
  }
  // Only the three bits in mask 0x13 pick the latch, giving 8 latches; the five free bits give 2^5
  // = 32 port numbers for each latch.
  const std::map<int, int> want = {{0xC0, 32}, {0xC1, 32}, {0xC2, 32}, {0xC3, 32},
                                   {0xD0, 32}, {0xD1, 32}, {0xD2, 32}, {0xD3, 32}};
  EXPECT_EQ(ports_per_latch, want);
}

// An output to the palette latch requests a full redraw, even with the value it already holds.
TEST_F(PortsTest, OnlyThePaletteLatchRequestsARedraw) {
  struct {
    int32_t port;
    bool redraw;
  } const cases[] = {{0xC1, true},  {0x01, true},  {0x45, true},  {0xC0, false}, {0xC2, false},
                     {0xC3, false}, {0xD0, false}, {0xD1, false}, {0xD2, false}, {0xD3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    RedrawAllPending = 0;
    // This uses the same decoding as the output, so for example 0x45 & 0x13 = 0x01 rewrites latch
    // 0xC1 with its own value.
    do_out(c.port, ports[0xC0 + (c.port & 0x13)]);  // the value the latch already holds
    EXPECT_EQ(RedrawAllPending, c.redraw ? 1 : 0);
    RedrawAllPending = 1;
    do_out(c.port, 0x00);  // never cleared by an output
    EXPECT_EQ(RedrawAllPending, 1);
  }
  EXPECT_EQ(ports[0xC1], 0x00);
  // The palette request sets only RedrawAllPending; it opens no dirty range.
  EXPECT_EQ(VideoDirty, 0);
}

// ---- Input ----

TEST_F(PortsTest, LatchesOtherThanC2AndTheKeyboardReadFF) {
  // With every row held and latches 0xD0 and 0xD3 at 0x00, a reading of 0xFF shows that these
  // ports neither scan rows nor read back their latch.
  std::fill(std::begin(kbd_base), std::end(kbd_base), 0xFF);
  for (const int32_t latch : {0xC0, 0xC1, 0xC3, 0xD0, 0xD3}) ports[latch] = 0x00;
  for (const int32_t port : {0xC0, 0xC1, 0x01, 0xC3, 0xD0, 0xD3, 0x00, 0x13, 0xEC}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(do_in(port), 0xFF);
  }
}

TEST_F(PortsTest, LatchC2ReadsBackAllEightBits) {
  do_out(0x42, 0x5A);
  EXPECT_EQ(do_in(0xC2), 0x5A);
  EXPECT_EQ(do_in(0x02), 0x5A);
  do_out(0xC2, 0x00);
  // 0x46 & 0x13 = 0x02, so this port reads latch 0xC2 as well.
  EXPECT_EQ(do_in(0x46), 0x00);
}

// A bit cleared in latch_d0 selects that main row, and a bit cleared in the low nibble of latch_d2
// selects that extra row.
struct KeyCase {
  const char* name;
  uint8_t latch_d0, latch_d2;
  std::array<uint8_t, 8> base;  // kbd_base rows
  std::array<uint8_t, 4> ext;   // kbd_ext rows
  int32_t port, expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyboardPortTest : public PortsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardPortTest, ScansTheSelectedRows) {
  const KeyCase& c = GetParam();
  ports[0xD0] = c.latch_d0;
  ports[0xD2] = c.latch_d2;
  std::copy(c.base.begin(), c.base.end(), kbd_base);
  std::copy(c.ext.begin(), c.ext.end(), kbd_ext);
  EXPECT_EQ(do_in(c.port), c.expected);
}

using Rows8 = std::array<uint8_t, 8>;
using Rows4 = std::array<uint8_t, 4>;
constexpr Rows8 kNoBase{};
constexpr Rows4 kNoExt{};

// The result is the complement of the OR of the selected rows. In TwoOfThreeRows, 0xF5 selects
// rows 1 and 3, so 0x01 | 0x10 = 0x11 gives 0xEE, and row 0 is not selected.
INSTANTIATE_TEST_SUITE_P(
    MainPort, KeyboardPortTest,
    ::testing::Values(
        KeyCase{"NoRowSelected",
                0xFF,
                0x00,
                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                kNoExt,
                0xD1,
                0xFF},
        KeyCase{"Row3Bit5Selected", 0xF7, 0x00, {0, 0, 0, 0x20, 0, 0, 0, 0}, kNoExt, 0xD1, 0xDF},
        KeyCase{"Row3Bit5ByAlias", 0xF7, 0x00, {0, 0, 0, 0x20, 0, 0, 0, 0}, kNoExt, 0xFD, 0xDF},
        KeyCase{"Row3Bit5NotSelected", 0xFE, 0x00, {0, 0, 0, 0x20, 0, 0, 0, 0}, kNoExt, 0xD1, 0xFF},
        KeyCase{"AllRowsCombine", 0x00, 0x00, {0, 0, 0x01, 0, 0, 0, 0x80, 0}, kNoExt, 0xD1, 0x7E},
        KeyCase{
            "TwoOfThreeRows", 0xF5, 0x00, {0x02, 0x01, 0, 0x10, 0, 0, 0, 0}, kNoExt, 0xD1, 0xEE},
        KeyCase{"NothingHeld", 0xFE, 0x00, kNoBase, kNoExt, 0xD1, 0xFF},
        KeyCase{
            "ExtraRowsNotOnMainPort", 0x00, 0x00, kNoBase, {0x0F, 0x0F, 0x0F, 0x0F}, 0xD1, 0xFF}),
    [](const auto& info) { return std::string(info.param.name); });

// The low nibble echoes latch 0xD2. The high nibble is the complement of the OR of the low four
// bits of the selected extra rows. In Rows1And3Row3Held, 0x04 becomes 0x40, its complement gives
// high nibble 0xB, and low nibble 5 makes 0xB5.
INSTANTIATE_TEST_SUITE_P(
    ExtraPort, KeyboardPortTest,
    ::testing::Values(
        KeyCase{"Row0Bit0", 0xFF, 0x0E, kNoBase, {0x01, 0, 0, 0}, 0xD2, 0xEE},
        KeyCase{"NoRowSelected", 0xFF, 0x0F, kNoBase, {0x0F, 0x0F, 0x0F, 0x0F}, 0xD2, 0xFF},
        KeyCase{"AllSelectedNothingHeld", 0xFF, 0x00, kNoBase, kNoExt, 0xD2, 0xF0},
        KeyCase{"Rows1And3NothingHeld", 0xFF, 0xF5, kNoBase, kNoExt, 0xD2, 0xF5},
        KeyCase{"Rows1And3Row3Held", 0xFF, 0xF5, kNoBase, {0, 0, 0, 0x04}, 0xD2, 0xB5},
        KeyCase{"Row3HeldNotSelected", 0xFF, 0x08, kNoBase, {0, 0, 0, 0x04}, 0xD2, 0xF8},
        KeyCase{"HighLatchBitsIgnored", 0xFF, 0xF0, kNoBase, {0, 0, 0x08, 0}, 0xD2, 0x70},
        KeyCase{"HighRowBitsNeverSeen", 0xFF, 0x0D, kNoBase, {0, 0x30, 0, 0}, 0xD2, 0xFD},
        KeyCase{"ByAlias", 0xFF, 0x0E, kNoBase, {0x01, 0, 0, 0}, 0x16, 0xEE},
        KeyCase{"MainRowsNotOnExtraPort",
                0x00,
                0x00,
                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                kNoExt,
                0xD2,
                0xF0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortsTest, OutputToD1IsStoredAndInputStillScans) {
  ports[0xD0] = 0xFE;
  kbd_base[0] = 0x04;
  do_out(0xD1, 0x00);
  EXPECT_EQ(ports[0xD1], 0x00);
  // The stored 0x00 is ignored here: row 0 is selected by 0xFE, and ~0x04 gives 0xFB.
  EXPECT_EQ(do_in(0xD1), 0xFB);
}

// The emulated program sees a key change at its next input; nothing is latched.
TEST_F(PortsTest, EveryInputScansAnew) {
  ports[0xD0] = 0xFE;
  ports[0xD2] = 0x0E;
  EXPECT_EQ(do_in(0xD1), 0xFF);
  // With nothing held, the high nibble is 0xF and the low nibble is the E of latch 0xD2.
  EXPECT_EQ(do_in(0xD2), 0xFE);
  kbd_base[0] = 0x01;
  kbd_ext[0] = 0x02;
  EXPECT_EQ(do_in(0xD1), 0xFE);
  EXPECT_EQ(do_in(0xD2), 0xDE);
  kbd_base[0] = 0x00;
  kbd_ext[0] = 0x00;
  EXPECT_EQ(do_in(0xD1), 0xFF);
  EXPECT_EQ(do_in(0xD2), 0xFE);
}

TEST_F(PortsTest, InputChangesNothing) {
  for (int r = 0; r < 8; ++r) kbd_base[r] = static_cast<uint8_t>(0x11 * r);
  for (int r = 0; r < 4; ++r) kbd_ext[r] = static_cast<uint8_t>(0x33 * r);
  // After the reset, the dirty range is empty, with DirtyLow 0x3FFF above DirtyHigh 0. The checks
  // below expect it unchanged.
  ResetScreenUpdateState();
  const std::vector<uint8_t> latches = Latches();
  const std::vector<uint8_t> base(kbd_base, kbd_base + 8), ext(kbd_ext, kbd_ext + 4);
  // Every one of the 256 port numbers is read, which covers both keyboard ports and all their
  // aliases.
  for (int32_t p = 0; p < 256; ++p) do_in(p);
  EXPECT_EQ(Latches(), latches);
  EXPECT_EQ(std::vector<uint8_t>(kbd_base, kbd_base + 8), base);
  EXPECT_EQ(std::vector<uint8_t>(kbd_ext, kbd_ext + 4), ext);
  EXPECT_EQ(RedrawAllPending, 0);
  EXPECT_EQ(VideoDirty, 0);
  EXPECT_EQ(DirtyLow, 0x3FFFu);
  EXPECT_EQ(DirtyHigh, 0u);
}

// ---- Row readers ----

// The interpreter's and the keyboard unit's copies behave alike, also outside the matrix.
TEST_F(PortsTest, BothRowReaderCopiesAgree) {
  // Each row gets a distinct value, so a reader that returns the wrong row fails the comparison.
  for (int r = 0; r < 8; ++r) kbd_base[r] = static_cast<uint8_t>(0x80 >> r | 0x01);
  for (int r = 0; r < 4; ++r) kbd_ext[r] = static_cast<uint8_t>(0xF0 | r);
  // Two rows below and two above the valid range check that a row outside the matrix reads 0 in
  // both copies.
  for (int32_t row = -2; row < 10; ++row) {
    SCOPED_TRACE(row);
    const int32_t want = row >= 0 && row < 8 ? kbd_base[row] : 0;
    EXPECT_EQ(fkbd_base(row), want);
    EXPECT_EQ(keyboard_unit::fkbd_base(row), want);
  }
  for (int32_t row = -2; row < 6; ++row) {
    SCOPED_TRACE(row);
    const int32_t want = row >= 0 && row < 4 ? kbd_ext[row] : 0;  // bits 4-7 included
    EXPECT_EQ(fkbd_ext(row), want);
    EXPECT_EQ(keyboard_unit::fkbd_ext(row), want);
  }
}

}  // namespace
