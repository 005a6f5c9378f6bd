// Every opcode of the interpreter: its T-states (both outcomes of the conditional calls and
// returns), and what each instruction does to the registers, the flags and memory.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cpu_harness.h"

namespace cpu_test {
namespace {

// The machine's T-state table, row = high hex digit. Conditional returns and calls: taken figure.
constexpr int kExpectedTStates[256] = {
    4,  10, 7,  5,  5,  5,  7,  4,  4,  10, 7,  5,  5,  5,  7, 4,   //
    4,  10, 7,  5,  5,  5,  7,  4,  4,  10, 7,  5,  5,  5,  7, 4,   //
    4,  10, 16, 5,  5,  5,  7,  4,  4,  10, 16, 5,  5,  5,  7, 4,   //
    4,  10, 13, 5,  10, 10, 10, 4,  4,  10, 13, 5,  5,  5,  7, 4,   //
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7, 5,   //
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7, 5,   //
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7, 5,   //
    7,  7,  7,  7,  7,  7,  4,  7,  5,  5,  5,  5,  5,  5,  7, 5,   //
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   //
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   //
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   //
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   //
    11, 10, 10, 10, 17, 11, 7,  11, 11, 11, 10, 10, 17, 17, 7, 11,  //
    11, 10, 10, 10, 17, 11, 7,  11, 11, 11, 10, 10, 17, 17, 7, 11,  //
    11, 10, 10, 18, 17, 11, 7,  11, 11, 5,  10, 4,  17, 17, 7, 11,  //
    11, 10, 10, 4,  17, 11, 7,  11, 11, 5,  10, 4,  17, 17, 7, 11,  //
};

// Mask 0xC7 keeps the two top bits and the low three, so only the eight opcodes of the form
// 11ccc000 (C0, C8, … F8) match; the plain RET at C9 and its twin D9 end in 001 and are left out.
bool IsConditionalReturn(int op) { return (op & 0xC7) == 0xC0; }
// The same mask picks the eight 11ccc100 opcodes (C4, CC, … FC); CALL at CD ends in 101 and does
// not match, so its figure is never reduced.
bool IsConditionalCall(int op) { return (op & 0xC7) == 0xC4; }

// Whether condition cc (bits 5-3) holds for F: NZ Z NC C PO PE P M.
bool ConditionHolds(int op, int f) {
  // Flags tested by the condition pairs, indexed by opcode bits 5-4: Z for NZ/Z, CY for NC/C, P
  // for PO/PE, S for P/M.
  const int bit[4] = {0x40, 0x01, 0x04, 0x80};
  // Example: CZ is 0xCC, (0xCC >> 4) & 3 = 0, so Z is looked at; RPO is 0xE0, giving index 2 and
  // the parity flag.
  const bool set = f & bit[(op >> 4) & 3];
  // Bit 3 of the opcode chooses which polarity holds: set for Z, C, PE, M; clear for NZ, NC, PO,
  // P. So 0xCC needs Z set, 0xE0 needs parity clear.
  return (op & 0x08) ? set : !set;
}

// Places `op` with zero operands at 0x8000 over a machine of NOPs and runs it with `budget`;
// returns the PC reached.
int32_t RunOpcode(int op, int32_t f, int32_t budget) {
  // Each of the three runs for one opcode must start alike: a run's pushes or stores would
  // otherwise still be in memory for the next, and PC and SP go back to 0x8000 and 0x9000.
  ResetMachine();
  memory[0x8000] = uint8_t(op);
  // Set after ResetMachine, which writes F = 0x02 from kStartRegs; the chosen F picks the outcome
  // of a conditional jump, call or return.
  r_F = f;
  // With zero operands, jumps and calls lead to 0x0000 and returns pop 0x0000 from the zeroed
  // stack, so each path ends on a NOP.
  i8080_do_opcodes(budget);
  return r_PC;
}

// Budget 1 runs the instruction alone (PC p). Budget T must stop there too, T + 1 must run one
// NOP more: that pins the instruction's charge to exactly T.
TEST(CpuTStates, EveryOpcodeChargesItsTableFigure) {
  for (int op = 0; op < 256; ++op) {
    // 0x02 has S, Z, AC, P and CY all clear and 0xD7 has them all set, so each conditional opcode
    // is run once taken and once not taken.
    for (int32_t f : {0x02, 0xD7}) {  // every condition flag clear, then set
      int t = kExpectedTStates[op];
      // A condition that fails costs six T-states fewer than the taken figure in the table: 11
      // becomes 5 for a return, 17 becomes 11 for a call.
      if ((IsConditionalReturn(op) || IsConditionalCall(op)) && !ConditionHolds(op, f)) t -= 6;
      SCOPED_TRACE(::testing::Message() << "opcode 0x" << std::hex << op << " F=0x" << f);
      const int32_t after = RunOpcode(op, f, 1);
      // The two following runs count on one NOP being one byte of four T-states; any other byte at
      // the landing address would make `after + 1` mean nothing.
      ASSERT_EQ(memory[after & 0xFFFF], 0) << "the next byte must be a NOP";
      // If the instruction charged fewer than t, the rest of the budget would run the NOP and PC
      // would be past `after`.
      EXPECT_EQ(RunOpcode(op, f, t), after) << "charged fewer than " << std::dec << t;
      // One spare T-state must be enough to start the NOP; if the instruction charged t + 1 or
      // more, PC would stay at `after`.
      EXPECT_EQ(RunOpcode(op, f, t + 1), after + 1) << "charged more than " << std::dec << t;
    }
  }
}

// One instruction from given registers and memory; unset registers start from kStartRegs and
// are expected unchanged unless `out` names them.
struct OpCase {
  // Used as the test's display name and, through the instantiation lambdas, as the gtest name, so
  // it must be unique in its table and hold only letters, digits and underscores.
  const char* name;
  // Written after mem_in, so where the two overlap the code bytes win; addresses wrap at 0xFFFF.
  std::vector<uint8_t> code;  // at in.pc (default 0x8000)
  // Fields left at -1 come from kStartRegs.
  CpuRegs in;
  // Fields left at -1 are expected equal to the input; set ones give the result, PC included.
  CpuRegs out;
  // Both the exact budget for the first run and the figure the second run must go just past.
  int t_states;
  // Memory preset before the code, written without wrapping, so each address must lie within
  // 0x0000-0xFFFF.
  std::vector<std::pair<int32_t, uint8_t>> mem_in = {};
  // Bytes checked after the first run; an int so that a value of 0 checks that a write was
  // dropped.
  std::vector<std::pair<int32_t, int>> mem_out = {};
};

// Lets gtest print a failing parameter by its name and not as a dump of the struct's bytes.
void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

class CpuInstruction : public ::testing::TestWithParam<OpCase> {
 protected:
  // Shared by both runs of a case so that the second starts from the same machine as the first.
  void Prepare(const OpCase& c) {
    ResetMachine();
    // Example: MOV_B_C sets only C = 0x5A, so A, F, B, D, E, H, L, SP and PC come from kStartRegs.
    const CpuRegs in = c.in.Over(kStartRegs);
    for (auto [addr, v] : c.mem_in) memory[addr] = v;
    // The mask makes code at the top of memory continue at 0x0000, as in LXI_at_FFFE, whose high
    // operand is placed there by mem_in.
    for (size_t i = 0; i < c.code.size(); ++i) memory[(in.pc + i) & 0xFFFF] = c.code[i];
    // Last, because ResetMachine has just written kStartRegs over the registers.
    in.Write();
  }
};

TEST_P(CpuInstruction, RegistersMemoryAndTStates) {
  const OpCase& c = GetParam();
  // Worked out apart from Prepare because `want` needs the full input before the run changes the
  // registers.
  const CpuRegs in = c.in.Over(kStartRegs);
  // Example: DCX_H gives only L = 0x33 and PC = 0x8001, so H = 0x12 and every other register must
  // match the input.
  const CpuRegs want = c.out.Over(in);
  Prepare(c);
  // PC in the expectations may pass 0xFFFF (NOP_at_FFFF expects 0x10000, LXI_at_FFFE 0x10001):
  // r_PC is compared as stored, while memory indices are masked.
  i8080_do_opcodes(c.t_states);  // the instruction alone, if its charge is right
  EXPECT_EQ(CpuRegs::Read(), want);
  for (auto [addr, v] : c.mem_out) {
    EXPECT_EQ(memory[addr], v) << "memory at 0x" << std::hex << addr;
  }
  // One T-state more runs the next instruction: a NOP (or the bytes the test put there).
  Prepare(c);
  i8080_do_opcodes(c.t_states + 1);
  // If the budget covered only this instruction PC would equal want.pc; a different PC shows the
  // following instruction ran with the one spare T-state.
  EXPECT_NE(r_PC, want.pc) << "charged more than " << c.t_states << " T-states";
}

// Instructions whose flags are covered over all operands elsewhere appear here with one case
// each, so that every case of the dispatch is seen to use the right registers.
const OpCase kDataTransfer[] = {
    {"MOV_B_C", {0x41}, {.c = 0x5A}, {.b = 0x5A, .pc = 0x8001}, 5},
    {"MOV_A_L", {0x7D}, {.l = 0x33}, {.a = 0x33, .pc = 0x8001}, 5},
    {"MOV_E_H", {0x5C}, {.h = 0x12}, {.e = 0x12, .pc = 0x8001}, 5},
    {"MOV_D_A", {0x57}, {.a = 0x9F}, {.d = 0x9F, .pc = 0x8001}, 5},
    {"MOV_L_B", {0x68}, {.b = 0x01}, {.l = 0x01, .pc = 0x8001}, 5},
    {"MOV_A_A", {0x7F}, {.a = 0x77, .f = 0xFF}, {.pc = 0x8001}, 5},
    {"MOV_H_M_uses_old_HL",
     {0x66},
     {.h = 0xA0, .l = 0x10},
     {.h = 0x44, .pc = 0x8001},
     7,
     {{0xA010, 0x44}}},
    {"MOV_L_M_uses_old_HL",
     {0x6E},
     {.h = 0xA0, .l = 0x10},
     {.l = 0x45, .pc = 0x8001},
     7,
     {{0xA010, 0x45}}},
    {"MOV_M_H_stores_H", {0x74}, {.h = 0xA0, .l = 0x10}, {.pc = 0x8001}, 7, {}, {{0xA010, 0xA0}}},
    {"MOV_M_E", {0x73}, {.e = 0x99, .h = 0xA0, .l = 0x10}, {.pc = 0x8001}, 7, {}, {{0xA010, 0x99}}},
    {"MOV_M_A_into_ROM_dropped",
     {0x77},
     {.a = 0x55, .h = 0xC1},
     {.pc = 0x8001},
     7,
     {},
     {{0xC100, 0}}},
    {"MVI_C", {0x0E, 0xAB}, {}, {.c = 0xAB, .pc = 0x8002}, 7},
    {"MVI_A", {0x3E, 0x01}, {}, {.a = 0x01, .pc = 0x8002}, 7},
    {"MVI_M", {0x36, 0x5C}, {.h = 0xA1, .l = 0x02}, {.pc = 0x8002}, 10, {}, {{0xA102, 0x5C}}},
    {"LXI_B", {0x01, 0x34, 0x12}, {}, {.b = 0x12, .c = 0x34, .pc = 0x8003}, 10},
    {"LXI_D", {0x11, 0x34, 0x12}, {}, {.d = 0x12, .e = 0x34, .pc = 0x8003}, 10},
    {"LXI_H", {0x21, 0x34, 0x12}, {}, {.h = 0x12, .l = 0x34, .pc = 0x8003}, 10},
    {"LXI_SP", {0x31, 0x34, 0x12}, {}, {.sp = 0x1234, .pc = 0x8003}, 10},
    {"LXI_at_FFFE_reads_high_byte_from_0",
     {0x21, 0x34},
     {.pc = 0xFFFE},
     {.h = 0x77, .l = 0x34, .pc = 0x10001},
     10,
     {{0x0000, 0x77}}},
    {"STAX_B", {0x02}, {.a = 0x42, .b = 0xA2, .c = 0x01}, {.pc = 0x8001}, 7, {}, {{0xA201, 0x42}}},
    {"STAX_D", {0x12}, {.a = 0x43, .d = 0xA2, .e = 0x02}, {.pc = 0x8001}, 7, {}, {{0xA202, 0x43}}},
    {"LDAX_B", {0x0A}, {.b = 0xA2, .c = 0x01}, {.a = 0x61, .pc = 0x8001}, 7, {{0xA201, 0x61}}},
    {"LDAX_D", {0x1A}, {.d = 0xA2, .e = 0x02}, {.a = 0x62, .pc = 0x8001}, 7, {{0xA202, 0x62}}},
    {"STA", {0x32, 0x05, 0xA3}, {.a = 0x71}, {.pc = 0x8003}, 13, {}, {{0xA305, 0x71}}},
    {"LDA", {0x3A, 0x05, 0xA3}, {}, {.a = 0x72, .pc = 0x8003}, 13, {{0xA305, 0x72}}},
    {"SHLD",
     {0x22, 0x10, 0xA4},
     {.h = 0x12, .l = 0x34},
     {.pc = 0x8003},
     16,
     {},
     {{0xA410, 0x34}, {0xA411, 0x12}}},
    {"LHLD",
     {0x2A, 0x10, 0xA4},
     {},
     {.h = 0x56, .l = 0x78, .pc = 0x8003},
     16,
     {{0xA410, 0x78}, {0xA411, 0x56}}},
    {"INX_B_wraps", {0x03}, {.f = 0xFF, .b = 0xFF, .c = 0xFF}, {.b = 0, .c = 0, .pc = 0x8001}, 5},
    {"INX_H_carries_into_H", {0x23}, {.h = 0x12, .l = 0xFF}, {.h = 0x13, .l = 0, .pc = 0x8001}, 5},
    {"INX_D", {0x13}, {.d = 0x12, .e = 0x34}, {.e = 0x35, .pc = 0x8001}, 5},
    {"INX_SP_wraps", {0x33}, {.sp = 0xFFFF}, {.sp = 0, .pc = 0x8001}, 5},
    {"DCX_D_wraps", {0x1B}, {.f = 0x02}, {.d = 0xFF, .e = 0xFF, .pc = 0x8001}, 5},
    {"DCX_B_borrows_from_B",
     {0x0B},
     {.b = 0x13, .c = 0x00},
     {.b = 0x12, .c = 0xFF, .pc = 0x8001},
     5},
    {"DCX_H", {0x2B}, {.h = 0x12, .l = 0x34}, {.l = 0x33, .pc = 0x8001}, 5},
    {"DCX_SP_wraps", {0x3B}, {.sp = 0}, {.sp = 0xFFFF, .pc = 0x8001}, 5},
    {"DAD_B_no_carry_clears_CY",
     {0x09},
     {.f = 0xFF, .b = 0x00, .c = 0x01, .h = 0x00, .l = 0xFF},
     {.f = 0xFE, .h = 0x01, .l = 0x00, .pc = 0x8001},
     10},
    {"DAD_D",
     {0x19},
     {.d = 0x12, .e = 0x34, .h = 0x11, .l = 0x11},
     {.h = 0x23, .l = 0x45, .pc = 0x8001},
     10},
    {"DAD_H_carry_sets_CY_only",
     {0x29},
     {.f = 0x02, .h = 0x80, .l = 0x00},
     {.f = 0x03, .h = 0x00, .pc = 0x8001},
     10},
    {"DAD_H_doubles", {0x29}, {.h = 0x12, .l = 0x81}, {.h = 0x25, .l = 0x02, .pc = 0x8001}, 10},
    {"DAD_SP_carry",
     {0x39},
     {.f = 0x28, .h = 0x00, .l = 0x01, .sp = 0xFFFF},
     {.f = 0x29, .h = 0, .l = 0, .pc = 0x8001},
     10},
    {"XCHG",
     {0xEB},
     {.d = 1, .e = 2, .h = 3, .l = 4},
     {.d = 3, .e = 4, .h = 1, .l = 2, .pc = 0x8001},
     4},
};
// The lambda turns each case's name into the test's name; gtest rejects duplicate or
// non-identifier names at instantiation.
INSTANTIATE_TEST_SUITE_P(DataTransfer, CpuInstruction, ::testing::ValuesIn(kDataTransfer),
                         [](const auto& info) { return std::string(info.param.name); });

// The twin opcodes (CB, DD, ED, FD, D9, 38) are expected to act as JMP, CALL, RET and NOP;
// CALL_at_FFFD expects the return address to be pushed as 0x0000, and CZ_not_taken checks that the
// stack bytes stay zero.
const OpCase kControl[] = {
    {"JMP", {0xC3, 0x34, 0xA2}, {}, {.pc = 0xA234}, 10},
    {"JMP_twin_CB", {0xCB, 0x34, 0xA2}, {}, {.pc = 0xA234}, 10},
    {"JNZ_taken", {0xC2, 0x34, 0xA2}, {.f = 0x02}, {.pc = 0xA234}, 10},
    {"JZ_not_taken", {0xCA, 0x34, 0xA2}, {.f = 0x02}, {.pc = 0x8003}, 10},
    {"JC_taken", {0xDA, 0x34, 0xA2}, {.f = 0x03}, {.pc = 0xA234}, 10},
    {"JPE_taken", {0xEA, 0x34, 0xA2}, {.f = 0x06}, {.pc = 0xA234}, 10},
    {"JM_not_taken", {0xFA, 0x34, 0xA2}, {.f = 0x57}, {.pc = 0x8003}, 10},
    {"PCHL", {0xE9}, {.h = 0xAF, .l = 0xB2}, {.pc = 0xAFB2}, 5},
    {"SPHL", {0xF9}, {.h = 0xAF, .l = 0xB2}, {.sp = 0xAFB2, .pc = 0x8001}, 5},
    {"CALL",
     {0xCD, 0x00, 0x61},
     {.sp = 0xAFB2, .pc = 0x6000},
     {.sp = 0xAFB0, .pc = 0x6100},
     17,
     {},
     {{0xAFB0, 0x03}, {0xAFB1, 0x60}}},
    {"CALL_twin_DD",
     {0xDD, 0x00, 0xA1},
     {},
     {.sp = 0x8FFE, .pc = 0xA100},
     17,
     {},
     {{0x8FFE, 0x03}, {0x8FFF, 0x80}}},
    {"CALL_twin_ED", {0xED, 0x00, 0xA1}, {}, {.sp = 0x8FFE, .pc = 0xA100}, 17},
    {"CALL_twin_FD", {0xFD, 0x00, 0xA1}, {}, {.sp = 0x8FFE, .pc = 0xA100}, 17},
    {"CNZ_taken",
     {0xC4, 0x00, 0xA1},
     {.f = 0x02},
     {.sp = 0x8FFE, .pc = 0xA100},
     17,
     {},
     {{0x8FFE, 0x03}, {0x8FFF, 0x80}}},
    {"CZ_not_taken_touches_nothing",
     {0xCC, 0x00, 0xA1},
     {.f = 0x02},
     {.pc = 0x8003},
     11,
     {},
     {{0x8FFE, 0}, {0x8FFF, 0}}},
    {"CM_taken", {0xFC, 0x00, 0xA1}, {.f = 0x82}, {.sp = 0x8FFE, .pc = 0xA100}, 17},
    {"CALL_at_FFFD_pushes_0000",
     {0xCD, 0x00, 0xA1},
     {.pc = 0xFFFD},
     {.sp = 0x8FFE, .pc = 0xA100},
     17,
     {{0x8FFE, 0xEE}, {0x8FFF, 0xEE}},
     {{0x8FFE, 0x00}, {0x8FFF, 0x00}}},
    {"RET",
     {0xC9},
     {.sp = 0xAFB0},
     {.sp = 0xAFB2, .pc = 0x6003},
     11,
     {{0xAFB0, 0x03}, {0xAFB1, 0x60}}},
    {"RET_twin_D9",
     {0xD9},
     {.sp = 0xAFB0},
     {.sp = 0xAFB2, .pc = 0x6003},
     11,
     {{0xAFB0, 0x03}, {0xAFB1, 0x60}}},
    {"RNC_taken",
     {0xD0},
     {.f = 0x02, .sp = 0xAFB0},
     {.sp = 0xAFB2, .pc = 0x6003},
     11,
     {{0xAFB0, 0x03}, {0xAFB1, 0x60}}},
    {"RC_not_taken", {0xD8}, {.f = 0x02, .sp = 0xAFB0}, {.pc = 0x8001}, 5},
    {"RPO_taken",
     {0xE0},
     {.f = 0xD3, .sp = 0xAFB0},
     {.sp = 0xAFB2, .pc = 0x6003},
     11,
     {{0xAFB0, 0x03}, {0xAFB1, 0x60}}},
    {"RET_at_SP_FFFF_wraps_to_0",
     {0xC9},
     {.sp = 0xFFFF},
     {.sp = 0x0001, .pc = 0x12FF},
     11,
     {{0xFFFF, 0xFF}, {0x0000, 0x12}}},
    {"RST_7",
     {0xFF},
     {.sp = 0xAFB2, .pc = 0x6000},
     {.sp = 0xAFB0, .pc = 0x0038},
     11,
     {},
     {{0xAFB0, 0x01}, {0xAFB1, 0x60}}},
    {"RST_0", {0xC7}, {}, {.sp = 0x8FFE, .pc = 0x0000}, 11},
    {"RST_3", {0xDF}, {}, {.sp = 0x8FFE, .pc = 0x0018}, 11},
    {"RST_5", {0xEF}, {}, {.sp = 0x8FFE, .pc = 0x0028}, 11},
    {"HLT_runs_on", {0x76}, {}, {.pc = 0x8001}, 4},
    {"EI", {0xFB}, {}, {.pc = 0x8001}, 4},
    {"DI", {0xF3}, {}, {.pc = 0x8001}, 4},
    {"NOP_twin_38", {0x38}, {.f = 0xFF}, {.pc = 0x8001}, 4},
    {"NOP_at_FFFF_runs_past", {0x00}, {.pc = 0xFFFF}, {.pc = 0x10000}, 4},
};
INSTANTIATE_TEST_SUITE_P(Control, CpuInstruction, ::testing::ValuesIn(kControl),
                         [](const auto& info) { return std::string(info.param.name); });

// Stores into the range at 0xC000 and up are expected to be dropped: PUSH_at_SP_0 leaves
// 0xFFFE-0xFFFF at zero, and XTHL_in_ROM still swaps H and L while the stack bytes keep their old
// values.
const OpCase kStack[] = {
    {"PUSH_B",
     {0xC5},
     {.b = 0x12, .c = 0x34},
     {.sp = 0x8FFE, .pc = 0x8001},
     11,
     {},
     {{0x8FFE, 0x34}, {0x8FFF, 0x12}}},
    {"PUSH_D",
     {0xD5},
     {.d = 0x12, .e = 0x34},
     {.sp = 0x8FFE, .pc = 0x8001},
     11,
     {},
     {{0x8FFE, 0x34}, {0x8FFF, 0x12}}},
    {"PUSH_H",
     {0xE5},
     {.h = 0x12, .l = 0x34},
     {.sp = 0x8FFE, .pc = 0x8001},
     11,
     {},
     {{0x8FFE, 0x34}, {0x8FFF, 0x12}}},
    {"PUSH_PSW_all_F_bits",
     {0xF5},
     {.a = 0x12, .f = 0xFF},
     {.sp = 0x8FFE, .pc = 0x8001},
     11,
     {},
     {{0x8FFE, 0xFF}, {0x8FFF, 0x12}}},
    {"POP_B",
     {0xC1},
     {.sp = 0x8FFE},
     {.b = 0x12, .c = 0x34, .sp = 0x9000, .pc = 0x8001},
     10,
     {{0x8FFE, 0x34}, {0x8FFF, 0x12}}},
    {"POP_D",
     {0xD1},
     {.sp = 0x8FFE},
     {.d = 0x12, .e = 0x34, .sp = 0x9000, .pc = 0x8001},
     10,
     {{0x8FFE, 0x34}, {0x8FFF, 0x12}}},
    {"POP_H",
     {0xE1},
     {.sp = 0x8FFE},
     {.h = 0x12, .l = 0x34, .sp = 0x9000, .pc = 0x8001},
     10,
     {{0x8FFE, 0x34}, {0x8FFF, 0x12}}},
    {"POP_PSW_loads_F_whole",
     {0xF1},
     {.sp = 0x8FFE},
     {.a = 0x12, .f = 0xFF, .sp = 0x9000, .pc = 0x8001},
     10,
     {{0x8FFE, 0xFF}, {0x8FFF, 0x12}}},
    {"POP_PSW_zero_F",
     {0xF1},
     {.f = 0xFF, .sp = 0x8FFE},
     {.a = 0, .f = 0, .sp = 0x9000, .pc = 0x8001},
     10},
    {"POP_at_SP_FFFF",
     {0xE1},
     {.sp = 0xFFFF},
     {.h = 0x12, .l = 0xFF, .sp = 0x0001, .pc = 0x8001},
     10,
     {{0xFFFF, 0xFF}, {0x0000, 0x12}}},
    {"PUSH_at_SP_0_into_ROM",
     {0xC5},
     {.b = 0x12, .c = 0x34, .sp = 0x0000},
     {.sp = 0xFFFE, .pc = 0x8001},
     11,
     {},
     {{0xFFFE, 0}, {0xFFFF, 0}}},
    {"PUSH_at_SP_1_drops_second_byte",
     {0xC5},
     {.b = 0x12, .c = 0x34, .sp = 0x0001},
     {.sp = 0xFFFF, .pc = 0x8001},
     11,
     {},
     {{0xFFFF, 0}, {0x0000, 0}}},
    {"XTHL",
     {0xE3},
     {.h = 0x12, .l = 0x34, .sp = 0xA000},
     {.h = 0x56, .l = 0x78, .pc = 0x8001},
     18,
     {{0xA000, 0x78}, {0xA001, 0x56}},
     {{0xA000, 0x34}, {0xA001, 0x12}}},
    {"XTHL_in_ROM",
     {0xE3},
     {.h = 0x12, .l = 0x34, .sp = 0xD000},
     {.h = 0x56, .l = 0x78, .pc = 0x8001},
     18,
     {{0xD000, 0x78}, {0xD001, 0x56}},
     {{0xD000, 0x78}, {0xD001, 0x56}}},
    {"OUT", {0xD3, 0x42}, {.a = 0x06}, {.pc = 0x8002}, 10},
    {"IN_unmapped_port_reads_FF", {0xDB, 0xC4}, {.f = 0x57}, {.a = 0xFF, .pc = 0x8002}, 10},
};
// IN from an unmapped port expects A = 0xFF with F unchanged, since `out` sets no F.
INSTANTIATE_TEST_SUITE_P(Stack, CpuInstruction, ::testing::ValuesIn(kStack),
                         [](const auto& info) { return std::string(info.param.name); });

// The worked examples of the flag rules, one per row.
const OpCase kArithmetic[] = {
    {"ADD_FF_plus_1", {0x80}, {.a = 0xFF, .b = 0x01}, {.a = 0x00, .f = 0x57, .pc = 0x8001}, 4},
    {"SUB_half_borrow", {0x90}, {.a = 0x10, .b = 0x01}, {.a = 0x0F, .f = 0x16, .pc = 0x8001}, 4},
    {"SUB_borrow", {0x90}, {.a = 0x01, .b = 0x02}, {.a = 0xFF, .f = 0x97, .pc = 0x8001}, 4},
    {"CPI_equal", {0xFE, 0x42}, {.a = 0x42, .f = 0xFF}, {.f = 0x46, .pc = 0x8002}, 7},
    {"SBB_with_carry",
     {0x98},
     {.a = 0x07, .f = 0x03, .b = 0x07},
     {.a = 0xFF, .f = 0x97, .pc = 0x8001},
     4},
    {"SBB_A_with_carry", {0x9F}, {.a = 0x35, .f = 0x03}, {.a = 0xFF, .f = 0x97, .pc = 0x8001}, 4},
    {"ORA_B_keeps_AC", {0xB0}, {.a = 0x80, .f = 0x12, .b = 0}, {.f = 0x92, .pc = 0x8001}, 4},
    {"ORA_B_AC_clear", {0xB0}, {.a = 0x80, .f = 0x02, .b = 0}, {.f = 0x82, .pc = 0x8001}, 4},
    {"XRA_A", {0xAF}, {.a = 0x5A, .f = 0xFF}, {.a = 0, .f = 0x56, .pc = 0x8001}, 4},
    {"INR_FF", {0x3C}, {.a = 0xFF, .f = 0x03}, {.a = 0x00, .f = 0x57, .pc = 0x8001}, 5},
    {"DCR_00", {0x05}, {.f = 0x02, .b = 0x00}, {.f = 0x96, .b = 0xFF, .pc = 0x8001}, 5},
    {"DCR_01", {0x05}, {.f = 0x03, .b = 0x01}, {.f = 0x47, .b = 0x00, .pc = 0x8001}, 5},
    {"INR_M",
     {0x34},
     {.h = 0xA0},
     {.f = 0x92, .pc = 0x8001},
     10,
     {{0xA000, 0x7F}},
     {{0xA000, 0x80}}},
    {"DCR_M",
     {0x35},
     {.h = 0xA0},
     {.f = 0x12, .pc = 0x8001},
     10,
     {{0xA000, 0x80}},
     {{0xA000, 0x7F}}},
    {"INR_M_in_ROM",
     {0x34},
     {.h = 0xC0},
     {.f = 0x56, .pc = 0x8001},
     10,
     {{0xC000, 0xFF}},
     {{0xC000, 0xFF}}},
    {"DAA_9A", {0x27}, {.a = 0x9A, .f = 0x02}, {.a = 0x00, .f = 0x57, .pc = 0x8001}, 4},
    {"DAA_drops_old_CY", {0x27}, {.a = 0x12, .f = 0x03}, {.a = 0x72, .f = 0x06, .pc = 0x8001}, 4},
    {"RLC_keeps_bits_3_5", {0x07}, {.a = 0x00, .f = 0xFF}, {.f = 0xFE, .pc = 0x8001}, 4},
    {"STC", {0x37}, {.f = 0x28}, {.f = 0x29, .pc = 0x8001}, 4},
    {"CMC", {0x3F}, {.f = 0x29}, {.f = 0x28, .pc = 0x8001}, 4},
    {"CMA", {0x2F}, {.a = 0x5A, .f = 0xAB}, {.a = 0xA5, .pc = 0x8001}, 4},
    {"ADI_at_FFFF_reads_0000",
     {0xC6},
     {.a = 0x01, .pc = 0xFFFF},
     {.a = 0x03, .f = 0x06, .pc = 0x10001},
     7,
     {{0x0000, 0x02}}},
    {"ALU_M_reads_HL",
     {0x86},
     {.a = 0x01, .h = 0xA0, .l = 0x01},
     {.a = 0x11, .f = 0x06, .pc = 0x8001},
     7,
     {{0xA001, 0x10}}},
};
// Worked flags: 0xFF + 1 = 0x100 gives A = 0 and F = Z 0x40 | AC 0x10 | P 0x04 | bit 1 0x02 | CY
// 0x01 = 0x57; 1 - 2 = 0xFF gives S, even parity, both borrows and bit 1, so 0x97.
INSTANTIATE_TEST_SUITE_P(Arithmetic, CpuInstruction, ::testing::ValuesIn(kArithmetic),
                         [](const auto& info) { return std::string(info.param.name); });

// Two XCHGs restore all four registers; a same-register MOV changes nothing at all.
TEST(CpuInstructionPairs, DoubleXchgRestores) {
  ResetMachine();
  Poke(0x8000, {0xEB, 0xEB});
  // All four swapped registers hold different values, so a swap left out or done twice over shows
  // in H, L, D or E.
  const CpuRegs in{0x11, 0x02, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x9000, 0x8000};
  in.Write();
  i8080_do_opcodes(8);
  CpuRegs want = in;
  want.pc = 0x8002;
  EXPECT_EQ(CpuRegs::Read(), want);
}

TEST(CpuInstructionPairs, SameRegisterMovesChangeNothing) {
  // MOV B,B through MOV L,L and MOV A,A; 0x76, where MOV M,M would sit, is HLT and is left out.
  for (int op : {0x40, 0x49, 0x52, 0x5B, 0x64, 0x6D, 0x7F}) {
    ResetMachine();
    memory[0x8000] = uint8_t(op);
    // F = 0xFF, bits 3 and 5 included, so a MOV that rebuilt F from a flag table would show up as
    // a change.
    const CpuRegs in{0x11, 0xFF, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x9000, 0x8000};
    in.Write();
    // Each of these MOVs is charged 5 T-states in the table, so the budget runs just the one
    // instruction.
    i8080_do_opcodes(5);
    CpuRegs want = in;
    want.pc = 0x8001;
    EXPECT_EQ(CpuRegs::Read(), want) << "opcode 0x" << std::hex << op;
  }
}

}  // namespace
}  // namespace cpu_test
