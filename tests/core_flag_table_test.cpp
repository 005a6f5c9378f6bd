// Tests of the flag masks and the sign/zero/parity table.
#include <bit>
#include <cstdint>
#include <set>
#include <vector>

#include "core_fixture.h"

namespace {

using FlagTableTest = CoreTest;

TEST_F(FlagTableTest, MasksHaveTheirBits) {
  SetFlagMasks();
  EXPECT_EQ(FlagS, 0x80);
  EXPECT_EQ(FlagZ, 0x40);
  EXPECT_EQ(FlagBit5, 0x20);
  EXPECT_EQ(FlagAC, 0x10);
  EXPECT_EQ(FlagBit3, 0x08);
  EXPECT_EQ(FlagP, 0x04);
  EXPECT_EQ(FlagBit1, 0x02);
  EXPECT_EQ(FlagCY, 0x01);
}

TEST_F(FlagTableTest, Entries) {
  SetFlagMasks();
  MakeFlagTable();
  struct {
    int index, entry;
  } const cases[] = {{0x00, 0x46}, {0x01, 0x02}, {0x03, 0x06}, {0x40, 0x02}, {0x7F, 0x02},
                     {0x80, 0x82}, {0x81, 0x86}, {0xC0, 0x86}, {0xFE, 0x82}, {0xFF, 0x86}};
  for (const auto& c : cases) EXPECT_EQ(FlagTable[c.index], c.entry) << "index " << c.index;
}

// Every entry is bit 1, plus P for an even number of 1 bits, S for bit 7 and Z for zero: only
// five values occur.
TEST_F(FlagTableTest, EveryEntryIsOneOfFiveValues) {
  SetFlagMasks();
  MakeFlagTable();
  std::set<int> values;
  for (int i = 0; i < 256; ++i) {
    const bool even = std::popcount(static_cast<unsigned>(i)) % 2 == 0;
    const int want = i == 0 ? 0x46 : i < 0x80 ? (even ? 0x06 : 0x02) : (even ? 0x86 : 0x82);
    EXPECT_EQ(FlagTable[i], want) << "index " << i;
    values.insert(FlagTable[i]);
  }
  EXPECT_EQ(values, (std::set<int>{0x02, 0x06, 0x46, 0x82, 0x86}));
}

// The table is built from the masks as they stand: built before them, it holds zeros.
TEST_F(FlagTableTest, TableIsBuiltFromTheMasks) {
  MakeFlagTable();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(FlagTable[i], 0) << "index " << i;
  SetFlagMasks();
  FlagZ = 0;
  MakeFlagTable();
  EXPECT_EQ(FlagTable[0x00], 0x06);
  EXPECT_EQ(FlagTable[0x80], 0x82);
}

TEST_F(FlagTableTest, BuildingAgainGivesTheSameMasksAndTable) {
  SetFlagMasks();
  MakeFlagTable();
  const std::vector<int32_t> masks = {FlagS,    FlagZ, FlagBit5, FlagAC,
                                      FlagBit3, FlagP, FlagBit1, FlagCY};
  const std::vector<uint16_t> table(FlagTable, FlagTable + 256);
  SetFlagMasks();
  MakeFlagTable();
  EXPECT_EQ(
      (std::vector<int32_t>{FlagS, FlagZ, FlagBit5, FlagAC, FlagBit3, FlagP, FlagBit1, FlagCY}),
      masks);
  EXPECT_EQ(std::vector<uint16_t>(FlagTable, FlagTable + 256), table);
}

}  // namespace
