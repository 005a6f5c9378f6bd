// The flag masks and the sign/zero/parity table (see flag_table.h).
#include "flag_table.h"

int32_t FlagS, FlagZ, FlagBit5, FlagAC, FlagBit3, FlagP, FlagBit1, FlagCY;
uint16_t FlagTable[256];

void SetFlagMasks() {
  FlagS = 0x80;
  FlagZ = 0x40;
  FlagBit5 = 0x20;
  FlagAC = 0x10;
  FlagBit3 = 0x08;
  FlagP = 0x04;
  FlagBit1 = 0x02;
  FlagCY = 0x01;
}

void MakeFlagTable() {
  for (int i = 0; i < 256; ++i) {
    uint16_t entry = static_cast<uint16_t>(FlagBit1 | FlagP);
    for (int j = 0; j < 8; ++j) {
      if (i & (1 << j)) entry ^= static_cast<uint16_t>(FlagP);  // P ends set for an even count
    }
    if (i & 0x80) entry |= static_cast<uint16_t>(FlagS);
    if (i == 0) entry |= static_cast<uint16_t>(FlagZ);
    FlagTable[i] = entry;
  }
}
