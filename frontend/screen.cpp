// The screen bitmap and its refresh from the video RAM (see screen.h).
#include "screen.h"

#include <cstring>

#include "color_table.h"
#include "machine_state.h"
#include "main_form.h"
#include "memory_map.h"

// Null until FirstPusk creates the bitmap at the window's first activation; DrawVideoByte and
// ClearScreen dereference it unchecked, so the tick must not run before then.
TBitmap* ScreenBitmap = nullptr;

namespace {

// Index of the palette latch in `ports`; its byte picks the ColorTable row that every drawn video
// byte uses, so a palette write shows only on bytes drawn afterwards.
constexpr int kPaletteLatch = 0xC1;

}  // namespace

void DrawVideoByte(int32_t x, int32_t y, uint8_t palette, uint8_t byte) {
  TCanvas* canvas = ScreenBitmap->Canvas();
  // Each video byte covers four host pixels of one row; the table gives their four colours in
  // left-to-right order.
  const TColor* colors = ColorTable[palette][byte];
  for (int32_t k = 0; k < 4; ++k) canvas->SetPixel(x + k, y, colors[k]);
}

void RedrawScreen() {
  const uint8_t palette = ports[kPaletteLatch];
  int32_t x = 0, y = 0;
  // 64 bytes fill one 256-pixel row, so x wraps every 64 bytes: byte 64 starts row 1, and all
  // 16,384 bytes cover rows 0 to 255.
  for (int32_t o = 0; o < kVideoSize; ++o) {
    DrawVideoByte(x, y, palette, video[o]);
    x += 4;
    if (x == 256) {
      x = 0;
      ++y;
    }
  }
  // VideoShadow now matches the bitmap, so RedrawDirty later draws only bytes that differ from
  // what is shown.
  std::memcpy(VideoShadow, video, sizeof VideoShadow);
  PaintScreen();
  ResetScreenUpdateState();
}

void RedrawDirty() {
  const uint8_t palette = ports[kPaletteLatch];
  bool changed = false;
  // The range is inclusive; with DirtyLow above DirtyHigh the loop does nothing.
  for (uint32_t o = DirtyLow; o <= DirtyHigh; ++o) {
    if (video[o] == VideoShadow[o]) continue;
    // Same layout as RedrawScreen: byte o sits at column 4 * (o % 64), row o / 64, e.g. o = 130
    // draws pixels 8 to 11 of row 2.
    DrawVideoByte(static_cast<int32_t>(4 * (o & 63)), static_cast<int32_t>(o >> 6), palette,
                  video[o]);
    VideoShadow[o] = video[o];
    changed = true;
  }
  if (changed) PaintScreen();
  ResetScreenUpdateState();
}

void RefreshScreen() {
  // A pending full redraw wins and also covers any dirty bytes, since it resets the whole update
  // state.
  if (RedrawAllPending == 1) {
    RedrawScreen();
  } else if (VideoDirty == 1) {
    RedrawDirty();
  }
}

void PaintScreen() {
  const TRect client{0, 0, MainFormEmu->ClientWidth(), MainFormEmu->ClientHeight()};
  MainFormEmu->Canvas()->StretchDraw(client, ScreenBitmap);
  TicksSinceRepaint = 0;
}

void ClearScreen() {
  TCanvas* canvas = ScreenBitmap->Canvas();
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) canvas->SetPixel(x, y, clBlack);
  }
}
