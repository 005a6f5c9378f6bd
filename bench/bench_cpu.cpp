// Speed of the 8080 interpreter: emulated T-states per host second on the instruction exerciser
// and on a mix typical of this machine's programs (video window writes, keyboard scans).
#include <benchmark/benchmark.h>

#include <string>

#include "cpu_cpm.h"
#include "i8080.h"
#include "machine_state.h"
#include "memory_map.h"

namespace {

constexpr int32_t kTick = 70000;  // one emulation tick's budget

void SetRate(benchmark::State& state) {
  state.counters["T-states/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTick,
                                                    benchmark::Counter::kIsRate);
}

// 8080EXM from its start (the first groups: DAD, ALU with immediate and register operands...),
// one tick per iteration; the program starts over if it finishes.
void BM_Exerciser(benchmark::State& state) {
  std::string image;
  if (!cpu_test::ReadFileBytes(std::string(LUMBREK_SHARED_DIR) + "/cpu-tests/8080EXM.COM",
                               &image)) {
    state.SkipWithError("8080EXM.COM not found in the shared data folder");
    return;
  }
  cpu_test::CpmHost host;
  host.Load(image);
  for (auto _ : state) {
    if (!host.Step(kTick)) host.Load(image);
  }
  SetRate(state);
}
BENCHMARK(BM_Exerciser);

// Switches the video window in, fills 4 KB of video RAM with a pattern, scans the eight keyboard
// rows (a held key calls a handler) and the extra rows, and starts over.
constexpr uint8_t kMachineMix[] = {
    0x3E, 0x00,        // 8000 MVI A,0
    0xD3, 0xC2,        // 8002 OUT 0xC2        video window in
    0x21, 0x00, 0x40,  // 8004 LXI H,0x4000
    0x01, 0x00, 0x10,  // 8007 LXI B,0x1000
    0x7C,              // 800A MOV A,H         fill loop
    0x85,              // 800B ADD L
    0x77,              // 800C MOV M,A
    0x23,              // 800D INX H
    0x0B,              // 800E DCX B
    0x78,              // 800F MOV A,B
    0xB1,              // 8010 ORA C
    0xC2, 0x0A, 0x80,  // 8011 JNZ 0x800A
    0x16, 0xFE,        // 8014 MVI D,0xFE      first row
    0x7A,              // 8016 MOV A,D         scan loop
    0xD3, 0xD0,        // 8017 OUT 0xD0        select the row
    0xDB, 0xD1,        // 8019 IN 0xD1
    0xFE, 0xFF,        // 801B CPI 0xFF
    0xC4, 0x40, 0x80,  // 801D CNZ 0x8040      a key is down
    0xDB, 0xD2,        // 8020 IN 0xD2         extra rows
    0x7A,              // 8022 MOV A,D
    0x07,              // 8023 RLC             next row
    0x57,              // 8024 MOV D,A
    0xDA, 0x16, 0x80,  // 8025 JC 0x8016       until the 0 bit has gone round
    0xC3, 0x00, 0x80,  // 8028 JMP 0x8000
};

void BM_MachineMix(benchmark::State& state) {
  cpu_test::ResetMachine();
  for (size_t i = 0; i < sizeof kMachineMix; ++i) memory[0x8000 + i] = kMachineMix[i];
  cpu_test::Poke(0x8040, {0x3C, 0xC9});  // INR A; RET
  kbd_base[3] = 0x10;                    // one key held
  r_PC = 0x8000;
  r_SP = 0xB000;
  for (auto _ : state) i8080_do_opcodes(kTick);
  SetRate(state);
}
BENCHMARK(BM_MachineMix);

}  // namespace

BENCHMARK_MAIN();
