// Test bench for the 8080 interpreter: a clean machine (memory of NOPs, video window switched
// out, flag table built), register snapshots, and a way to read an instruction's T-states through
// the budget: with NOPs behind it, a budget of T runs the instruction alone and T + 1 one NOP more.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <ostream>

#include "flag_table.h"
#include "i8080.h"
#include "keyboard_matrix.h"
#include "machine_reset.h"
#include "machine_state.h"
#include "memory_map.h"

namespace cpu_test {

// All processor registers; -1 in an expectation means "as before".
struct CpuRegs {
  int32_t a = -1, f = -1, b = -1, c = -1, d = -1, e = -1, h = -1, l = -1, sp = -1, pc = -1;

  static CpuRegs Read() { return {r_A, r_F, r_B, r_C, r_D, r_E, r_H, r_L, r_SP, r_PC}; }
  // Unset fields take `base`'s values.
  CpuRegs Over(const CpuRegs& base) const {
    auto pick = [](int32_t v, int32_t dflt) { return v == -1 ? dflt : v; };
    return {pick(a, base.a),   pick(f, base.f),  pick(b, base.b), pick(c, base.c),
            pick(d, base.d),   pick(e, base.e),  pick(h, base.h), pick(l, base.l),
            pick(sp, base.sp), pick(pc, base.pc)};
  }
  void Write() const {
    r_A = a, r_F = f, r_B = b, r_C = c, r_D = d, r_E = e, r_H = h, r_L = l;
    r_SP = sp, r_PC = pc;
  }
  bool operator==(const CpuRegs&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const CpuRegs& r) {
  char buf[120];
  std::snprintf(buf, sizeof buf,
                "A=%02X F=%02X B=%02X C=%02X D=%02X E=%02X H=%02X L=%02X SP=%04X PC=%04X", r.a, r.f,
                r.b, r.c, r.d, r.e, r.h, r.l, r.sp, r.pc);
  return os << buf;
}

// Registers every case starts from unless it says otherwise: code at 0x8000, stack at 0x9000.
inline constexpr CpuRegs kStartRegs{0, 0x02, 0, 0, 0, 0, 0, 0, 0x9000, 0x8000};

// Memory of zeros (NOPs), video window out, latches and screen state at rest, flag table built.
inline void ResetMachine() {
  ZeroMachineState();
  ports[0xC2] = kVideoWindowOutBit;
  ResetScreenUpdateState();
  SetFlagMasks();
  MakeFlagTable();
  kStartRegs.Write();
}

inline void Poke(int32_t addr, std::initializer_list<uint8_t> bytes) {
  for (uint8_t byte : bytes) memory[addr++ & 0xFFFF] = byte;
}

}  // namespace cpu_test
