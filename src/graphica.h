// graphica.h — raster operations on the two 320x200 pages.
#pragma once

#include <cstdint>

// Page addresses. On a flat-memory machine each segment/offset pair of the
// original is one pointer.
extern uint8_t *VScreenPage;  // page 0, the screen (the platform's page 0)
extern uint8_t *VBufferPage;  // page 1, the off-screen buffer (AllocBufSpace)
extern uint8_t *VPage;        // the current page
extern uint8_t *VImage;       // transfer pointer for DoGetImage/DoPutImage

// Raster state read here (the setters are in graphics).
extern int VMinX, VMinY, VMaxX, VMaxY;
extern unsigned char VPixelColor;

int SetVideoMode(int mode);
void ShowBuffer();
void SaveScreen();
void ClearScreen();
void PutPixel(int x, int y);
int GetPixel(int x, int y);
void HLine(int x1, int x2, int y);
void VLine(int x, int y1, int y2);
void Bar(int x1, int y1, int x2, int y2);
void DoGetImage(int x, int y, int width, int height);
void DoPutImage(int x, int y, int width, int height);
void SetPaletteEntry(int index, int r, int g, int b);
