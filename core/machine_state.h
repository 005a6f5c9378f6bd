// The state of the emulated machine: the 64 KB address space, the video RAM, the port latches,
// the register block of the image and the processor registers. Plain globals, zero at process
// start, set up once from the embedded image and then changed only by the memory map, the ports
// and the interpreter. Also the two host-side companions that live beside it: the drawn copy of
// the video RAM and the cycle budget of the emulation tick.
#pragma once

#include <cstdint>

inline constexpr int kMemorySize = 0x10000;
inline constexpr int kVideoSize = 0x4000;  // bytes of video RAM; the arrays hold one more
inline constexpr int kPortCount = 0x100;  // latches filled from the image; the array holds one more

extern uint8_t memory[kMemorySize];
extern uint8_t video[kVideoSize + 1];
extern uint8_t ports[kPortCount + 1];
extern uint8_t Regs[13];  // indexes 1..12: B C D E H L A F, SP low/high, PC low/high

// The processor registers, each 0..255 (r_SP 0..0xFFFF; r_PC may pass 0xFFFF between transfers).
extern int32_t r_A, r_B, r_C, r_D, r_E, r_H, r_L, r_F;
extern int32_t r_PC, r_SP;

// The video bytes as last drawn into the screen bitmap.
extern uint8_t VideoShadow[kVideoSize + 1];

// T-states the next emulation tick may run; key presses take from it.
extern int32_t CycleBudget;
