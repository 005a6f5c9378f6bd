// Image probe: a tiny program that loads the machine image it carries, as the emulator does at
// start-up, and prints the resulting machine state, one "name value" line each (values in hex).
// The image tests write an image into a copy of it and compare the printout with that image.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "flag_table.h"
#include "keyboard_matrix.h"
#include "machine_image.h"
#include "machine_state.h"
#include "memory_map.h"

namespace {

// 32-bit FNV-1a over n bytes.
uint32_t Hash(const uint8_t* bytes, int n) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < n; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

void Print(const char* name, uint32_t value) { std::printf("%s %x\n", name, value); }

}  // namespace

int main() {
  InitMachine();

  Print("r_A", r_A);
  Print("r_B", r_B);
  Print("r_C", r_C);
  Print("r_D", r_D);
  Print("r_E", r_E);
  Print("r_H", r_H);
  Print("r_L", r_L);
  Print("r_F", r_F);
  Print("r_SP", r_SP);
  Print("r_PC", r_PC);

  Print("hash_memory", Hash(memory, kMemorySize));
  Print("hash_video", Hash(video, kVideoSize));
  Print("hash_ports", Hash(ports, kPortCount));
  Print("hash_regs", Hash(Regs + 1, 12));
  for (const int a : {0x0000, 0x4000, 0xBE1D, 0xC000, 0xFFFF}) {
    std::printf("memory[%x] %x\n", a, memory[a]);
  }
  for (const int o : {0x0000, 0x3FFF}) std::printf("video[%x] %x\n", o, video[o]);
  for (const int p : {0x00, 0xC1, 0xC2, 0xD0, 0xFF}) std::printf("ports[%x] %x\n", p, ports[p]);
  Print("video[4000]", video[kVideoSize]);
  Print("ports[100]", ports[kPortCount]);

  Print("FlagTable[0]", FlagTable[0]);
  Print("RedrawAllPending", RedrawAllPending);
  Print("VideoDirty", VideoDirty);
  Print("DirtyLow", DirtyLow);
  Print("DirtyHigh", DirtyHigh);
  Print("Mem48669", Mem48669);
  return 0;
}
