// The nearest-neighbour stretch: every pixel of the rectangle takes one source pixel, with no
// smoothing, whatever the proportions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "stretch.h"

namespace {

// A source picture whose every pixel has its own value: (y << 12) | x, plus 1 to stay off black.
std::vector<TColor> Numbered(int w, int h) {
  std::vector<TColor> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = ((y << 12) | x) + 1;
  return p;
}
int SrcX(TColor c) { return static_cast<int>((c - 1) & 0xFFF); }
int SrcY(TColor c) { return static_cast<int>((c - 1) >> 12); }

TEST(StretchTest, IntegerScalesGiveEqualBlocks) {
  struct Case {
    int dw, dh, bw, bh;  // client size, expected block size
  };
  for (const Case c :
       {Case{512, 512, 2, 2}, Case{256, 512, 1, 2}, Case{768, 256, 3, 1}, Case{256, 256, 1, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.dw << "x" << c.dh);
    const auto src = Numbered(256, 256);
    std::vector<TColor> dst(static_cast<size_t>(c.dw) * c.dh);
    StretchNearest(src.data(), 256, 256, {0, 0, c.dw, c.dh}, dst.data(), c.dw, c.dh);
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x) {
        const TColor p = dst[static_cast<size_t>(y) * c.dw + x];
        ASSERT_EQ(SrcX(p), x / c.bw) << x << "," << y;
        ASSERT_EQ(SrcY(p), y / c.bh) << x << "," << y;
      }
  }
}

// For any size: each pixel takes one source pixel, the mapping keeps order, runs of one source
// pixel differ in length by at most one, and every source pixel shows when enlarging.
TEST(StretchTest, AnySizeCoversTheWholeAreaWithoutSmoothing) {
  struct Case {
    int sw, sh, dw, dh;
  };
  for (const Case c : {Case{256, 256, 511, 513}, Case{256, 256, 1, 1}, Case{256, 256, 100, 37},
                       Case{256, 256, 1001, 257}, Case{3, 2, 7, 5}}) {
    SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
    const auto src = Numbered(c.sw, c.sh);
    std::vector<TColor> dst(static_cast<size_t>(c.dw) * c.dh, 0);
    StretchNearest(src.data(), c.sw, c.sh, {0, 0, c.dw, c.dh}, dst.data(), c.dw, c.dh);
    auto at = [&](int x, int y) { return dst[static_cast<size_t>(y) * c.dw + x]; };
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x) {
        const TColor p = at(x, y);
        ASSERT_NE(p, 0u) << x << "," << y;
        ASSERT_EQ(SrcY(p), SrcY(at(0, y)));  // a row comes from one source row
        ASSERT_EQ(SrcX(p), SrcX(at(x, 0)));  // a column from one source column
        if (x > 0) {
          ASSERT_LE(SrcX(at(x - 1, y)), SrcX(p));
        }
        if (y > 0) {
          ASSERT_LE(SrcY(at(x, y - 1)), SrcY(p));
        }
      }
    std::vector<int> run(c.sw, 0);
    for (int x = 0; x < c.dw; ++x) ++run[SrcX(at(x, 0))];
    if (c.dw >= c.sw) {
      const auto [lo, hi] = std::minmax_element(run.begin(), run.end());
      EXPECT_GE(*lo, 1);
      EXPECT_LE(*hi - *lo, 1);
    }
  }
}

TEST(StretchTest, DrawsOnlyInsideTheRectangleAndClipsToTheBuffer) {
  const auto src = Numbered(2, 2);
  const int dw = 6, dh = 4;
  std::vector<TColor> dst(dw * dh, 0);
  // 8 x 4 at (2, 1): half of it hangs off the right and bottom edges.
  StretchNearest(src.data(), 2, 2, {2, 1, 10, 5}, dst.data(), dw, dh);
  auto at = [&](int x, int y) { return dst[static_cast<size_t>(y) * dw + x]; };
  EXPECT_EQ(at(1, 1), 0u);
  EXPECT_EQ(at(2, 0), 0u);
  EXPECT_EQ(at(2, 1), src[0]);
  EXPECT_EQ(at(5, 2), src[0]);  // x 2..5 take source column 0
  EXPECT_EQ(at(5, 3), src[2]);  // y 3..4 take source row 1
  // Off the left and top edges.
  std::fill(dst.begin(), dst.end(), 0);
  StretchNearest(src.data(), 2, 2, {-6, -4, 6, 4}, dst.data(), dw, dh);
  EXPECT_EQ(at(0, 0), src[3]);
  EXPECT_EQ(at(5, 3), src[3]);
}

TEST(StretchTest, EmptyRectanglesDrawNothing) {
  const auto src = Numbered(2, 2);
  std::vector<TColor> dst(16, 0);
  for (const TRect r : {TRect{0, 0, 0, 4}, TRect{0, 0, 4, 0}, TRect{3, 3, 1, 1}, TRect{4, 0, 8, 4},
                        TRect{0, -4, 4, 0}})
    StretchNearest(src.data(), 2, 2, r, dst.data(), 4, 4);
  EXPECT_EQ(std::count(dst.begin(), dst.end(), 0u), 16);
}

}  // namespace
