// Tests of the processor reset and of loading the image that an executable carries before the
// build step has written one (all zero). Loading a written image is tested on the image probe.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core_fixture.h"

namespace {

// Every variable that ResetComp must leave alone, captured for comparison.
struct Untouched {
  std::vector<uint8_t> memory_, video_, ports_, regs_, shadow_, base_, ext_;
  int32_t video_dirty, mem48669, cycle_budget;
  uint32_t dirty_low, dirty_high;

  static Untouched Capture() {
    return {{memory, memory + kMemorySize},
            {video, video + kVideoSize + 1},
            {ports, ports + kPortCount + 1},
            {Regs, Regs + 13},
            {VideoShadow, VideoShadow + kVideoSize + 1},
            {kbd_base, kbd_base + 8},
            {kbd_ext, kbd_ext + 4},
            VideoDirty,
            Mem48669,
            CycleBudget,
            DirtyLow,
            DirtyHigh};
  }
  bool operator==(const Untouched&) const = default;
};

class ResetTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    for (int a = 0; a < kMemorySize; ++a) memory[a] = static_cast<uint8_t>(a * 5 + 3);
    for (int o = 0; o <= kVideoSize; ++o) video[o] = static_cast<uint8_t>(o * 11 + 1);
    for (int o = 0; o <= kVideoSize; ++o) VideoShadow[o] = static_cast<uint8_t>(o * 17 + 2);
    for (int i = 0; i <= kPortCount; ++i) ports[i] = static_cast<uint8_t>(i ^ 0xA5);
    for (int r = 0; r < 8; ++r) kbd_base[r] = static_cast<uint8_t>(1 << r);
    for (int r = 0; r < 4; ++r) kbd_ext[r] = static_cast<uint8_t>(0x10 << r);
    VideoDirty = 1;
    DirtyLow = 0x123;
    DirtyHigh = 0x456;
    Mem48669 = 0x80;
    CycleBudget = 70000;
  }
};

struct RegsCase {
  const char* name;
  std::array<uint8_t, 12> regs;  // Regs[1..12]: B C D E H L A F, SP low/high, PC low/high
  int32_t a, b, c, d, e, h, l, f, sp, pc;
};

void PrintTo(const RegsCase& c, std::ostream* os) { *os << c.name; }

class ResetRegistersTest : public ResetTest, public ::testing::WithParamInterface<RegsCase> {};

TEST_P(ResetRegistersTest, RegistersComeFromTheRegisterBlock) {
  const RegsCase& c = GetParam();
  std::copy(c.regs.begin(), c.regs.end(), Regs + 1);
  r_A = r_B = r_C = r_D = r_E = r_H = r_L = r_F = r_SP = r_PC = -1;
  ResetComp();
  EXPECT_EQ(r_A, c.a);
  EXPECT_EQ(r_B, c.b);
  EXPECT_EQ(r_C, c.c);
  EXPECT_EQ(r_D, c.d);
  EXPECT_EQ(r_E, c.e);
  EXPECT_EQ(r_H, c.h);
  EXPECT_EQ(r_L, c.l);
  EXPECT_EQ(r_F, c.f);
  EXPECT_EQ(r_SP, c.sp);
  EXPECT_EQ(r_PC, c.pc);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ResetRegistersTest,
    ::testing::Values(
        RegsCase{"Usual",
                 {0x00, 0x00, 0x40, 0x00, 0x9C, 0x01, 0x00, 0x02, 0xB2, 0xAF, 0x00, 0x01},
                 0x00,
                 0x00,
                 0x00,
                 0x40,
                 0x00,
                 0x9C,
                 0x01,
                 0x02,
                 0xAFB2,
                 0x0100},
        RegsCase{"EachIndexItsOwn",
                 {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C},
                 0x07,
                 0x01,
                 0x02,
                 0x03,
                 0x04,
                 0x05,
                 0x06,
                 0x08,
                 0x0A09,
                 0x0C0B},
        RegsCase{"FlagsTakenWhole",  // bits 1, 3 and 5 stay as stored
                 {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0},
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0xFF,
                 0,
                 0},
        RegsCase{"FlagsWithoutBit1",
                 {0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0, 0},
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0x00,
                 0,
                 0},
        RegsCase{"AllOnes",
                 {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                 0xFF,
                 0xFF,
                 0xFF,
                 0xFF,
                 0xFF,
                 0xFF,
                 0xFF,
                 0xFF,
                 0xFFFF,
                 0xFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResetTest, BuildsTheFlagTableAndRequestsARedraw) {
  ResetComp();
  EXPECT_EQ(FlagS, 0x80);
  EXPECT_EQ(FlagCY, 0x01);
  EXPECT_EQ(FlagTable[0x00], 0x46);
  EXPECT_EQ(FlagTable[0xFF], 0x86);
  EXPECT_EQ(RedrawAllPending, 1);
}

TEST_F(ResetTest, WritesNothingElse) {
  const Untouched before = Untouched::Capture();
  ResetComp();
  EXPECT_TRUE(Untouched::Capture() == before);
}

// A second reset restores the registers while memory, video RAM and latches keep their changes.
TEST_F(ResetTest, SecondResetRestoresRegistersOnly) {
  const std::array<uint8_t, 12> block = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60,
                                         0x70, 0xD7, 0xB2, 0xAF, 0x34, 0x12};
  std::copy(block.begin(), block.end(), Regs + 1);
  ResetComp();

  // What the emulated program and the screen refresh might have done meanwhile.
  r_A = 1, r_B = 2, r_C = 3, r_D = 4, r_E = 5, r_H = 6, r_L = 7, r_F = 0x46;
  r_SP = 0x1234, r_PC = 0x10002;
  do_out(0xC2, 0xFD);  // video window in
  do_write(0x4000, 0x99);
  do_write(0x8000, 0x98);
  do_out(0xC1, 0x3C);
  RedrawAllPending = 0;
  FlagTable[5] = 0;
  const Untouched changed = Untouched::Capture();

  ResetComp();
  EXPECT_EQ(std::vector<int32_t>({r_B, r_C, r_D, r_E, r_H, r_L, r_A, r_F, r_SP, r_PC}),
            std::vector<int32_t>({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0xD7, 0xAFB2, 0x1234}));
  EXPECT_EQ(RedrawAllPending, 1);
  EXPECT_EQ(FlagTable[5], 0x06);
  EXPECT_TRUE(Untouched::Capture() == changed);
  EXPECT_EQ(video[0], 0x99);
  EXPECT_EQ(memory[0x8000], 0x98);
  EXPECT_EQ(ports[0xC1], 0x3C);
}

// The test executable carries the reserved block as built, without an image written into it:
// loading copies zeros into all four blocks, straight past the memory map.
TEST_F(ResetTest, LoadingAnUnwrittenImage) {
  memory[0xBE1D] = 0x80;
  Regs[0] = 0x77;
  const Untouched before = Untouched::Capture();
  InitMachine();
  const Untouched after = Untouched::Capture();

  EXPECT_EQ(after.memory_, std::vector<uint8_t>(kMemorySize, 0));  // the ROM included
  EXPECT_EQ(std::vector<uint8_t>(video, video + kVideoSize), std::vector<uint8_t>(kVideoSize, 0));
  EXPECT_EQ(std::vector<uint8_t>(ports, ports + kPortCount), std::vector<uint8_t>(kPortCount, 0));
  EXPECT_EQ(std::vector<uint8_t>(Regs + 1, Regs + 13), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(Regs[0], 0x77);
  EXPECT_EQ(video[kVideoSize], before.video_[kVideoSize]);  // the elements past the blocks
  EXPECT_EQ(ports[kPortCount], before.ports_[kPortCount]);

  // The loaders bypass the memory map: nothing marked, the selector kept.
  EXPECT_EQ(after.shadow_, before.shadow_);
  EXPECT_EQ(after.video_dirty, before.video_dirty);
  EXPECT_EQ(after.dirty_low, before.dirty_low);
  EXPECT_EQ(after.dirty_high, before.dirty_high);
  EXPECT_EQ(after.mem48669, 0x80);
  EXPECT_EQ(after.base_, before.base_);
  EXPECT_EQ(after.ext_, before.ext_);
  EXPECT_EQ(after.cycle_budget, before.cycle_budget);

  EXPECT_EQ(std::vector<int32_t>({r_A, r_B, r_C, r_D, r_E, r_H, r_L, r_F, r_SP, r_PC}),
            std::vector<int32_t>(10, 0));
  EXPECT_EQ(RedrawAllPending, 1);
  EXPECT_EQ(FlagTable[0x00], 0x46);
}

TEST_F(ResetTest, ImageWordsOfAnUnwrittenImageAreZero) {
  for (uint32_t i : {0u, 1u, 0x4000u, 20546u}) EXPECT_EQ(ImageDword(i), 0u) << "word " << i;
}

}  // namespace
