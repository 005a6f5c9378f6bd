// The screen refresh as it reaches the window: where each video byte lands, which palette it is
// drawn with, when a partial redraw draws and paints, and the stretch over the client area.
#include <gtest/gtest.h>

#include "frontend_fixture.h"
#include "ports.h"

namespace {

constexpr uint8_t kPalette = 0x0F;  // black, green, blue, red

// The window is 256 x 256 and activated: screen pixels are window pixels, the bitmap is black,
// nothing is painted yet, and a full redraw is pending from the reset.
class RefreshTest : public WindowTest {
 protected:
  RefreshTest() {
    Activate();
    ports[0xC1] = kPalette;
  }

  // The window pixels of the byte at offset o match ColorTable[palette][byte].
  void ExpectByteOnWindow(uint32_t o, uint8_t palette, uint8_t byte) {
    const int x = static_cast<int>(4 * (o % 64)), y = static_cast<int>(o / 64);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(backend.screen().Pixel(x + k, y), ColorTable[palette][byte][k])
          << "offset " << o << " pixel " << k;
    }
  }

  void ExpectStateReset() {
    EXPECT_EQ(RedrawAllPending, 0);
    EXPECT_EQ(VideoDirty, 0);
    EXPECT_EQ(DirtyLow, 0x3FFFu);
    EXPECT_EQ(DirtyHigh, 0u);
  }

  // Writes through the memory map, as the processor does, with the video window in.
  static void StoreVideo(uint32_t o, uint8_t v) {
    ports[0xC2] = 0;
    do_write(static_cast<int32_t>(0x4000 + o), v);
  }
};

TEST_F(RefreshTest, ActivationClearsTheBitmapWithoutPainting) {
  ASSERT_NE(ScreenBitmap, nullptr);
  EXPECT_EQ(ScreenBitmap->Width(), 256);
  EXPECT_EQ(ScreenBitmap->Height(), 256);
  for (int i = 0; i < 256 * 256; ++i) ASSERT_EQ(ScreenBitmap->Pixels()[i], clBlack) << i;
  EXPECT_EQ(backend.paint_count(), 0u);
}

TEST_F(RefreshTest, FullRedrawPlacesEveryByteAndCopiesTheShadow) {
  // 0x12: indexes 0,0,2,1 (black, black, blue, green); 0x88: red then three black; 0x0F: blue.
  video[0] = 0x12;
  video[64] = 0x88;
  video[0x3FFF] = 0x0F;
  video[1] = 0xF0;
  VideoShadow[5] = 0x55;  // stale shadow bytes are overwritten by the copy
  RefreshScreen();

  EXPECT_EQ(backend.paint_count(), 1u);
  ExpectByteOnWindow(0, kPalette, 0x12);
  EXPECT_EQ(backend.screen().Pixel(2, 0), 0xFF0000u);  // blue, pixel 2 of 0x12
  EXPECT_EQ(backend.screen().Pixel(3, 0), 0x00FF00u);  // green
  ExpectByteOnWindow(1, kPalette, 0xF0);               // x = 4..7 of row 0
  ExpectByteOnWindow(64, kPalette, 0x88);              // x = 0..3 of row 1
  EXPECT_EQ(backend.screen().Pixel(0, 1), 0x0000FFu);
  ExpectByteOnWindow(0x3FFF, kPalette, 0x0F);  // x = 252..255 of row 255
  EXPECT_EQ(backend.screen().Pixel(255, 255), 0xFF0000u);
  EXPECT_EQ(backend.screen().Pixel(251, 255), clBlack);

  EXPECT_EQ(0, std::memcmp(VideoShadow, video, sizeof VideoShadow));
  ExpectStateReset();
}

TEST_F(RefreshTest, PaletteOutputRedrawsAllWithTheLatchAtRefreshTime) {
  for (int o = 0; o < kVideoSize; ++o) video[o] = static_cast<uint8_t>(o * 7);
  RefreshScreen();
  const size_t paints = backend.paint_count();

  // Several palette outputs in one tick: only the last value counts, for every byte.
  do_out(0xC1, 0x20);
  do_out(0xC1, 0x40);
  RefreshScreen();
  EXPECT_EQ(backend.paint_count(), paints + 1);
  for (uint32_t o : {0u, 63u, 64u, 0x2000u, 0x3FFFu}) ExpectByteOnWindow(o, 0x40, video[o]);
  ExpectStateReset();

  // Re-sending the value the latch holds still redraws every byte: a pixel scribbled into the
  // bitmap behind the refresh's back comes back.
  ScreenBitmap->Canvas()->SetPixel(100, 200, 0x123456);
  do_out(0xC1, 0x40);
  RefreshScreen();
  EXPECT_EQ(backend.paint_count(), paints + 2);
  EXPECT_EQ(backend.screen().Pixel(100, 200), ColorTable[0x40][video[200 * 64 + 25]][0]);
}

TEST_F(RefreshTest, PartialRedrawDrawsChangedBytesInTheRangeAndPaintsOnce) {
  RefreshScreen();  // the pending full redraw
  const size_t paints = backend.paint_count();

  StoreVideo(0x0010, 0xFF);
  StoreVideo(0x3F00, 0x0F);
  video[0x2000] = 0xF0;  // differs from the shadow inside the range: drawn too
  video[0x0005] = 0xFF;  // outside the range: left for later
  ScreenBitmap->Canvas()->SetPixel(4 * 33, 80, 0x123456);  // unchanged byte in range: not drawn
  RefreshScreen();

  EXPECT_EQ(backend.paint_count(), paints + 1);
  ExpectByteOnWindow(0x0010, kPalette, 0xFF);
  ExpectByteOnWindow(0x3F00, kPalette, 0x0F);
  ExpectByteOnWindow(0x2000, kPalette, 0xF0);
  ExpectByteOnWindow(0x0005, kPalette, 0x00);
  EXPECT_EQ(VideoShadow[0x0005], 0);
  EXPECT_EQ(VideoShadow[0x2000], 0xF0);
  EXPECT_EQ(backend.screen().Pixel(4 * 33, 80), 0x123456u);
  ExpectStateReset();
}

TEST_F(RefreshTest, PartialRedrawThatFindsNothingChangedNeitherDrawsNorPaints) {
  RefreshScreen();
  const size_t paints = backend.paint_count();
  const uint8_t old = video[0x1234];

  struct Case {
    const char* name;
    void (*mark)();
  };
  const Case cases[] = {
      {"byte changed and changed back",
       [] {
         StoreVideo(0x1234, 0xAA);
         StoreVideo(0x1234, 0x00);
       }},
      {"dirty with an empty range",
       [] {
         VideoDirty = 1;
         DirtyLow = 0x3FFF;
         DirtyHigh = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.mark();
    ASSERT_EQ(VideoDirty, 1);
    RefreshScreen();
    EXPECT_EQ(backend.paint_count(), paints);
    EXPECT_EQ(VideoShadow[0x1234], old);
    ExpectStateReset();
  }
}

TEST_F(RefreshTest, NothingMarkedLeavesTheStateAndTheWindowAlone) {
  RefreshScreen();
  const size_t paints = backend.paint_count();
  video[0] = 0xFF;  // changed without marking: not seen
  RefreshScreen();
  EXPECT_EQ(backend.paint_count(), paints);
  EXPECT_EQ(VideoShadow[0], 0);
  ExpectStateReset();
}

TEST_F(RefreshTest, ATickPaintsAtMostOnce) {
  RefreshScreen();
  const size_t paints = backend.paint_count();
  for (uint32_t o = 0; o < 0x4000; o += 97) StoreVideo(o, static_cast<uint8_t>(o | 1));
  do_out(0xC1, kPalette);
  RefreshScreen();
  EXPECT_EQ(backend.paint_count(), paints + 1);
}

TEST(PaintScreenBeforeActivation, DrawsNothingAndRestartsTheCount) {
  ResetFrontendAndMachine();
  ScriptedBackend backend(256, 256);
  TApplication app(backend);
  app.CreateForm(MainFormEmu);
  TicksSinceRepaint = 7;
  PaintScreen();
  EXPECT_EQ(backend.paint_count(), 0u);
  EXPECT_EQ(TicksSinceRepaint, 0u);
  ResetFrontendAndMachine();
}

// Each screen pixel covers a block of window pixels whose size follows the client area.
struct StretchCase {
  int width, height, block_w, block_h;
};

class StretchTest : public WindowTest, public ::testing::WithParamInterface<StretchCase> {
 protected:
  StretchTest() : WindowTest(GetParam().width, GetParam().height) {}
};

TEST_P(StretchTest, CoversTheClientAreaNearestNeighbour) {
  const StretchCase c = GetParam();
  Activate();
  ports[0xC1] = kPalette;
  for (int o = 0; o < kVideoSize; ++o) video[o] = static_cast<uint8_t>(o * 13 + (o >> 6));
  RefreshScreen();
  ASSERT_EQ(backend.paint_count(), 1u);
  const ScriptedBackend::Frame& f = backend.screen();
  ASSERT_EQ(f.width, c.width);
  ASSERT_EQ(f.height, c.height);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const int sx = x / c.block_w, sy = y / c.block_h;
      const TColor want = ScreenBitmap->Pixels()[sy * 256 + sx];
      ASSERT_EQ(f.Pixel(x, y), want) << "window pixel " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, StretchTest,
                         ::testing::Values(StretchCase{512, 512, 2, 2}, StretchCase{256, 512, 1, 2},
                                           StretchCase{768, 256, 3, 1}));

}  // namespace
