// The interpreter at the edges of its frame: the budget arithmetic, PC running past 0xFFFF, the
// stack and two-byte stores at the top of the address space, the video window and the key layout
// selector seen by instructions, and an OUT that switches the window under the running program.
#include <gtest/gtest.h>

#include "cpu_harness.h"
#include "ports.h"

namespace cpu_test {
namespace {

class CpuEdge : public ::testing::Test {
 protected:
  void SetUp() override { ResetMachine(); }
  static void WindowIn() { ports[0xC2] = 0; }
};

TEST_F(CpuEdge, BudgetCountsWholeInstructions) {
  // Memory of NOPs: budget -> instructions run (PC advances one per NOP).
  const std::pair<int32_t, int32_t> cases[] = {{-5, 0}, {0, 0},  {1, 1},  {4, 1},
                                               {5, 2},  {10, 3}, {12, 3}, {13, 4}};
  for (auto [budget, count] : cases) {
    ResetMachine();
    i8080_do_opcodes(budget);
    EXPECT_EQ(r_PC, 0x8000 + count) << "budget " << budget;
  }
}

TEST_F(CpuEdge, NothingRunsWithoutBudget) {
  Poke(0x8000, {0x3E, 0x12});  // MVI A,0x12
  const CpuRegs before = CpuRegs::Read();
  i8080_do_opcodes(0);
  i8080_do_opcodes(-70000);
  EXPECT_EQ(CpuRegs::Read(), before);
}

TEST_F(CpuEdge, InstructionStartedBelowBudgetRunsToItsEnd) {
  Poke(0x8000, {0xCD, 0x03, 0x80, 0xCD, 0x06, 0x80});  // two CALLs in a row: 17 + 17
  i8080_do_opcodes(18);
  EXPECT_EQ(r_PC, 0x8006);
  EXPECT_EQ(r_SP, 0x8FFC);
}

TEST_F(CpuEdge, OvershootIsNotCarriedIntoTheNextCall) {
  Poke(0x8000, {0xE3, 0xE3, 0xE3});  // XTHL (18 T-states) three times
  i8080_do_opcodes(1);
  EXPECT_EQ(r_PC, 0x8001);
  i8080_do_opcodes(1);
  EXPECT_EQ(r_PC, 0x8002);
}

TEST_F(CpuEdge, HaltDoesNotStop) {
  Poke(0x8000, {0x76, 0x3E, 0x5A});  // HLT; MVI A,0x5A
  i8080_do_opcodes(5);
  EXPECT_EQ(r_PC, 0x8003);
  EXPECT_EQ(r_A, 0x5A);
}

TEST_F(CpuEdge, PcRunsPastFfffAndFetchesFromZero) {
  Poke(0xFFFF, {0x00});
  Poke(0x0000, {0x3E, 0x42, 0xC3, 0x00, 0x80});  // MVI A,0x42; JMP 0x8000
  r_PC = 0xFFFF;
  i8080_do_opcodes(1);
  EXPECT_EQ(r_PC, 0x10000);
  i8080_do_opcodes(1);
  EXPECT_EQ(r_A, 0x42);
  EXPECT_EQ(r_PC, 0x10002);
  i8080_do_opcodes(1);
  EXPECT_EQ(r_PC, 0x8000);
}

TEST_F(CpuEdge, CallOverwritingItsOperandJumpsToTheOldTarget) {
  Poke(0xA000, {0xCD, 0x00, 0xB0});  // CALL 0xB000, with the new SP at its own address + 1
  r_PC = 0xA000;
  r_SP = 0xA003;
  i8080_do_opcodes(1);
  EXPECT_EQ(r_PC, 0xB000);
  EXPECT_EQ(r_SP, 0xA001);
  EXPECT_EQ(memory[0xA001], 0x03);
  EXPECT_EQ(memory[0xA002], 0xA0);
}

struct StoreCase {
  const char* name;
  bool window_in;
  int32_t address;             // operand of SHLD
  int32_t video_l, video_h;    // expected video offsets of L and H (-1: not in video)
  int32_t memory_l, memory_h;  // expected memory addresses of L and H (-1: not in memory)
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

// SHLD with H = 0xA5, L = 0x5A from 0x9000: where each byte lands or whether it is dropped.
class CpuShld : public ::testing::TestWithParam<StoreCase> {};

TEST_P(CpuShld, StoresEachByteThroughTheMap) {
  const StoreCase& c = GetParam();
  ResetMachine();
  if (c.window_in) ports[0xC2] = 0;
  Poke(0x9000, {0x22, uint8_t(c.address), uint8_t(c.address >> 8)});
  r_PC = 0x9000, r_H = 0xA5, r_L = 0x5A;
  i8080_do_opcodes(16);
  EXPECT_EQ(r_PC, 0x9003);
  int video_bytes = 0, memory_bytes = 0;
  for (uint8_t v : video) video_bytes += v != 0;
  for (uint8_t v : memory) memory_bytes += v != 0;
  EXPECT_EQ(video_bytes, (c.video_l >= 0) + (c.video_h >= 0));
  EXPECT_EQ(memory_bytes, 3 + (c.memory_l >= 0) + (c.memory_h >= 0));  // 3: the SHLD itself
  if (c.video_l >= 0) {
    EXPECT_EQ(video[c.video_l], 0x5A);
  }
  if (c.video_h >= 0) {
    EXPECT_EQ(video[c.video_h], 0xA5);
  }
  if (c.memory_l >= 0) {
    EXPECT_EQ(memory[c.memory_l], 0x5A);
  }
  if (c.memory_h >= 0) {
    EXPECT_EQ(memory[c.memory_h], 0xA5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cpu, CpuShld,
    ::testing::Values(StoreCase{"AtFFFF_stores_nothing", false, 0xFFFF, -1, -1, -1, -1},
                      StoreCase{"AtBFFF_drops_H_in_ROM", false, 0xBFFF, -1, -1, 0xBFFF, -1},
                      StoreCase{"RamPair", false, 0xA010, -1, -1, 0xA010, 0xA011},
                      StoreCase{"At7FFF_window_in_spans_video_and_RAM", true, 0x7FFF, 0x3FFF, -1,
                                -1, 0x8000},
                      StoreCase{"At3FFF_window_in_drops_L", true, 0x3FFF, -1, 0, -1, -1},
                      StoreCase{"At3FFF_window_out", false, 0x3FFF, -1, -1, 0x3FFF, 0x4000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CpuEdge, LhldAtFfffTakesHFromZero) {
  Poke(0x9000, {0x2A, 0xFF, 0xFF, 0x2A, 0xFF, 0xFF});  // LHLD 0xFFFF, twice
  memory[0xFFFF] = 0x11;
  memory[0x0000] = 0x22;
  r_PC = 0x9000;
  i8080_do_opcodes(16);
  EXPECT_EQ(r_L, 0x11);
  EXPECT_EQ(r_H, 0x22);
  WindowIn();  // 0x0000 now reads 0
  i8080_do_opcodes(16);
  EXPECT_EQ(r_L, 0x11);
  EXPECT_EQ(r_H, 0x00);
}

TEST_F(CpuEdge, LoadsBelowTheVideoWindowReadZero) {
  WindowIn();
  memory[0x1234] = 0x77;
  // LDA 0x1234; MOV B,A; LXI H,0x1234; MOV C,M; LXI D,0x1234; LDAX D
  Poke(0x9000, {0x3A, 0x34, 0x12, 0x47, 0x21, 0x34, 0x12, 0x4E, 0x11, 0x34, 0x12, 0x1A});
  r_PC = 0x9000;
  r_A = r_B = r_C = 0xEE;
  i8080_do_opcodes(13 + 5 + 10 + 7 + 10 + 7);
  EXPECT_EQ(r_PC, 0x900C);
  EXPECT_EQ(r_A, 0);
  EXPECT_EQ(r_B, 0);
  EXPECT_EQ(r_C, 0);
}

TEST_F(CpuEdge, VideoStoreMarksOnlyAChangedByte) {
  WindowIn();
  Poke(0x9000, {0x77, 0x77});                      // MOV M,A twice
  r_PC = 0x9000, r_H = 0x40, r_L = 0x10, r_A = 0;  // same as VideoShadow
  i8080_do_opcodes(7);
  EXPECT_EQ(VideoDirty, 0);
  r_A = 0x99;
  i8080_do_opcodes(7);
  EXPECT_EQ(video[0x10], 0x99);
  EXPECT_EQ(VideoDirty, 1);
  EXPECT_EQ(DirtyLow, 0x10u);
  EXPECT_EQ(DirtyHigh, 0x10u);
  EXPECT_EQ(memory[0x4010], 0);
}

TEST_F(CpuEdge, VideoStoreWithWindowOutGoesToMemory) {
  Poke(0x9000, {0x77});  // MOV M,A
  r_PC = 0x9000, r_H = 0x40, r_L = 0x10, r_A = 0x99;
  i8080_do_opcodes(7);
  EXPECT_EQ(memory[0x4010], 0x99);
  EXPECT_EQ(video[0x10], 0);
  EXPECT_EQ(VideoDirty, 0);
}

TEST_F(CpuEdge, EveryStoreFormReachesTheKeyLayoutSelector) {
  struct {
    std::initializer_list<uint8_t> code;
    int t;
    int32_t selector;
  } const cases[] = {
      {{0x32, 0x1D, 0xBE}, 13, 0x81},  // STA 0xBE1D
      {{0x02}, 7, 0x81},               // STAX B (BC = 0xBE1D)
      {{0x12}, 7, 0x81},               // STAX D (DE = 0xBE1D)
      {{0x77}, 7, 0x81},               // MOV M,A (HL = 0xBE1D)
      {{0x36, 0x44}, 10, 0x44},        // MVI M,0x44
      {{0x22, 0x1D, 0xBE}, 16, 0x1D},  // SHLD 0xBE1D: L
      {{0x22, 0x1C, 0xBE}, 16, 0xBE},  // SHLD 0xBE1C: H
  };
  for (const auto& c : cases) {
    ResetMachine();
    Poke(0x9000, c.code);
    r_PC = 0x9000, r_A = 0x81;
    r_B = r_D = r_H = 0xBE;
    r_C = r_E = r_L = 0x1D;
    i8080_do_opcodes(c.t);
    EXPECT_EQ(Mem48669, c.selector)
        << "code at 0x9000 starting 0x" << std::hex << int(*c.code.begin());
  }
}

TEST_F(CpuEdge, PortsThroughInAndOut) {
  // OUT 0x42 (latch 0xC2); IN 0x42; OUT 0xC1 (palette); IN 0xC4 (no latch)
  Poke(0x8000, {0xD3, 0x42, 0x3E, 0x00, 0xDB, 0x42, 0xD3, 0xC1, 0xDB, 0xC4});
  r_A = 0x06;
  i8080_do_opcodes(10 + 7 + 10);
  EXPECT_EQ(ports[0xC2], 0x06);
  EXPECT_EQ(r_A, 0x06);
  i8080_do_opcodes(10);
  EXPECT_EQ(RedrawAllPending, 1);
  EXPECT_EQ(ports[0xC1], 0x06);
  r_F = 0xD7;
  i8080_do_opcodes(10);
  EXPECT_EQ(r_A, 0xFF);
  EXPECT_EQ(r_F, 0xD7);
}

TEST_F(CpuEdge, KeyboardPortScansTheMatrixAnew) {
  Poke(0x8000, {0x3E, 0xFE, 0xD3, 0xD0, 0xDB, 0xD1, 0x47, 0xDB, 0xD1});  // select row 0; IN twice
  kbd_base[0] = 0x04;
  i8080_do_opcodes(7 + 10 + 10 + 5);
  EXPECT_EQ(r_B, 0xFB);
  kbd_base[0] = 0;
  i8080_do_opcodes(10);
  EXPECT_EQ(r_A, 0xFF);
}

// An OUT that switches the window in under code at 0x1000: the following bytes read 0 (NOPs) up
// to 0x4000, where the program goes on in the video RAM.
TEST_F(CpuEdge, OutSwitchingTheWindowInRunsIntoVideoRam) {
  Poke(0x1000, {0x3E, 0x00, 0xD3, 0xC2, 0xC3, 0x00, 0x90});  // MVI A,0; OUT 0xC2; (JMP 0x9000)
  video[0] = 0x3E;                                           // MVI A,0x5A at 0x4000
  video[1] = 0x5A;
  r_PC = 0x1000;
  const int nops = 0x4000 - 0x1004;
  i8080_do_opcodes(7 + 10 + 4 * nops + 7);
  EXPECT_EQ(r_A, 0x5A);
  EXPECT_EQ(r_PC, 0x4002);
}

}  // namespace
}  // namespace cpu_test
