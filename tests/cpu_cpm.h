// A minimal CP/M host for the classic 8080 test programs: the program at 0x0100, "JMP 0xC000" at
// the BDOS entry 0x0005 (so the word at 0x0006 is 0xC000, the stack top), and spin loops at
// 0x0000 (warm boot) and 0xC000 (BDOS). The interpreter runs in slices; a slice that ends in the
// BDOS loop prints (C = 2: the character in E; C = 9: the string at DE up to '$') and returns to
// the caller, one that ends in the warm boot loop ends the run. The video window stays out.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu_harness.h"

namespace cpu_test {

inline bool ReadFileBytes(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

class CpmHost {
 public:
  static constexpr int32_t kBdos = 0xC000;
  static constexpr int32_t kSlice = 100000;

  // Loads a .COM image and sets the machine up to start it.
  void Load(const std::string& program) {
    ResetMachine();
    Poke(0x0000, {0xC3, 0x00, 0x00});                // warm boot: JMP 0
    Poke(0x0005, {0xC3, kBdos & 0xFF, kBdos >> 8});  // BDOS entry: JMP 0xC000
    Poke(kBdos, {0xC3, kBdos & 0xFF, kBdos >> 8});   // BDOS: spin until served
    for (size_t i = 0; i < program.size(); ++i) memory[0x100 + i] = uint8_t(program[i]);
    r_PC = 0x0100;
    r_SP = kBdos;
    output_.clear();
    done_ = false;
  }

  // Runs one slice; false once the program has jumped to 0.
  bool Step(int32_t budget = kSlice) {
    i8080_do_opcodes(budget);
    if (r_PC == kBdos) Bdos();
    if (r_PC == 0) done_ = true;
    return !done_;
  }

  // Runs until the program ends or `max_t_states` have been spent; true when it ended.
  bool RunToEnd(int64_t max_t_states) {
    for (int64_t spent = 0; spent < max_t_states; spent += kSlice) {
      if (!Step()) return true;
    }
    return false;
  }

  const std::string& output() const { return output_; }

 private:
  void Bdos() {
    if (r_C == 2) output_.push_back(char(r_E));
    if (r_C == 9) {
      for (int32_t a = r_E + 256 * r_D; do_read(a) != '$' && output_.size() < (1 << 20); ++a) {
        output_.push_back(char(do_read(a)));
      }
    }
    r_PC = do_read(r_SP) + 256 * do_read(r_SP + 1);  // RET
    r_SP = (r_SP + 2) & 0xFFFF;
  }

  std::string output_;
  bool done_ = false;
};

}  // namespace cpu_test
