// Storage of the machine state (see machine_state.h).
#include "machine_state.h"

uint8_t memory[kMemorySize];
uint8_t video[kVideoSize + 1];
uint8_t ports[kPortCount + 1];
uint8_t Regs[13];

int32_t r_A, r_B, r_C, r_D, r_E, r_H, r_L, r_F;
int32_t r_PC, r_SP;

uint8_t VideoShadow[kVideoSize + 1];
int32_t CycleBudget;
