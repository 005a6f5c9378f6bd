// The default machine image, the keyboard and colour test card: the composed image file's blocks,
// and the card run headless through the machine core (drawing, keys, layout switch, palette step).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "i8080.h"
#include "keyboard_matrix.h"
#include "machine_image.h"
#include "machine_state.h"
#include "memory_map.h"

namespace {

constexpr int32_t kTick = 70000;  // T-states of one emulation tick
constexpr uint16_t kEntry = 0x8000;

// Fill bytes of the card: four pixels of one colour index.
constexpr uint8_t kIndex0 = 0x00, kIndex1 = 0xF0, kIndex2 = 0x0F, kIndex3 = 0xFF;
constexpr uint8_t kUnlit = kIndex2;  // blue under palette 0x8F
constexpr uint8_t kLit = kIndex3;    // red under palette 0x8F

// The card's layout in video bytes: x counts bytes (4 pixels), y pixel rows.
struct Box {
  int x, y, width, height;
};
Box MainCell(int row, int bit) { return {2 + 5 * bit, 14 + 20 * row, 4, 16}; }
Box ExtraCell(int row, int bit) { return {44 + 5 * bit, 14 + 20 * row, 4, 16}; }
Box TableBox(int table) { return {table == 1 ? 49 : 57, 110, 5, 16}; }
Box PaletteBox(int step) { return {8 + 7 * step, 180, 5, 12}; }
Box ColourBar(int index) { return {16 * index, 210, 16, 36}; }

// F1 and F2: extra row 1, bits 2 and 3, the same position in both key layout tables.
constexpr int kFKeyRow = 1;
constexpr uint8_t kF1 = 0x04, kF2 = 0x08;

const std::vector<uint8_t>& ImageFile() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(LUMBREK_TESTCARD_IMAGE, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// The colour index of pixel (x, y): bit 7-k of its byte plus twice bit 3-k.
int PixelIndex(int x, int y) {
  const uint8_t b = video[64 * y + x / 4];
  const int k = x % 4;
  return ((b >> (7 - k)) & 1) + 2 * ((b >> (3 - k)) & 1);
}

// Whether every byte of `box` holds `value`; names the first byte that doesn't.
testing::AssertionResult Filled(const Box& box, uint8_t value) {
  for (int y = box.y; y < box.y + box.height; ++y) {
    for (int x = box.x; x < box.x + box.width; ++x) {
      if (video[64 * y + x] != value) {
        return testing::AssertionFailure()
               << "video byte at x " << x << ", y " << y << " is 0x" << std::hex
               << int(video[64 * y + x]) << ", not 0x" << int(value);
      }
    }
  }
  return testing::AssertionSuccess();
}

class TestCard : public testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint8_t>& image = ImageFile();
    ASSERT_EQ(image.size(), kImageSize) << LUMBREK_TESTCARD_IMAGE;
    std::copy_n(&image[kImageMemoryOffset], kMemorySize, memory);
    std::copy_n(&image[kImageVideoOffset], kVideoSize, video);
    std::copy_n(&image[kImagePortsOffset], kPortCount, ports);
    std::copy_n(&image[kImageRegsOffset], 12, Regs + 1);
    std::fill(std::begin(kbd_base), std::end(kbd_base), 0);
    std::fill(std::begin(kbd_ext), std::end(kbd_ext), 0);
    std::fill(std::begin(VideoShadow), std::end(VideoShadow), 0);
    SetMem48669(0);
    ResetScreenState();
    ResetComp();
    Run(10);  // the whole card takes a few ticks to draw
  }

  static void Run(int ticks) {
    for (int i = 0; i < ticks; ++i) i8080_do_opcodes(kTick);
  }

  static void ResetScreenState() {
    RedrawAllPending = 0;
    VideoDirty = 0;
    DirtyLow = 0x3FFF;
    DirtyHigh = 0;
  }

  // Holds or releases a key, then gives the card a tick to see it.
  static void Key(uint8_t* row, uint8_t bit_mask, bool down) {
    *row = down ? (*row | bit_mask) : (*row & ~bit_mask);
    Run(1);
  }
  static void Tap(uint8_t bit_mask) {
    Key(&kbd_ext[kFKeyRow], bit_mask, true);
    Key(&kbd_ext[kFKeyRow], bit_mask, false);
  }

  // Every matrix cell lit exactly where `lit` says (main rows 0-7, then extra rows 0-3).
  static testing::AssertionResult Cells(const uint8_t (&lit)[12]) {
    for (int row = 0; row < 12; ++row) {
      for (int bit = 0; bit < (row < 8 ? 8 : 4); ++bit) {
        const Box box = row < 8 ? MainCell(row, bit) : ExtraCell(row - 8, bit);
        const bool on = (lit[row] >> bit) & 1;
        auto r = Filled(box, on ? kLit : kUnlit);
        if (!r) {
          return r << " (" << (row < 8 ? "main" : "extra") << " row " << row % 8 << ", bit " << bit
                   << (on ? ", held)" : ", up)");
        }
      }
    }
    return testing::AssertionSuccess();
  }
};

TEST(TestCardImage, BlocksHoldTheStartStateOfEveryImage) {
  const std::vector<uint8_t>& image = ImageFile();
  ASSERT_EQ(image.size(), 82188u) << LUMBREK_TESTCARD_IMAGE;

  const std::vector<uint8_t> regs(image.begin() + 0x14100, image.end());
  EXPECT_EQ(regs, (std::vector<uint8_t>{0x00, 0x00, 0x40, 0x00, 0x9C, 0x01, 0x00, 0x02, 0xB2, 0xAF,
                                        kEntry & 0xFF, kEntry >> 8}));

  for (int latch = 0; latch < 256; ++latch) {
    uint8_t expected = 0xFF;
    switch (latch) {
      case 0xC0: expected = 0x00; break;
      case 0xC1: expected = 0x8F; break;
      case 0xC3: expected = 0x88; break;
      case 0xD0: expected = 0xFE; break;
      case 0xD2: expected = 0x00; break;
      case 0xD3: expected = 0x8A; break;
    }
    EXPECT_EQ(image[0x14000 + latch], expected) << "latch 0x" << std::hex << latch;
  }

  EXPECT_TRUE(std::all_of(&image[0x10000], &image[0x14000], [](uint8_t b) { return b == 0; }))
      << "video block";
  EXPECT_EQ(image[0xBE1D], 0x00);
  // The program lives in 0x8000-0xAFFF; everything else in memory is zero.
  EXPECT_TRUE(std::all_of(&image[0], &image[0x8000], [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(&image[0xB000], &image[0x10000], [](uint8_t b) { return b == 0; }));
  EXPECT_NE(image[kEntry], 0x00) << "no program at the entry point";
}

TEST_F(TestCard, DrawsTheCardThroughTheVideoWindow) {
  EXPECT_EQ(ports[0xC2] & 0x02, 0) << "video window still out";
  EXPECT_EQ(ports[0xC1], 0x8F);
  const uint8_t none[12] = {};
  EXPECT_TRUE(Cells(none));
  EXPECT_TRUE(Filled(TableBox(1), kLit));
  EXPECT_TRUE(Filled(TableBox(2), kUnlit));
  EXPECT_TRUE(Filled(PaletteBox(0), kLit));
  for (int step = 1; step < 8; ++step) EXPECT_TRUE(Filled(PaletteBox(step), kUnlit)) << step;
  const uint8_t bar[4] = {kIndex0, kIndex1, kIndex2, kIndex3};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Filled(ColourBar(i), bar[i])) << "colour bar " << i;
  // The labels (bit numbers above the main grid) are drawn in colour index 1.
  int label_pixels = 0;
  for (int y = 6; y < 11; ++y) {
    for (int x = 8; x < 168; ++x) {
      const int index = PixelIndex(x, y);
      EXPECT_TRUE(index == 0 || index == 1) << x << "," << y;
      label_pixels += index == 1;
    }
  }
  EXPECT_GT(label_pixels, 8 * 5);
  // Drawn through the window, so memory below it is untouched.
  EXPECT_TRUE(std::all_of(&memory[0], &memory[0x8000], [](uint8_t b) { return b == 0; }));
}

TEST_F(TestCard, EveryHeldKeyLightsItsOwnCellUntilReleased) {
  for (int row = 0; row < 12; ++row) {
    for (int bit = 0; bit < (row < 8 ? 8 : 4); ++bit) {
      SCOPED_TRACE(testing::Message()
                   << (row < 8 ? "main" : "extra") << " row " << row % 8 << ", bit " << bit);
      uint8_t* matrix_row = row < 8 ? &kbd_base[row] : &kbd_ext[row - 8];
      uint8_t lit[12] = {};
      lit[row] = uint8_t(1 << bit);
      Key(matrix_row, lit[row], true);
      ASSERT_TRUE(Cells(lit));
      const Box cell = row < 8 ? MainCell(row, bit) : ExtraCell(row - 8, bit);
      EXPECT_EQ(PixelIndex(4 * cell.x + 7, cell.y + 7), 3);
      Key(matrix_row, lit[row], false);
      const uint8_t none[12] = {};
      ASSERT_TRUE(Cells(none));
    }
  }
}

TEST_F(TestCard, SeveralHeldKeysLightTogether) {
  kbd_base[0] = 0x81;
  kbd_base[7] = 0x18;
  kbd_ext[3] = 0x0F;
  kbd_ext[0] = 0xF1;  // bits 4-7 of an extra row never reach the port
  Run(1);
  EXPECT_TRUE(Cells({0x81, 0, 0, 0, 0, 0, 0, 0x18, 0x01, 0, 0, 0x0F}));
  kbd_base[0] = 0x01;
  kbd_ext[3] = 0x04;
  Run(1);
  EXPECT_TRUE(Cells({0x01, 0, 0, 0, 0, 0, 0, 0x18, 0x01, 0, 0, 0x04}));
}

TEST_F(TestCard, RedrawsOnlyWhatChanged) {
  // Make every video byte differ from the drawn copy, so any write at all marks the screen.
  std::fill(std::begin(VideoShadow), std::end(VideoShadow), 0x55);
  ResetScreenState();
  Run(3);
  EXPECT_EQ(VideoDirty, 0) << "idle card wrote video at 0x" << std::hex << DirtyLow;
  EXPECT_EQ(RedrawAllPending, 0);

  kbd_base[5] = 0x04;
  Run(1);
  const Box cell = MainCell(5, 2);
  EXPECT_EQ(VideoDirty, 1);
  EXPECT_EQ(DirtyLow, uint32_t(64 * cell.y + cell.x));
  EXPECT_EQ(DirtyHigh, uint32_t(64 * (cell.y + cell.height - 1) + cell.x + cell.width - 1));
}

TEST_F(TestCard, F1SwitchesTheKeyLayoutTableOncePerPress) {
  struct Step {
    uint8_t selector;
    int lit_box;
  };
  for (const Step expected : {Step{0x80, 2}, Step{0x00, 1}, Step{0x80, 2}}) {
    Key(&kbd_ext[kFKeyRow], kF1, true);
    Run(3);  // held: no repeat
    EXPECT_EQ(memory[kKeyLayoutSelectorAddress], expected.selector);
    EXPECT_EQ(Mem48669, expected.selector);
    EXPECT_TRUE(Filled(TableBox(expected.lit_box), kLit));
    EXPECT_TRUE(Filled(TableBox(3 - expected.lit_box), kUnlit));
    Key(&kbd_ext[kFKeyRow], kF1, false);
    EXPECT_EQ(Mem48669, expected.selector) << "release switched the table";
  }
  EXPECT_EQ(ports[0xC1], 0x8F) << "F1 changed the palette";
}

TEST_F(TestCard, F2StepsThePaletteThroughSeveralAndBack) {
  std::vector<uint8_t> seen = {ports[0xC1]};
  for (int step = 1; step <= 8; ++step) {
    RedrawAllPending = 0;
    Tap(kF2);
    EXPECT_EQ(RedrawAllPending, 1) << "no output to the palette latch";
    EXPECT_TRUE(Filled(PaletteBox(step % 8), kLit)) << step;
    EXPECT_TRUE(Filled(PaletteBox((step + 7) % 8), kUnlit)) << step;
    if (ports[0xC1] == 0x8F) break;
    seen.push_back(ports[0xC1]);
  }
  EXPECT_EQ(ports[0xC1], 0x8F) << "never came back to the standard palette";
  EXPECT_GE(seen.size(), 4u);
  EXPECT_EQ(std::set<uint8_t>(seen.begin(), seen.end()).size(), seen.size())
      << "a palette repeats within the cycle";
  // Palettes differ in colour, not only in bit 7, which plays no part.
  std::set<uint8_t> colours;
  for (uint8_t p : seen) colours.insert(p & 0x7F);
  EXPECT_EQ(colours.size(), seen.size());
  EXPECT_EQ(Mem48669, 0) << "F2 switched the table";
}

}  // namespace
