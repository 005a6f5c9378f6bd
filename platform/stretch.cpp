// Nearest-neighbour stretch of a picture into a pixel buffer.
#include "stretch.h"

#include <algorithm>
#include <vector>

void StretchNearest(const TColor* src, int sw, int sh, const TRect& r, TColor* dst, int dw,
                    int dh) {
  // In 64 bits, so Right - Left cannot overflow int.
  const int64_t rw = int64_t{r.Right} - r.Left, rh = int64_t{r.Bottom} - r.Top;
  // An empty source or rectangle draws nothing, so rw and rh are never zero in the divisions
  // below.
  if (sw <= 0 || sh <= 0 || rw <= 0 || rh <= 0) return;
  const int x0 = std::max(r.Left, 0), x1 = static_cast<int>(std::min<int64_t>(r.Right, dw));
  const int y0 = std::max(r.Top, 0), y1 = static_cast<int>(std::min<int64_t>(r.Bottom, dh));
  if (x0 >= x1 || y0 >= y1) return;
  std::vector<int> column(static_cast<size_t>(x1 - x0));
  // The source column of each destination column, worked out once for all rows: sw = 4 and rw = 8
  // give 0, 0, 1, 1, 2, 2, 3, 3.
  for (int x = x0; x < x1; ++x) column[x - x0] = static_cast<int>((x - r.Left) * int64_t{sw} / rw);
  for (int y = y0; y < y1; ++y) {
    const TColor* row = src + static_cast<size_t>((y - r.Top) * int64_t{sh} / rh) * sw;
    TColor* out = dst + static_cast<size_t>(y) * dw;
    for (int x = x0; x < x1; ++x) out[x] = row[column[x - x0]];
  }
}
