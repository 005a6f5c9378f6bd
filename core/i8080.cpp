// The processor: an Intel 8080 interpreter with this machine's timing and flag rules. No
// interrupts (EI, DI and HLT only advance PC), HLT charges 4 T-states and RET 11, the undocumented
// opcodes run as their documented twins, AC after the subtractions and DCR is the half-borrow, the
// logic operations keep AC, DAA sets CY from its own carry only, POP PSW loads F whole, and the
// rotates, STC, CMC and DAD touch CY alone. Every access goes through the memory map and the ports.
#include "i8080.h"

#include <cstdint>

#include "flag_table.h"
#include "machine_state.h"
#include "memory_map.h"
#include "ports.h"

namespace {

// T-states by opcode: row = high hex digit, column = low hex digit. Conditional returns and calls
// hold the figure for a condition that holds; one that fails costs kNotTakenSaves less (5 / 11).
constexpr uint8_t kTStates[256] = {
    // x0 x1   x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE xF
    4,  10, 7,  5,  5,  5,  7,  4,  4,  10, 7,  5,  5,  5,  7, 4,   // 0x
    4,  10, 7,  5,  5,  5,  7,  4,  4,  10, 7,  5,  5,  5,  7, 4,   // 1x
    4,  10, 16, 5,  5,  5,  7,  4,  4,  10, 16, 5,  5,  5,  7, 4,   // 2x
    4,  10, 13, 5,  10, 10, 10, 4,  4,  10, 13, 5,  5,  5,  7, 4,   // 3x
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7, 5,   // 4x
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7, 5,   // 5x
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7, 5,   // 6x
    7,  7,  7,  7,  7,  7,  4,  7,  5,  5,  5,  5,  5,  5,  7, 5,   // 7x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 8x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 9x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // Ax
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // Bx
    11, 10, 10, 10, 17, 11, 7,  11, 11, 11, 10, 10, 17, 17, 7, 11,  // Cx
    11, 10, 10, 10, 17, 11, 7,  11, 11, 11, 10, 10, 17, 17, 7, 11,  // Dx
    11, 10, 10, 18, 17, 11, 7,  11, 11, 5,  10, 4,  17, 17, 7, 11,  // Ex
    11, 10, 10, 4,  17, 11, 7,  11, 11, 5,  10, 4,  17, 17, 7, 11,  // Fx
};
constexpr int32_t kNotTakenSaves = 6;

// A call's registers live here, in locals the compiler can keep in machine registers; they are
// loaded from the globals on entry and stored back before the call returns.
class Cpu {
 public:
  Cpu()
      : a(r_A),
        b(r_B),
        c(r_C),
        d(r_D),
        e(r_E),
        h(r_H),
        l(r_L),
        f(r_F),
        sp(r_SP),
        pc(r_PC),
        fS(FlagS),
        fZ(FlagZ),
        fAC(FlagAC),
        fP(FlagP),
        fCY(FlagCY) {}

  void Store() const {
    r_A = a, r_B = b, r_C = c, r_D = d, r_E = e, r_H = h, r_L = l, r_F = f;
    r_SP = sp;
    r_PC = pc;
  }

  // Inlined into i8080_do_opcodes so that the object never escapes and its fields stay in
  // machine registers.
  [[gnu::always_inline]] inline void Run(int32_t budget);

 private:
#define INLINE [[gnu::always_inline]] inline

  // Operand bytes. The dispatch has moved pc past the opcode, so they lie at pc and pc + 1.
  INLINE int32_t Next8() { return do_read(pc++); }
  INLINE int32_t Next16() {  // low byte first
    const int32_t lo = do_read(pc);
    const int32_t hi = do_read(pc + 1);
    pc += 2;
    return lo + 256 * hi;
  }
  INLINE int32_t Carry() const { return (f & fCY) ? 1 : 0; }
  INLINE int32_t AcIf(int32_t bit4) const { return (bit4 & 0x10) ? fAC : 0; }
  INLINE int32_t CyIf(bool cond) const { return cond ? fCY : 0; }

  // Arithmetic and logic: F rebuilt from FlagTable plus the operation's own AC and CY.
  INLINE void AddWith(int32_t v, int32_t carry) {
    const int32_t s = a + v + carry;
    f = FlagTable[s & 0xFF] | AcIf(a ^ v ^ s) | CyIf(s > 0xFF);
    a = s & 0xFF;
  }
  INLINE int32_t SubWith(int32_t v, int32_t carry) {  // AC is the half-borrow
    const int32_t d8 = (a - v - carry) & 0xFF;
    f = FlagTable[d8] | AcIf(a ^ v ^ d8) | CyIf(a < v + carry);
    return d8;
  }
  INLINE void Add(int32_t v) { AddWith(v, 0); }
  INLINE void Adc(int32_t v) { AddWith(v, Carry()); }
  INLINE void Sub(int32_t v) { a = SubWith(v, 0); }
  INLINE void Sbb(int32_t v) { a = SubWith(v, Carry()); }
  INLINE void Cmp(int32_t v) { SubWith(v, 0); }
  INLINE void Ana(int32_t v) { a &= v, f = FlagTable[a] | (f & fAC); }  // logic keeps AC
  INLINE void Xra(int32_t v) { a ^= v, f = FlagTable[a] | (f & fAC); }
  INLINE void Ora(int32_t v) { a |= v, f = FlagTable[a] | (f & fAC); }

  INLINE int32_t Inr(int32_t x) {
    const int32_t n = (x + 1) & 0xFF;
    f = FlagTable[n] | (f & fCY) | AcIf(x ^ n);
    return n;
  }
  INLINE int32_t Dcr(int32_t x) {  // AC when the low nibble borrows
    const int32_t n = (x - 1) & 0xFF;
    f = FlagTable[n] | (f & fCY) | AcIf(x ^ n);
    return n;
  }
  INLINE void Daa() {  // CY from the correction's own carry only
    int32_t add = 0;
    if ((f & fCY) || a > 0x99) add |= 0x60;
    if ((f & fAC) || (a & 0x0F) > 9) add |= 0x06;
    const int32_t s = a + add;
    f = FlagTable[s & 0xFF] | AcIf(a ^ s ^ add) | CyIf(s > 0xFF);
    a = s & 0xFF;
  }

  // Rotates change CY alone.
  INLINE void SetCyOnly(int32_t bit) { f = bit ? (f | fCY) : (f & ~fCY); }
  INLINE void Rlc() {
    const int32_t out = a >> 7;
    a = ((a << 1) & 0xFF) | out;
    SetCyOnly(out);
  }
  INLINE void Rrc() {
    const int32_t out = a & 1;
    a = (a >> 1) | (out << 7);
    SetCyOnly(out);
  }
  INLINE void Ral() {
    const int32_t out = a >> 7;
    a = ((a << 1) & 0xFF) | Carry();
    SetCyOnly(out);
  }
  INLINE void Rar() {
    const int32_t out = a & 1;
    a = (a >> 1) | (Carry() << 7);
    SetCyOnly(out);
  }

  // Register pairs, by their halves.
  INLINE void Lxi(int32_t& hi, int32_t& lo) {  // the byte at PC + 2 first
    hi = do_read(pc + 1);
    lo = do_read(pc);
    pc += 2;
  }
  INLINE void LxiSp() {
    const int32_t hi = do_read(pc + 1);
    sp = 256 * hi + do_read(pc);
    pc += 2;
  }
  INLINE void Inx(int32_t& hi, int32_t& lo) {
    if (++lo > 0xFF) lo = 0, hi = (hi + 1) & 0xFF;
  }
  INLINE void Dcx(int32_t& hi, int32_t& lo) {
    if (--lo < 0) lo = 0xFF, hi = (hi - 1) & 0xFF;
  }
  INLINE void Dad(int32_t hi, int32_t lo) {  // CY alone changes
    l += lo;
    h += hi;
    if (l > 0xFF) h += 1, l &= 0xFF;
    if (h > 0xFF) {
      h &= 0xFF;
      f |= fCY;
    } else {
      f &= ~fCY;
    }
  }
  INLINE void Xchg() {
    const int32_t td = d, te = e;
    d = h, e = l, h = td, l = te;
  }

  // Direct addresses.
  INLINE void Sta() {
    const int32_t hi = do_read(pc + 1);
    const int32_t lo = do_read(pc);
    pc += 2;
    do_write_pair(lo, hi, a);
  }
  INLINE void Lda() {
    const int32_t hi = do_read(pc + 1);
    const int32_t lo = do_read(pc);
    pc += 2;
    a = do_read_pair(lo, hi);
  }
  INLINE void Shld() {  // the second byte at address + 1 unreduced: 0x10000 is dropped
    const int32_t addr = Next16();
    do_write(addr, l);
    do_write(addr + 1, h);
  }
  INLINE void Lhld() {
    const int32_t addr = Next16();
    l = do_read(addr);
    h = do_read(addr + 1);
  }
  INLINE void MviM() {
    const int32_t v = Next8();
    do_write_pair(l, h, v);
  }

  // Stack: SP moves modulo 65536, the second byte lies at SP + 1 unreduced.
  INLINE void Push(int32_t hi, int32_t lo) {
    sp = (sp - 2) & 0xFFFF;
    do_write(sp, lo);
    do_write(sp + 1, hi);
  }
  INLINE void Pop(int32_t& hi, int32_t& lo) {
    lo = do_read(sp);
    hi = do_read(sp + 1);
    sp = (sp + 2) & 0xFFFF;
  }
  INLINE void Xthl() {
    int32_t t = do_read(sp);
    do_write(sp, l);
    l = t;
    t = do_read(sp + 1);
    do_write(sp + 1, h);
    h = t;
  }

  // Control transfer. pc already holds the address after the instruction's bytes when a return
  // address is pushed.
  INLINE void Jmp() { pc = Next16(); }
  INLINE void JmpIf(int32_t cond) {
    if (cond) {
      Jmp();
    } else {
      pc += 2;
    }
  }
  INLINE void PushPc() { Push((pc >> 8) & 0xFF, pc & 0xFF); }
  INLINE void Call() {  // the target is read before the stack writes
    const int32_t target = Next16();
    PushPc();
    pc = target;
  }
  INLINE void CallIf(int32_t cond) {
    if (cond) {
      Call();
    } else {
      pc += 2;
      count -= kNotTakenSaves;
    }
  }
  INLINE void Rst(int32_t target) {
    PushPc();
    pc = target;
  }
  INLINE void Ret() {
    pc = do_read(sp);
    pc += 256 * do_read(sp + 1);
    sp = (sp + 2) & 0xFFFF;
  }
  INLINE void RetIf(int32_t cond) {
    if (cond) {
      Ret();
    } else {
      count -= kNotTakenSaves;
    }
  }
#undef INLINE

  int32_t a, b, c, d, e, h, l, f, sp, pc;
  const int32_t fS, fZ, fAC, fP, fCY;
  int32_t count = 0;  // T-states charged in this call
};

void Cpu::Run(int32_t budget) {
  // Keep budget + 17 and the advancing pc inside int32_t. Callers pass at most 70000; a pc that has
  // run far past 0xFFFF is folded back, which no use of it can tell apart.
  if (budget > INT32_MAX - 32) budget = INT32_MAX - 32;
  if (pc > 0x0FFFFFFF) pc &= 0xFFFF;
  // The budget test comes before every instruction. The fetch moves pc past the opcode, so the
  // operand bytes (PC + 1, PC + 2 of the instruction) are read at pc and pc + 1; the case advances
  // pc past them after its accesses.
  while (count < budget) {
    const int32_t op = do_read(pc++);
    count += kTStates[op];
    switch (op) {
      case 0x00: break;                                                // NOP
      case 0x01: Lxi(b, c); break;                                     // LXI B
      case 0x02: do_write_pair(c, b, a); break;                        // STAX B
      case 0x03: Inx(b, c); break;                                     // INX B
      case 0x04: b = Inr(b); break;                                    // INR B
      case 0x05: b = Dcr(b); break;                                    // DCR B
      case 0x06: b = Next8(); break;                                   // MVI B
      case 0x07: Rlc(); break;                                         // RLC
      case 0x08: break;                                                // NOP (undocumented)
      case 0x09: Dad(b, c); break;                                     // DAD B
      case 0x0A: a = do_read_pair(c, b); break;                        // LDAX B
      case 0x0B: Dcx(b, c); break;                                     // DCX B
      case 0x0C: c = Inr(c); break;                                    // INR C
      case 0x0D: c = Dcr(c); break;                                    // DCR C
      case 0x0E: c = Next8(); break;                                   // MVI C
      case 0x0F: Rrc(); break;                                         // RRC
      case 0x10: break;                                                // NOP (undocumented)
      case 0x11: Lxi(d, e); break;                                     // LXI D
      case 0x12: do_write_pair(e, d, a); break;                        // STAX D
      case 0x13: Inx(d, e); break;                                     // INX D
      case 0x14: d = Inr(d); break;                                    // INR D
      case 0x15: d = Dcr(d); break;                                    // DCR D
      case 0x16: d = Next8(); break;                                   // MVI D
      case 0x17: Ral(); break;                                         // RAL
      case 0x18: break;                                                // NOP (undocumented)
      case 0x19: Dad(d, e); break;                                     // DAD D
      case 0x1A: a = do_read_pair(e, d); break;                        // LDAX D
      case 0x1B: Dcx(d, e); break;                                     // DCX D
      case 0x1C: e = Inr(e); break;                                    // INR E
      case 0x1D: e = Dcr(e); break;                                    // DCR E
      case 0x1E: e = Next8(); break;                                   // MVI E
      case 0x1F: Rar(); break;                                         // RAR
      case 0x20: break;                                                // NOP (undocumented)
      case 0x21: Lxi(h, l); break;                                     // LXI H
      case 0x22: Shld(); break;                                        // SHLD a
      case 0x23: Inx(h, l); break;                                     // INX H
      case 0x24: h = Inr(h); break;                                    // INR H
      case 0x25: h = Dcr(h); break;                                    // DCR H
      case 0x26: h = Next8(); break;                                   // MVI H
      case 0x27: Daa(); break;                                         // DAA
      case 0x28: break;                                                // NOP (undocumented)
      case 0x29: Dad(h, l); break;                                     // DAD H
      case 0x2A: Lhld(); break;                                        // LHLD a
      case 0x2B: Dcx(h, l); break;                                     // DCX H
      case 0x2C: l = Inr(l); break;                                    // INR L
      case 0x2D: l = Dcr(l); break;                                    // DCR L
      case 0x2E: l = Next8(); break;                                   // MVI L
      case 0x2F: a ^= 0xFF; break;                                     // CMA
      case 0x30: break;                                                // NOP (undocumented)
      case 0x31: LxiSp(); break;                                       // LXI SP
      case 0x32: Sta(); break;                                         // STA a
      case 0x33: sp = sp == 0xFFFF ? 0 : sp + 1; break;                // INX SP
      case 0x34: do_write_pair(l, h, Inr(do_read_pair(l, h))); break;  // INR M
      case 0x35: do_write_pair(l, h, Dcr(do_read_pair(l, h))); break;  // DCR M
      case 0x36: MviM(); break;                                        // MVI M
      case 0x37: f |= fCY; break;                                      // STC
      case 0x38: break;                                                // NOP (undocumented)
      case 0x39: Dad((sp >> 8) & 0xFF, sp & 0xFF); break;              // DAD SP
      case 0x3A: Lda(); break;                                         // LDA a
      case 0x3B: sp = sp == 0 ? 0xFFFF : sp - 1; break;                // DCX SP
      case 0x3C: a = Inr(a); break;                                    // INR A
      case 0x3D: a = Dcr(a); break;                                    // DCR A
      case 0x3E: a = Next8(); break;                                   // MVI A
      case 0x3F: f ^= fCY; break;                                      // CMC
      case 0x40: break;                                                // MOV B,B
      case 0x41: b = c; break;                                         // MOV B,C
      case 0x42: b = d; break;                                         // MOV B,D
      case 0x43: b = e; break;                                         // MOV B,E
      case 0x44: b = h; break;                                         // MOV B,H
      case 0x45: b = l; break;                                         // MOV B,L
      case 0x46: b = do_read_pair(l, h); break;                        // MOV B,M
      case 0x47: b = a; break;                                         // MOV B,A
      case 0x48: c = b; break;                                         // MOV C,B
      case 0x49: break;                                                // MOV C,C
      case 0x4A: c = d; break;                                         // MOV C,D
      case 0x4B: c = e; break;                                         // MOV C,E
      case 0x4C: c = h; break;                                         // MOV C,H
      case 0x4D: c = l; break;                                         // MOV C,L
      case 0x4E: c = do_read_pair(l, h); break;                        // MOV C,M
      case 0x4F: c = a; break;                                         // MOV C,A
      case 0x50: d = b; break;                                         // MOV D,B
      case 0x51: d = c; break;                                         // MOV D,C
      case 0x52: break;                                                // MOV D,D
      case 0x53: d = e; break;                                         // MOV D,E
      case 0x54: d = h; break;                                         // MOV D,H
      case 0x55: d = l; break;                                         // MOV D,L
      case 0x56: d = do_read_pair(l, h); break;                        // MOV D,M
      case 0x57: d = a; break;                                         // MOV D,A
      case 0x58: e = b; break;                                         // MOV E,B
      case 0x59: e = c; break;                                         // MOV E,C
      case 0x5A: e = d; break;                                         // MOV E,D
      case 0x5B: break;                                                // MOV E,E
      case 0x5C: e = h; break;                                         // MOV E,H
      case 0x5D: e = l; break;                                         // MOV E,L
      case 0x5E: e = do_read_pair(l, h); break;                        // MOV E,M
      case 0x5F: e = a; break;                                         // MOV E,A
      case 0x60: h = b; break;                                         // MOV H,B
      case 0x61: h = c; break;                                         // MOV H,C
      case 0x62: h = d; break;                                         // MOV H,D
      case 0x63: h = e; break;                                         // MOV H,E
      case 0x64: break;                                                // MOV H,H
      case 0x65: h = l; break;                                         // MOV H,L
      case 0x66: h = do_read_pair(l, h); break;                        // MOV H,M
      case 0x67: h = a; break;                                         // MOV H,A
      case 0x68: l = b; break;                                         // MOV L,B
      case 0x69: l = c; break;                                         // MOV L,C
      case 0x6A: l = d; break;                                         // MOV L,D
      case 0x6B: l = e; break;                                         // MOV L,E
      case 0x6C: l = h; break;                                         // MOV L,H
      case 0x6D: break;                                                // MOV L,L
      case 0x6E: l = do_read_pair(l, h); break;                        // MOV L,M
      case 0x6F: l = a; break;                                         // MOV L,A
      case 0x70: do_write_pair(l, h, b); break;                        // MOV M,B
      case 0x71: do_write_pair(l, h, c); break;                        // MOV M,C
      case 0x72: do_write_pair(l, h, d); break;                        // MOV M,D
      case 0x73: do_write_pair(l, h, e); break;                        // MOV M,E
      case 0x74: do_write_pair(l, h, h); break;                        // MOV M,H
      case 0x75: do_write_pair(l, h, l); break;                        // MOV M,L
      case 0x76: break;                                                // HLT (runs on)
      case 0x77: do_write_pair(l, h, a); break;                        // MOV M,A
      case 0x78: a = b; break;                                         // MOV A,B
      case 0x79: a = c; break;                                         // MOV A,C
      case 0x7A: a = d; break;                                         // MOV A,D
      case 0x7B: a = e; break;                                         // MOV A,E
      case 0x7C: a = h; break;                                         // MOV A,H
      case 0x7D: a = l; break;                                         // MOV A,L
      case 0x7E: a = do_read_pair(l, h); break;                        // MOV A,M
      case 0x7F: break;                                                // MOV A,A
      case 0x80: Add(b); break;                                        // ADD B
      case 0x81: Add(c); break;                                        // ADD C
      case 0x82: Add(d); break;                                        // ADD D
      case 0x83: Add(e); break;                                        // ADD E
      case 0x84: Add(h); break;                                        // ADD H
      case 0x85: Add(l); break;                                        // ADD L
      case 0x86: Add(do_read_pair(l, h)); break;                       // ADD M
      case 0x87: Add(a); break;                                        // ADD A
      case 0x88: Adc(b); break;                                        // ADC B
      case 0x89: Adc(c); break;                                        // ADC C
      case 0x8A: Adc(d); break;                                        // ADC D
      case 0x8B: Adc(e); break;                                        // ADC E
      case 0x8C: Adc(h); break;                                        // ADC H
      case 0x8D: Adc(l); break;                                        // ADC L
      case 0x8E: Adc(do_read_pair(l, h)); break;                       // ADC M
      case 0x8F: Adc(a); break;                                        // ADC A
      case 0x90: Sub(b); break;                                        // SUB B
      case 0x91: Sub(c); break;                                        // SUB C
      case 0x92: Sub(d); break;                                        // SUB D
      case 0x93: Sub(e); break;                                        // SUB E
      case 0x94: Sub(h); break;                                        // SUB H
      case 0x95: Sub(l); break;                                        // SUB L
      case 0x96: Sub(do_read_pair(l, h)); break;                       // SUB M
      case 0x97: Sub(a); break;                                        // SUB A
      case 0x98: Sbb(b); break;                                        // SBB B
      case 0x99: Sbb(c); break;                                        // SBB C
      case 0x9A: Sbb(d); break;                                        // SBB D
      case 0x9B: Sbb(e); break;                                        // SBB E
      case 0x9C: Sbb(h); break;                                        // SBB H
      case 0x9D: Sbb(l); break;                                        // SBB L
      case 0x9E: Sbb(do_read_pair(l, h)); break;                       // SBB M
      case 0x9F: Sbb(a); break;                                        // SBB A
      case 0xA0: Ana(b); break;                                        // ANA B
      case 0xA1: Ana(c); break;                                        // ANA C
      case 0xA2: Ana(d); break;                                        // ANA D
      case 0xA3: Ana(e); break;                                        // ANA E
      case 0xA4: Ana(h); break;                                        // ANA H
      case 0xA5: Ana(l); break;                                        // ANA L
      case 0xA6: Ana(do_read_pair(l, h)); break;                       // ANA M
      case 0xA7: Ana(a); break;                                        // ANA A
      case 0xA8: Xra(b); break;                                        // XRA B
      case 0xA9: Xra(c); break;                                        // XRA C
      case 0xAA: Xra(d); break;                                        // XRA D
      case 0xAB: Xra(e); break;                                        // XRA E
      case 0xAC: Xra(h); break;                                        // XRA H
      case 0xAD: Xra(l); break;                                        // XRA L
      case 0xAE: Xra(do_read_pair(l, h)); break;                       // XRA M
      case 0xAF: Xra(a); break;                                        // XRA A
      case 0xB0: Ora(b); break;                                        // ORA B
      case 0xB1: Ora(c); break;                                        // ORA C
      case 0xB2: Ora(d); break;                                        // ORA D
      case 0xB3: Ora(e); break;                                        // ORA E
      case 0xB4: Ora(h); break;                                        // ORA H
      case 0xB5: Ora(l); break;                                        // ORA L
      case 0xB6: Ora(do_read_pair(l, h)); break;                       // ORA M
      case 0xB7: Ora(a); break;                                        // ORA A
      case 0xB8: Cmp(b); break;                                        // CMP B
      case 0xB9: Cmp(c); break;                                        // CMP C
      case 0xBA: Cmp(d); break;                                        // CMP D
      case 0xBB: Cmp(e); break;                                        // CMP E
      case 0xBC: Cmp(h); break;                                        // CMP H
      case 0xBD: Cmp(l); break;                                        // CMP L
      case 0xBE: Cmp(do_read_pair(l, h)); break;                       // CMP M
      case 0xBF: Cmp(a); break;                                        // CMP A
      case 0xC0: RetIf(!(f & fZ)); break;                              // RNZ
      case 0xC1: Pop(b, c); break;                                     // POP B
      case 0xC2: JmpIf(!(f & fZ)); break;                              // JNZ a
      case 0xC3: Jmp(); break;                                         // JMP a
      case 0xC4: CallIf(!(f & fZ)); break;                             // CNZ a
      case 0xC5: Push(b, c); break;                                    // PUSH B
      case 0xC6: Add(Next8()); break;                                  // ADI n
      case 0xC7: Rst(0x00); break;                                     // RST 0
      case 0xC8: RetIf(f & fZ); break;                                 // RZ
      case 0xC9: Ret(); break;                                         // RET
      case 0xCA: JmpIf(f & fZ); break;                                 // JZ a
      case 0xCB: Jmp(); break;                                         // JMP a (undocumented)
      case 0xCC: CallIf(f & fZ); break;                                // CZ a
      case 0xCD: Call(); break;                                        // CALL a
      case 0xCE: Adc(Next8()); break;                                  // ACI n
      case 0xCF: Rst(0x08); break;                                     // RST 1
      case 0xD0: RetIf(!(f & fCY)); break;                             // RNC
      case 0xD1: Pop(d, e); break;                                     // POP D
      case 0xD2: JmpIf(!(f & fCY)); break;                             // JNC a
      case 0xD3: do_out(Next8(), a); break;                            // OUT p
      case 0xD4: CallIf(!(f & fCY)); break;                            // CNC a
      case 0xD5: Push(d, e); break;                                    // PUSH D
      case 0xD6: Sub(Next8()); break;                                  // SUI n
      case 0xD7: Rst(0x10); break;                                     // RST 2
      case 0xD8: RetIf(f & fCY); break;                                // RC
      case 0xD9: Ret(); break;                                         // RET (undocumented)
      case 0xDA: JmpIf(f & fCY); break;                                // JC a
      case 0xDB: a = do_in(Next8()); break;                            // IN p
      case 0xDC: CallIf(f & fCY); break;                               // CC a
      case 0xDD: Call(); break;                                        // CALL a (undocumented)
      case 0xDE: Sbb(Next8()); break;                                  // SBI n
      case 0xDF: Rst(0x18); break;                                     // RST 3
      case 0xE0: RetIf(!(f & fP)); break;                              // RPO
      case 0xE1: Pop(h, l); break;                                     // POP H
      case 0xE2: JmpIf(!(f & fP)); break;                              // JPO a
      case 0xE3: Xthl(); break;                                        // XTHL
      case 0xE4: CallIf(!(f & fP)); break;                             // CPO a
      case 0xE5: Push(h, l); break;                                    // PUSH H
      case 0xE6: Ana(Next8()); break;                                  // ANI n
      case 0xE7: Rst(0x20); break;                                     // RST 4
      case 0xE8: RetIf(f & fP); break;                                 // RPE
      case 0xE9: pc = 256 * h + l; break;                              // PCHL
      case 0xEA: JmpIf(f & fP); break;                                 // JPE a
      case 0xEB: Xchg(); break;                                        // XCHG
      case 0xEC: CallIf(f & fP); break;                                // CPE a
      case 0xED: Call(); break;                                        // CALL a (undocumented)
      case 0xEE: Xra(Next8()); break;                                  // XRI n
      case 0xEF: Rst(0x28); break;                                     // RST 5
      case 0xF0: RetIf(!(f & fS)); break;                              // RP
      case 0xF1: Pop(a, f); break;                                     // POP PSW
      case 0xF2: JmpIf(!(f & fS)); break;                              // JP a
      case 0xF3: break;                                                // DI
      case 0xF4: CallIf(!(f & fS)); break;                             // CP a
      case 0xF5: Push(a, f); break;                                    // PUSH PSW
      case 0xF6: Ora(Next8()); break;                                  // ORI n
      case 0xF7: Rst(0x30); break;                                     // RST 6
      case 0xF8: RetIf(f & fS); break;                                 // RM
      case 0xF9: sp = 256 * h + l; break;                              // SPHL
      case 0xFA: JmpIf(f & fS); break;                                 // JM a
      case 0xFB: break;                                                // EI
      case 0xFC: CallIf(f & fS); break;                                // CM a
      case 0xFD: Call(); break;                                        // CALL a (undocumented)
      case 0xFE: Cmp(Next8()); break;                                  // CPI n
      case 0xFF: Rst(0x38); break;                                     // RST 7
    }
  }
}

}  // namespace

extern "C" void i8080_do_opcodes(int32_t budget) {
  Cpu cpu;
  cpu.Run(budget);
  cpu.Store();
}
