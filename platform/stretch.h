// Nearest-neighbour stretch of a picture into a rectangle of a pixel buffer, as the form's
// drawing surface does it in software.
#pragma once

#include "forms.h"

// Draws the sw x sh picture `src` scaled into `r` of the dw x dh buffer `dst` (both row-major).
// Each axis scales on its own: destination pixel (x, y) of r takes source pixel
// ((x - r.Left) * sw / width(r), (y - r.Top) * sh / height(r)), so every pixel of r is covered
// and takes exactly one source pixel. The parts of r outside the buffer are clipped.
void StretchNearest(const TColor* src, int sw, int sh, const TRect& r, TColor* dst, int dw, int dh);
