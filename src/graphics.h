// graphics.h — drawing state, shapes, polygons, palette, text, images,
// the shaded faces, the intro and the button faces.
#pragma once

#include <cstdint>
#include <string>

#include "graphica.h"

// An image block: width (2 bytes, high first), height (2 bytes), pixels.
using Image = unsigned char *;

// ---- Start-up and pages -------------------------------------------------
extern int GraphicsStarted;
int InitGraphics();
int AllocBufSpace();
void KillGraphics();
void SetVideoDefaults();
void SetVideoPage(int page);
int GetVideoPage();

// ---- Drawing state and primitives ---------------------------------------
extern int VColorSpan;
extern unsigned char VColor, VBackColor, VFillColor;
extern int VFillStyle, VLineStyle, VLineThick;
extern unsigned char VTextSize;

void SetClipRect(int left, int top, int right, int bottom);
void ResetClipRect();
void SetColor(int color, int intensity);
void SetBackgroundColor(int color, int intensity);
void SetFillColor(int color, int intensity);
void SetFillStyle(int style);
void SetLineStyle(int style);
void SetLineThickness(int thickness);
void Line(int x1, int y1, int x2, int y2);
void DrawPoly(int points, const int x[], const int y[]);
void Circle(int x1, int y1, int x2, int y2);
void FillCircle(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2);

// ---- Polygon fill -------------------------------------------------------
struct PolyEdges {
    int x1, y1, x2, y2;
    PolyEdges *left, *right;
    int children;
};
struct PolyActiveEdges {
    float x, maxy, xchange;
    PolyActiveEdges *back, *next;
};
extern PolyEdges *AllEdges;
extern PolyActiveEdges *ActiveEdges;
extern int scanline;

void FillPoly(int points, const int x[], const int y[]);
void CreatePolyEdgeList(int points, const int x[], const int y[]);
void PolyAddLine(int x1, int y1, int x2, int y2);
void PolyTreeFilterUp();
void PolyFindNewActiveEdges();
void PolyUpdateActiveEdges();
void PolyDrawScanLine();

// ---- Palette and colour effects -----------------------------------------
extern unsigned char r[256], g[256], b[256];
void InitFourColorPalette();
void InitPalette();
void SetPalette();
void FadeOut();
void FadeIn();
void BlendOut();
void BlendIn();
void RotateColors(int phase);

// ---- Text ---------------------------------------------------------------
void SetTextSize(int size);
void PutChar(int x, int y, char letter);
void PutText(int x, int y, const char *string);
void SlowPutText(int x, int y, const char *string, int delaytime);

// ---- Images -------------------------------------------------------------
Image AllocImageSpace(int width, int height);
void FreeImage(Image image);  // releasing a null image does nothing
void GetImage(int left, int top, int right, int bottom, Image image);
void PutImage(int left, int top, Image image);
void PutScaledImage(int left, int top, int right, int bottom, Image image);

// ---- Data files (sphere.dat, intro.dat) ---------------------------------
constexpr int SPHERESIZE = 201;
constexpr int SPHEREVALUES = SPHERESIZE * SPHERESIZE + 4;  // 40,405
constexpr int INTROSIZE = 141;
constexpr int INTROVALUES = INTROSIZE * INTROSIZE + 4;  // 19,885
enum DataRead { DATA_OK, DATA_MISSING, DATA_TOOBIG, DATA_NOMEMORY };
// Reads a shipped data file whole, as text: carriage returns are dropped
// and a Ctrl-Z ends the data. A file larger than 4 MiB is not read.
DataRead ReadDataText(const char *name, std::string *text);
// Parses up to count white-space separated decimal numbers 0..255 into
// bytes[0..count-1]. Returns how many were read before the text ended or a
// word that is no such number.
int ParseBytes(const char *text, unsigned char *bytes, int count);

// ---- Shaded sphere ------------------------------------------------------
extern Image VIntensitySphere, VSphere;
extern float Light[3];
void InitIntensitySphere();
void Sphere(int left, int top, int right, int bottom);
void DefineLightAngle(int lightx, int lighty, int lightz);
void Normalize(float vector[3]);

// ---- Face sprites -------------------------------------------------------
extern Image smile, outsmile, surprisedsmile;
extern int SmilesMade;
void MakeSmiles();
// The smiling face at full size in (10, 10)-(190, 190) of the current page,
// as the sprites start (the icon tool takes it from there).
void DrawSmile();
Image CreateSmile();
Image CreateKnockedOutSmile();
Image CreateSurprisedSmile();
void FreeSmiles();  // releases the three sprites (at shutdown)

// ---- Intro and dimming --------------------------------------------------
extern Image IntroData;
void Intro();
void FadeScreen();

// ---- Button faces -------------------------------------------------------
void DrawButton(int x1, int y1, int x2, int y2, const char *string, int keychar);
void PushButton(int x1, int y1, int x2, int y2);
void UnPushButton(int x1, int y1, int x2, int y2);
void FindButtonCorners(int x1, int y1, int *x2, int *y2, const char *string);
