// The flag register's bit masks and the table of sign, zero and parity flags for every byte value.
// Both are built once by the processor reset before the first instruction runs.
#pragma once

#include <cstdint>

// Bits of r_F. Set by SetFlagMasks; zero before it runs.
extern int32_t FlagS, FlagZ, FlagBit5, FlagAC, FlagBit3, FlagP, FlagBit1, FlagCY;

// Bit 1, plus S, Z and even parity (P) of the index. Only 0x02, 0x06, 0x46, 0x82 and 0x86 occur.
extern uint16_t FlagTable[256];

void SetFlagMasks();
void MakeFlagTable();
