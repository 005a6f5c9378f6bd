// The colour table of the ZI-01 screen (see color_table.h).
#include "color_table.h"

namespace {
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kBlack = 0x000000;
}  // namespace

const TColor BaseColors[4] = {kBlack, kGreen, kBlue, kRed};

TColor ColorTable[256][256][4];

TColor PaletteColor(uint8_t p, TColor c) {
  // The inversion mask of bits 6-4, then each base colour's own components, some of them added
  // by clear bits among bits 3-0.
  TColor m = 0;
  if (p & 0x40) m ^= kBlue;
  if (p & 0x20) m ^= kGreen;
  if (p & 0x10) m ^= kRed;
  switch (c) {
    case kBlack:
      if (!(p & 0x08)) m ^= kRed;
      if (!(p & 0x04)) m ^= kBlue;
      break;
    case kGreen: m ^= kGreen; break;
    case kBlue:
      m ^= kBlue;
      if (!(p & 0x01)) m ^= kRed;
      break;
    case kRed:
      m ^= kRed;
      if (!(p & 0x02)) m ^= kGreen;
      break;
  }
  return m;
}

void FillColorEntry(uint8_t p, uint8_t b) {
  // Pixel k takes the low bit of its colour index from bit 7-k and the high bit from bit 3-k.
  for (int k = 0; k < 4; ++k) {
    const int index = ((b >> (7 - k)) & 1) | (((b >> (3 - k)) & 1) << 1);
    ColorTable[p][b][k] = PaletteColor(p, BaseColors[index]);
  }
}

void BuildColorTable() {
  for (int p = 0; p < 256; ++p) {
    for (int b = 0; b < 256; ++b) FillColorEntry(static_cast<uint8_t>(p), static_cast<uint8_t>(b));
  }
}
