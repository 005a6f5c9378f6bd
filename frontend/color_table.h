// The colour table of the ZI-01 screen: for every palette latch value and every video byte, the
// host colours of the four pixels that the byte shows. Filled once at start-up, read-only after.
#pragma once

#include <cstdint>

#include "forms.h"

// The four base colours by colour index: black, green, blue, red.
extern const TColor BaseColors[4];

// [palette byte][video byte][pixel], pixel 0 leftmost. 1 MiB, zero until BuildColorTable runs.
extern TColor ColorTable[256][256][4];

// The colour that base colour `c` (one of BaseColors) takes under palette byte `p`. Bits 3-0 of
// `p` add components to single base colours, bits 6-4 invert components in all of them, bit 7
// plays no part.
TColor PaletteColor(uint8_t p, TColor c);

// Fills ColorTable[p][b] with the colours of the four pixels of video byte `b` under palette `p`.
void FillColorEntry(uint8_t p, uint8_t b);

// Fills the whole table.
void BuildColorTable();
