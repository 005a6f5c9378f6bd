// Fuzz target for the 8080 interpreter: the input sets the registers, the latches, the keyboard
// matrix and the budget, then fills memory and video RAM with the rest, repeated; the interpreter
// runs, and every register must come back in range (A..F 0..255, SP 0..0xFFFF, PC >= 0). A second
// call with the same budget must return as well.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "flag_table.h"
#include "i8080.h"
#include "keyboard_matrix.h"
#include "machine_state.h"
#include "memory_map.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t Word() { return Byte() | (Byte() << 8); }
  // Fills dest with what is left of the input, repeated, so that short inputs still put their
  // code everywhere (all zeros, i.e. NOPs, when nothing is left).
  void Repeat(uint8_t* dest, size_t n, size_t offset) const {
    const size_t left = pos_ < size_ ? size_ - pos_ : 0;
    for (size_t i = 0; i < n; ++i) dest[i] = left ? data_[pos_ + (i + offset) % left] : 0;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr,
               "register out of range: %s (A=%d B=%d C=%d D=%d E=%d H=%d L=%d F=%d SP=%d "
               "PC=%d)\n",
               what, r_A, r_B, r_C, r_D, r_E, r_H, r_L, r_F, r_SP, r_PC);
  std::abort();
}

void CheckRegisters() {
  for (int32_t r : {r_A, r_B, r_C, r_D, r_E, r_H, r_L, r_F}) Check(r >= 0 && r <= 0xFF, "8-bit");
  Check(r_SP >= 0 && r_SP <= 0xFFFF, "SP");
  Check(r_PC >= 0, "PC");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  SetFlagMasks();
  MakeFlagTable();
  r_A = in.Byte(), r_B = in.Byte(), r_C = in.Byte(), r_D = in.Byte();
  r_E = in.Byte(), r_H = in.Byte(), r_L = in.Byte(), r_F = in.Byte();
  r_SP = in.Word();
  r_PC = in.Word();
  // The budget: -128..200000, enough for tens of thousands of instructions.
  const int32_t budget = static_cast<int32_t>(in.Word() * 3 + (in.Byte() << 16)) % 200129 - 128;
  ports[0xC0] = in.Byte(), ports[0xC1] = in.Byte(), ports[0xC2] = in.Byte();
  ports[0xD0] = in.Byte(), ports[0xD1] = in.Byte(), ports[0xD2] = in.Byte();
  for (uint8_t& row : kbd_base) row = in.Byte();
  for (uint8_t& row : kbd_ext) row = in.Byte();
  in.Repeat(memory, sizeof memory, 0);
  in.Repeat(video, kVideoSize, 0x4000);
  std::memcpy(VideoShadow, video, kVideoSize);
  VideoDirty = 0, DirtyLow = 0x3FFF, DirtyHigh = 0, RedrawAllPending = 0;

  i8080_do_opcodes(budget);
  CheckRegisters();
  i8080_do_opcodes(budget);
  CheckRegisters();
  return 0;
}
