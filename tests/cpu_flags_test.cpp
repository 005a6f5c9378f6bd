// The flag rules over every operand: each ALU opcode over all A, operand, carry and old AC, INR and
// DCR over all values, DAA over all A with every CY and AC, the rotates and STC/CMC/CMA over all A
// and F. The expected values come from oracles that follow the rules in words (nibble compares,
// counted parity), not from the interpreter's formulas.
#include <gtest/gtest.h>

#include <bit>

#include "cpu_harness.h"

namespace cpu_test {
namespace {

constexpr int S = 0x80, Z = 0x40, AC = 0x10, P = 0x04, BIT1 = 0x02, CY = 0x01;

// S, Z and even parity of r, plus bit 1; bits 3 and 5 clear.
int SignZeroParity(int r) {
  return (r & 0x80 ? S : 0) | (r == 0 ? Z : 0) | (std::popcount(unsigned(r)) % 2 == 0 ? P : 0) |
         BIT1;
}

struct AF {
  int a, f;
  bool operator==(const AF&) const = default;
};

std::ostream& operator<<(std::ostream& os, const AF& x) {
  return os << std::hex << "A=" << x.a << " F=" << x.f;
}

// Operation k of 0x80-0xBF (ADD ADC SUB SBB ANA XRA ORA CMP) on A and v with the old F.
AF AluOracle(int k, int a, int v, int f) {
  const int c = (k == 1 || k == 3) && (f & CY) ? 1 : 0;
  switch (k) {
    case 0:
    case 1: {  // addition: AC is the carry out of bit 3, CY out of bit 7
      const int s = a + v + c;
      const bool half = (a & 0xF) + (v & 0xF) + c > 0xF;
      return {s & 0xFF, SignZeroParity(s & 0xFF) | (half ? AC : 0) | (s > 0xFF ? CY : 0)};
    }
    case 2:
    case 3:
    case 7: {  // subtraction: CY the borrow, AC the low nibble's borrow
      const int d = (a - v - c) & 0xFF;
      const bool half_borrow = (a & 0xF) < (v & 0xF) + c;
      const int nf = SignZeroParity(d) | (half_borrow ? AC : 0) | (a < v + c ? CY : 0);
      return {k == 7 ? a : d, nf};
    }
    default: {  // logic: CY clear, AC as it was
      const int r = k == 4 ? (a & v) : k == 5 ? (a ^ v) : (a | v);
      return {r, SignZeroParity(r) | (f & AC)};
    }
  }
}

constexpr int kOldF[] = {0x00, 0xFF, 0xEF,
                         0x38};  // CY/AC: clear/clear, set/set, set/clear, clear/set

// Runs the instruction at 0x8000 (put there by the caller) with A, the operand v (in its
// register, at HL or as the immediate byte) and F. The other registers hold fixed values; *kept
// tells whether they survived.
AF RunAlu(int operand_slot, int a, int v, int f, bool* kept) {
  CpuRegs in{a, f, 0x3B, 0x4C, 0x5D, 0xA7, 0xA7, 0x09, 0x9000, 0x8000};
  switch (operand_slot) {
    case 0: in.b = v; break;
    case 1: in.c = v; break;
    case 2: in.d = v; break;
    case 3: in.e = v; break;
    case 4: in.h = v; break;
    case 5: in.l = v; break;
    case 6: memory[0xA709] = uint8_t(v); break;
    case 7: break;  // v is A
    case 8: memory[0x8001] = uint8_t(v); break;
  }
  in.Write();
  i8080_do_opcodes(1);
  CpuRegs want = in;
  want.a = r_A, want.f = r_F, want.pc = operand_slot == 8 ? 0x8002 : 0x8001;
  *kept = CpuRegs::Read() == want;
  return {r_A, r_F};
}

TEST(CpuFlags, AluOperationsOverAllOperands) {
  for (int k = 0; k < 8; ++k) {
    for (int slot = 0; slot <= 8; ++slot) {
      const int op = slot == 8 ? 0xC6 + 8 * k : 0x80 + 8 * k + slot;
      int failures = 0;
      ResetMachine();
      memory[0x8000] = uint8_t(op);
      for (int f : kOldF) {
        for (int a = 0; a < 256; ++a) {
          for (int v = 0; v < (slot == 7 ? 1 : 256); ++v) {
            const int operand = slot == 7 ? a : v;
            bool kept = false;
            const AF got = RunAlu(slot, a, operand, f, &kept);
            const AF want = AluOracle(k, a, operand, f);
            if ((got != want || !kept) && ++failures <= 3) {
              ADD_FAILURE() << "opcode 0x" << std::hex << op << " A=" << a << " v=" << operand
                            << " F=" << f << ": got " << got << ", want " << want
                            << (kept ? "" : "; another register changed");
            }
          }
        }
      }
      if (failures > 3) ADD_FAILURE() << failures << " failures for opcode 0x" << std::hex << op;
    }
  }
}

TEST(CpuFlags, IncrementAndDecrementOverAllValues) {
  const int regs[8] = {0, 1, 2, 3, 4, 5, 6, 7};  // B C D E H L M A
  for (int r : regs) {
    for (bool dec : {false, true}) {
      const int op = (dec ? 0x05 : 0x04) + 8 * r;
      ResetMachine();
      memory[0x8000] = uint8_t(op);
      for (int f : kOldF) {
        for (int x = 0; x < 256; ++x) {
          CpuRegs in{0x11, f, 0x22, 0x33, 0x44, 0x55, 0xA6, 0x77, 0x9000, 0x8000};
          int* slot[8] = {&in.b, &in.c, &in.d, &in.e, &in.h, &in.l, nullptr, &in.a};
          if (r == 6) {
            memory[0xA677] = uint8_t(x);
          } else {
            *slot[r] = x;
          }
          in.Write();
          i8080_do_opcodes(1);
          const int n = (x + (dec ? -1 : 1)) & 0xFF;
          const bool half = dec ? (x & 0xF) == 0 : (x & 0xF) == 0xF;
          CpuRegs want = in;
          want.f = SignZeroParity(n) | (half ? AC : 0) | (f & CY);
          want.pc = 0x8001;
          if (r == 6) {
            EXPECT_EQ(memory[0xA677], n);
          } else {
            *(&want.a + (slot[r] - &in.a)) = n;
          }
          ASSERT_EQ(CpuRegs::Read(), want) << "opcode 0x" << std::hex << op << " x=" << x;
        }
      }
    }
  }
}

TEST(CpuFlags, DaaOverAllAccumulatorsAndFlags) {
  ResetMachine();
  memory[0x8000] = 0x27;
  for (int f = 0; f < 256; ++f) {  // every CY/AC pair, with the other bits of F varied too
    for (int a = 0; a < 256; ++a) {
      r_PC = 0x8000;
      r_A = a, r_F = f;
      i8080_do_opcodes(1);
      int add = 0;
      if ((f & CY) || a > 0x99) add += 0x60;
      if ((f & AC) || (a & 0xF) > 9) add += 0x06;
      const int s = a + add;
      const bool low_carry = (a & 0xF) + (add & 0xF) > 0xF;
      const AF want{s & 0xFF,
                    SignZeroParity(s & 0xFF) | (low_carry ? AC : 0) | (s > 0xFF ? CY : 0)};
      ASSERT_EQ((AF{r_A, r_F}), want) << "A=" << std::hex << a << " F=" << f;
    }
  }
}

// Worked BCD sequence: 0x90 + 0x90 sets CY, and the DAA after it ends with CY clear.
TEST(CpuFlags, DaaAfterCarryingAdd) {
  ResetMachine();
  Poke(0x8000, {0xC6, 0x90, 0x27});  // ADI 0x90; DAA
  r_A = 0x90;
  i8080_do_opcodes(7);
  EXPECT_EQ((AF{r_A, r_F}), (AF{0x20, 0x03}));
  i8080_do_opcodes(4);
  EXPECT_EQ((AF{r_A, r_F}), (AF{0x80, 0x82}));
}

// Rotates, STC, CMC and CMA: the documented A, and of F only CY changes (CMA: nothing).
TEST(CpuFlags, SingleBitInstructionsOverAllAccumulatorsAndFlags) {
  struct {
    int op;
    int (*a)(int a, int cy);
    int (*cy)(int a, int cy);
  } const ops[] = {
      {0x07, [](int a, int) { return ((a << 1) | (a >> 7)) & 0xFF; },
       [](int a, int) { return a >> 7; }},
      {0x0F, [](int a, int) { return (a >> 1) | ((a & 1) << 7); },
       [](int a, int) { return a & 1; }},
      {0x17, [](int a, int cy) { return ((a << 1) | cy) & 0xFF; },
       [](int a, int) { return a >> 7; }},
      {0x1F, [](int a, int cy) { return (a >> 1) | (cy << 7); }, [](int a, int) { return a & 1; }},
      {0x37, [](int a, int) { return a; }, [](int, int) { return 1; }},
      {0x3F, [](int a, int) { return a; }, [](int, int cy) { return cy ^ 1; }},
      {0x2F, [](int a, int) { return a ^ 0xFF; }, [](int, int cy) { return cy; }},
  };
  for (const auto& o : ops) {
    ResetMachine();
    memory[0x8000] = uint8_t(o.op);
    for (int f = 0; f < 256; ++f) {
      for (int a = 0; a < 256; ++a) {
        r_PC = 0x8000;
        r_A = a, r_F = f;
        i8080_do_opcodes(1);
        const AF want{o.a(a, f & 1), (f & ~CY) | o.cy(a, f & 1)};
        ASSERT_EQ((AF{r_A, r_F}), want) << "opcode 0x" << std::hex << o.op << " A=" << a;
      }
    }
  }
}

// Whatever F held (loaded whole by POP PSW), a table-formed F has bit 1 set and bits 3, 5 clear.
TEST(CpuFlags, TableFormedFlagsResetLoadedBits) {
  ResetMachine();
  Poke(0x8000, {0xF1, 0x3C, 0xF1, 0x07});  // POP PSW; INR A; POP PSW; RLC
  Poke(0x8FFC, {0xFF, 0x12, 0x00, 0x00});  // F=0xFF A=0x12, then F=0x00 A=0x00
  r_SP = 0x8FFC;
  i8080_do_opcodes(10);
  EXPECT_EQ(r_F, 0xFF);
  i8080_do_opcodes(5);
  EXPECT_EQ((AF{r_A, r_F}), (AF{0x13, 0x03}));  // odd parity, CY kept, bits 3/5 gone
  i8080_do_opcodes(14);
  EXPECT_EQ((AF{r_A, r_F}), (AF{0x00, 0x00}));  // RLC leaves bit 1 clear as loaded
}

}  // namespace
}  // namespace cpu_test
