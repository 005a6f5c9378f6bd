// Tests of the colour table: the pixel layout of a video byte and the colours each palette byte
// gives the four colour indexes.
#include <gtest/gtest.h>

#include <cstring>

#include "color_table.h"

namespace {

// Colours are 0x00BBGGRR, red in the low byte and blue in the high one.
constexpr TColor kBlack = 0x000000, kRed = 0x0000FF, kGreen = 0x00FF00, kYellow = 0x00FFFF,
                 kBlue = 0xFF0000, kMagenta = 0xFF00FF, kCyan = 0xFFFF00, kWhite = 0xFFFFFF;

bool Bit(int value, int n) { return (value >> n) & 1; }

// The colour of colour index `index` under palette byte `p`, one component at a time.
TColor ExpectedColor(int p, int index) {
  bool red = false, green = false, blue = false;
  // Every index takes red from bit 4, green from bit 5 and blue from bit 6 of p; bits 3 and 2 also
  // act on index 0's red and blue, bit 0 on index 2's red and bit 1 on index 3's green. With p =
  // 0x8F (bits 0 to 3 set, 4 to 6 clear) the four indexes give black, green, blue and red.
  switch (index) {
    case 0: red = Bit(p, 4) == Bit(p, 3), green = Bit(p, 5), blue = Bit(p, 6) == Bit(p, 2); break;
    case 1: red = Bit(p, 4), green = !Bit(p, 5), blue = Bit(p, 6); break;
    case 2: red = Bit(p, 4) == Bit(p, 0), green = Bit(p, 5), blue = !Bit(p, 6); break;
    case 3: red = !Bit(p, 4), green = Bit(p, 5) == Bit(p, 1), blue = Bit(p, 6); break;
  }
  return (red ? kRed : 0) | (green ? kGreen : 0) | (blue ? kBlue : 0);
}

// Colour index of pixel k of a video byte: low bit from the high nibble, high bit from the low.
int PixelIndex(int b, int k) {
  // b = 0x88 sets bits 7 and 3, so pixel 0 has index 1 | 1 << 1 = 3 and pixels 1 to 3 have index
  // 0.
  static constexpr int kLowBit[4] = {7, 6, 5, 4}, kHighBit[4] = {3, 2, 1, 0};
  return Bit(b, kLowBit[k]) | Bit(b, kHighBit[k]) << 1;
}

class ColorTableTest : public ::testing::Test {
 protected:
  // Built once for the suite; every test reads the tables it fills.
  static void SetUpTestSuite() { BuildColorTable(); }
};

TEST_F(ColorTableTest, BaseColorsAreBlackGreenBlueRed) {
  EXPECT_EQ(BaseColors[0], kBlack);
  EXPECT_EQ(BaseColors[1], kGreen);
  EXPECT_EQ(BaseColors[2], kBlue);
  EXPECT_EQ(BaseColors[3], kRed);
}

TEST_F(ColorTableTest, PaletteColorMatchesPerComponentRuleForEveryPaletteByte) {
  for (int p = 0; p < 256; ++p) {
    for (int index = 0; index < 4; ++index) {
      ASSERT_EQ(PaletteColor(static_cast<uint8_t>(p), BaseColors[index]), ExpectedColor(p, index))
          << "palette 0x" << std::hex << p << " index " << index;
    }
  }
}

// All 256 × 256 × 4 = 262,144 entries; ASSERT stops at the first wrong one.
TEST_F(ColorTableTest, EveryEntryMatchesPerComponentRule) {
  for (int p = 0; p < 256; ++p) {
    for (int b = 0; b < 256; ++b) {
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(ColorTable[p][b][k], ExpectedColor(p, PixelIndex(b, k)))
            << std::hex << "palette 0x" << p << " byte 0x" << b << " pixel " << k;
      }
    }
  }
}

TEST_F(ColorTableTest, WorkedRows) {
  struct Row {
    uint8_t palette;
    TColor colors[4];  // colour indexes 0..3
  };
  // Written out by hand, so a wrong ExpectedColor cannot pass unseen.
  const Row rows[] = {
      {0x8F, {kBlack, kGreen, kBlue, kRed}},         {0x0F, {kBlack, kGreen, kBlue, kRed}},
      {0x0E, {kBlack, kGreen, kMagenta, kRed}},      {0x0D, {kBlack, kGreen, kBlue, kYellow}},
      {0x0C, {kBlack, kGreen, kMagenta, kYellow}},   {0x0B, {kBlue, kGreen, kBlue, kRed}},
      {0x07, {kRed, kGreen, kBlue, kRed}},           {0x03, {kMagenta, kGreen, kBlue, kRed}},
      {0x00, {kMagenta, kGreen, kMagenta, kYellow}}, {0x80, {kMagenta, kGreen, kMagenta, kYellow}},
      {0x10, {kBlue, kYellow, kBlue, kGreen}},       {0x20, {kWhite, kBlack, kWhite, kRed}},
      {0x40, {kRed, kCyan, kRed, kWhite}},           {0x70, {kGreen, kMagenta, kGreen, kBlue}},
      {0x7F, {kWhite, kMagenta, kYellow, kCyan}},
  };
  // Video bytes whose four pixels all show one colour index.
  const uint8_t uniform_bytes[4] = {0x00, 0xF0, 0x0F, 0xFF};
  // 0xF0 gives index 1 to all four pixels: each low bit comes from the set high nibble, each high
  // bit from the clear low nibble.
  for (const Row& row : rows) {
    for (int index = 0; index < 4; ++index) {
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ColorTable[row.palette][uniform_bytes[index]][k], row.colors[index])
            << std::hex << "palette 0x" << int{row.palette} << " index " << index << " pixel " << k;
      }
    }
  }
}

TEST_F(ColorTableTest, PixelLayoutOfMixedBytes) {
  struct Case {
    uint8_t palette, byte;
    TColor pixels[4];
  };
  // The last case, 0x0C, differs from 0x8F in bits 0, 1 and 7; of the indexes this byte uses, only
  // index 2 changes, from blue to magenta.
  const Case cases[] = {
      {0x8F, 0x88, {kRed, kBlack, kBlack, kBlack}},   // index 3, 0, 0, 0
      {0x8F, 0x12, {kBlack, kBlack, kBlue, kGreen}},  // index 0, 0, 2, 1
      {0x8F, 0x84, {kGreen, kBlue, kBlack, kBlack}},  // index 1, 2, 0, 0
      {0x8F, 0x17, {kBlack, kBlue, kBlue, kRed}},     // index 0, 2, 2, 3
      {0x0C, 0x12, {kBlack, kBlack, kMagenta, kGreen}},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(ColorTable[c.palette][c.byte][k], c.pixels[k])
          << std::hex << "palette 0x" << int{c.palette} << " byte 0x" << int{c.byte} << " pixel "
          << k;
    }
  }
}

TEST_F(ColorTableTest, Bit7OfPaletteBytePlaysNoPart) {
  for (int p = 0; p < 128; ++p) {
    // memcmp covers the whole [256][4] slice of one palette byte at once.
    EXPECT_EQ(std::memcmp(ColorTable[p], ColorTable[p | 0x80], sizeof ColorTable[p]), 0)
        << "palette 0x" << std::hex << p;
  }
}

TEST_F(ColorTableTest, GreenIndexDependsOnlyOnInversionBits) {
  for (int p = 0; p < 256; ++p) {
    // Byte 0xF0, pixel 0 is index 1, whose rule reads only bits 4 to 6; p & 0x70 keeps just those.
    EXPECT_EQ(ColorTable[p][0xF0][0], ColorTable[p & 0x70][0xF0][0]) << std::hex << p;
  }
  // With every bit clear, index 1 has only green on, through !Bit(p, 5).
  EXPECT_EQ(ColorTable[0x00][0xF0][0], kGreen);
}

}  // namespace
