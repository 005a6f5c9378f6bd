// The screen bitmap: a 256x256 host picture of the ZI-01 screen, kept in step with the video RAM
// through the screen-update state the memory map and the palette port leave behind, and stretched
// over the main window's client area.
#pragma once

#include <cstdint>

#include "forms.h"

// Created at the window's first activation; null before. Never freed.
extern TBitmap* ScreenBitmap;

// Pixels (x + k, y), k = 0..3, := ColorTable[palette][byte][k].
void DrawVideoByte(int32_t x, int32_t y, uint8_t palette, uint8_t byte);

// Draws all 16,384 video bytes, copies `video` into VideoShadow, paints, resets the update state.
void RedrawScreen();

// Draws the bytes of the dirty range that differ from VideoShadow, paints if it drew any, resets
// the update state.
void RedrawDirty();

// The refresh of one emulation tick: a full redraw if one is pending, else a partial one if a video
// byte changed, else nothing.
void RefreshScreen();

// Stretches ScreenBitmap over the main window's client area (nothing before the bitmap exists) and
// restarts the repaint count.
void PaintScreen();

// Sets every pixel of ScreenBitmap to black without painting.
void ClearScreen();
