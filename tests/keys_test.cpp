// Tests of the built-in key layout tables, the table lookup that follows the key layout selector,
// the setting and clearing of keyboard matrix bits from matrix codes, and key presses and releases.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>

#include "built_in_key_tables.h"
#include "key_layout.h"
#include "keyboard_matrix.h"

namespace {

struct LayoutRow {
  int vk;
  uint16_t table1, table2;
};

// Every mapped key of the two built-in layouts; every other virtual-key code names no key.
constexpr LayoutRow kLayout[] = {
    {0x08, 0x23FF, 0x23FF},
    {0x09, 0x04FF, 0x04FF},
    {0x0D, 0x13FF, 0x13FF},
    {0x10, 0x70FF, 0x70FF},
    {0x11, 0x61FF, 0x35FF},
    {0x12, 0x62FF, 0x62FF},
    {0x1B, 0x40FF, 0x40FF},
    {0x20, 0x30FF, 0x30FF},
    {0x21, 0x14FF, 0x14FF},
    {0x22, 0xFF10, 0xFF10},
    {0x23, 0x34FF, 0x34FF},
    {0x24, 0xFF20, 0xFFFF},
    {0x25, 0xFF32, 0xFF32},
    {0x26, 0xFF31, 0xFF31},
    {0x27, 0xFF30, 0xFF30},
    {0x28, 0xFF33, 0xFF33},
    {0x2D, 0x03FF, 0x03FF},
    // digits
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
    // letters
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
    // F1..F12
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
    // punctuation
    {0xBA, 0x15FF, 0x26FF},
    {0xBB, 0x72FF, 0x37FF},
    {0xBC, 0x37FF, 0x31FF},
    {0xBD, 0x05FF, 0x05FF},
    {0xBE, 0x24FF, 0x32FF},
    {0xBF, 0x36FF, 0x36FF},
    {0xC0, 0x60FF, 0x60FF},
    {0xDB, 0x11FF, 0x16FF},
    {0xDC, 0x25FF, 0x24FF},
    {0xDD, 0x12FF, 0x15FF},
    {0xDE, 0x32FF, 0x25FF},
};

using Matrix = std::pair<std::array<uint8_t, 8>, std::array<uint8_t, 4>>;

Matrix ReadMatrix() {
  Matrix m;
  std::memcpy(m.first.data(), kbd_base, 8);
  std::memcpy(m.second.data(), kbd_ext, 4);
  return m;
}

void FillMatrix(uint8_t value) {
  std::memset(kbd_base, value, sizeof kbd_base);
  std::memset(kbd_ext, value, sizeof kbd_ext);
}

// Runs with the built-in tables (InitKeyTables in an empty working directory) and a clear
// matrix and selector.
class KeyLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBuiltInKeyTables(); }
  void SetUp() override {
    ReleaseAllKeys();  // an empty matrix, and no press remembered
    Mem48669 = 0;
  }
  void TearDown() override { SetUp(); }
};

TEST_F(KeyLayoutTest, BuiltInTablesHoldExactlyTheListedCodes) {
  uint16_t expected1[256], expected2[256];
  std::fill(std::begin(expected1), std::end(expected1), 0xFFFF);
  std::fill(std::begin(expected2), std::end(expected2), 0xFFFF);
  for (const LayoutRow& row : kLayout) {
    expected1[row.vk] = row.table1;
    expected2[row.vk] = row.table2;
  }
  for (int vk = 0; vk < 256; ++vk) {
    EXPECT_EQ(KeyTable1[vk], expected1[vk]) << "vk 0x" << std::hex << vk;
    EXPECT_EQ(KeyTable2[vk], expected2[vk]) << "vk 0x" << std::hex << vk;
  }
}

// What the layouts reach, counted from the tables themselves.
TEST_F(KeyLayoutTest, BuiltInTablesReachDistinctPositions) {
  const auto positions = [](const uint16_t* table, std::set<int>& main, std::set<int>& extra) {
    for (int vk = 0; vk < 256; ++vk) {
      const uint16_t code = table[vk];
      if (code == 0xFFFF) continue;
      if ((code & 0xFF) == 0xFF) {
        EXPECT_TRUE(main.insert(code >> 8).second) << "twice: 0x" << std::hex << code;
      } else {
        EXPECT_EQ(code >> 8, 0xFF);
        EXPECT_TRUE(extra.insert(code & 0xFF).second) << "twice: 0x" << std::hex << code;
      }
    }
  };
  std::set<int> main1, extra1, main2, extra2;
  positions(KeyTable1, main1, extra1);
  positions(KeyTable2, main2, extra2);
  EXPECT_EQ(main1.size(), 59u);
  EXPECT_EQ(main2.size(), 59u);
  EXPECT_EQ(extra1.size(), 16u);
  EXPECT_EQ(extra2.size(), 15u);
  for (int row = 0; row < 4; ++row) {
    for (int bit = 0; bit < 4; ++bit) EXPECT_TRUE(extra1.count(row << 4 | bit));
  }
  for (int unreached : {0x33, 0x50, 0x51}) {
    EXPECT_FALSE(main1.count(unreached) || main2.count(unreached)) << std::hex << unreached;
  }
  for (int only1 : {0x00, 0x61}) EXPECT_TRUE(main1.count(only1) && !main2.count(only1));
  for (int only2 : {0x16, 0x35}) EXPECT_TRUE(main2.count(only2) && !main1.count(only2));
  EXPECT_TRUE(extra1.count(0x20) && !extra2.count(0x20));

  int agree = 0, differ = 0;
  for (const LayoutRow& row : kLayout) ++(row.table1 == row.table2 ? agree : differ);
  EXPECT_EQ(agree, 39);
  EXPECT_EQ(differ, 37);
}

TEST_F(KeyLayoutTest, LookupFollowsBit7OfSelectorAtEveryCall) {
  struct Case {
    int32_t selector;
    uint16_t vk, code;
  };
  const Case cases[] = {
      {0x00, 0x41, 0x64FF},   {0x7F, 0x41, 0x64FF},  {0x80, 0x41, 0x67FF}, {0xFF, 0x41, 0x67FF},
      {0x100, 0x41, 0x64FF},  {0x180, 0x41, 0x67FF}, {-1, 0x41, 0x67FF},   {0x00, 0x48, 0xFFFF},
      {0x80, 0x48, 0x20FF},   {0x80, 0x24, 0xFFFF},  {0x80, 0x36, 0xFFFF}, {0x00, 0x24, 0xFF20},
      {0x00, 0x36, 0x00FF},   {0x00, 0x10, 0x70FF},  {0x80, 0x10, 0x70FF}, {0x00, 0x2E, 0xFFFF},
      {0x80, 0x2E, 0xFFFF},   {0x00, 0x13, 0xFFFF},  {0x80, 0x13, 0xFFFF}, {0x00, 0x100, 0xFFFF},
      {0x80, 0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases) {
    Mem48669 = c.selector;
    EXPECT_EQ(KeyToMatrixCode(c.vk), c.code)
        << std::hex << "selector 0x" << c.selector << " vk 0x" << c.vk;
  }
}

TEST_F(KeyLayoutTest, SetMatrixKeyChangesOnlyTheNamedBits) {
  struct Case {
    uint16_t code;
    Matrix named;  // the bits the code names
  };
  const auto only = [](int base_row, int base_bit, int ext_row, int ext_bit) {
    Matrix m{};
    if (base_row >= 0) m.first[base_row] = static_cast<uint8_t>(1 << base_bit);
    if (ext_row >= 0) m.second[ext_row] = static_cast<uint8_t>(1 << ext_bit);
    return m;
  };
  const Matrix none{};
  const Case cases[] = {
      {0xFFFF, none},
      {0x70FF, only(7, 0, -1, 0)},
      {0x77FF, only(7, 7, -1, 0)},
      {0xFF31, only(-1, 0, 3, 1)},
      {0x2513, only(2, 5, 1, 3)},
      {0x08FF, none},  // main bit 8
      {0x80FF, none},  // main row 8
      {0xF0FF, none},  // main row 15
      {0x0FFF, none},  // main bit 15
      {0xFF40, none},  // extra row 4
      {0xFFF0, none},  // extra row 15
      {0xFF08, none},  // extra bit 8
      {0x0008, only(0, 0, -1, 0)},
      {0x8033, only(-1, 0, 3, 3)},
      {0xFF07, only(-1, 0, 0, 7)},  // a bit no keyboard port shows
      {0x0000, only(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
    Matrix cleared = c.named;
    for (auto& row : cleared.first) row = static_cast<uint8_t>(~row);
    for (auto& row : cleared.second) row = static_cast<uint8_t>(~row);

    FillMatrix(0x00);
    SetMatrixKey(c.code, true);
    EXPECT_EQ(ReadMatrix(), c.named) << "down from clear";
    SetMatrixKey(c.code, false);
    EXPECT_EQ(ReadMatrix(), none) << "up after down";

    FillMatrix(0xFF);
    SetMatrixKey(c.code, false);
    EXPECT_EQ(ReadMatrix(), cleared) << "up from all held";
    SetMatrixKey(c.code, true);
    EXPECT_EQ(ReadMatrix(),
              Matrix({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}}))
        << "down after up";
  }
}

TEST_F(KeyLayoutTest, PressesAreNotCounted) {
  SetMatrixKey(0x70FF, true);
  SetMatrixKey(0x70FF, true);
  SetMatrixKey(0x70FF, false);
  EXPECT_EQ(kbd_base[7], 0);
}

// The lookup follows the selector at every call, but a release clears what the key's presses set,
// not what the table in force names for it now.
TEST_F(KeyLayoutTest, ReleaseClearsWhatThePressSetWhateverTableIsInForce) {
  const uint16_t kA = 0x41, kF = 0x46;
  PressKey(kF);  // 0x67FF: row 6 bit 7
  PressKey(kA);  // 0x64FF: row 6 bit 4
  EXPECT_EQ(kbd_base[6], 0x90);
  Mem48669 = 0x80;
  EXPECT_EQ(KeyToMatrixCode(kA), 0x67FF);  // F's position under the first table
  ReleaseKey(kA);
  EXPECT_EQ(kbd_base[6], 0x80);  // F stays held

  PressKey(kA);  // 0x67FF again, which F holds too
  Mem48669 = 0x00;
  ReleaseKey(kA);
  EXPECT_EQ(kbd_base[6], 0x00);  // nothing is counted: one release clears the shared position
  ReleaseKey(kF);
  EXPECT_EQ(kbd_base[6], 0x00);
}

// Codes outside the tables name no key, pressed or released.
TEST_F(KeyLayoutTest, PressAndReleaseIgnoreCodesOutsideTheTables) {
  PressKey(0x141);
  EXPECT_EQ(kbd_base[6], 0x00);
  PressKey(0x41);
  ReleaseKey(0x141);
  EXPECT_EQ(kbd_base[6], 0x10);
}

}  // namespace
