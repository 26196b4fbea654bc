// graphics.cpp — start-up and pages, drawing state and shapes, polygon fill, palette,
// text, images, the shaded faces, the intro and dimming, button faces.
#include "graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "board.h"
#include "charset.h"
#include "keyboard.h"
#include "platform/platform.h"
#include "solutions.h"

// ===== Start-up and pages ================================================

int GraphicsStarted = 0;

namespace {
// One byte for each pixel of a 320x200 page; the page copies move exactly this much.
constexpr int BUFFERBYTES = 64000;
}

int InitGraphics()
{
    // The buffer comes before the mode switch, so its failure message is printed before the
    // display changes. KillGraphics clears the flag, and only then does another call start over.
    if (GraphicsStarted == 1)
        return 1;
    // Set first, so that KillGraphics after a failure still restores text mode.
    GraphicsStarted = 1;
    if (AllocBufSpace() == 0)
        return 0;
    if (SetVideoMode(0x13) == 0) {
        std::printf("Unable to initialize VGA graphics mode.\n");
        std::fflush(stdout);
        return 0;
    }
    SetVideoDefaults();
    return 1;
}

int AllocBufSpace()
{
    // A buffer that already exists is kept, so a repeated call neither leaks it nor moves the
    // page.
    if (VBufferPage)
        return 1;
    auto *buffer = static_cast<uint8_t *>(std::malloc(BUFFERBYTES));
    if (!buffer) {
        I_SetFailureStatus(1);
        std::printf("Couldn't allocate memory for off-screen buffer(64,000 Bytes).\n");
        std::fflush(stdout);
        I_Sleep(2);
        return 0;
    }
    VBufferPage = buffer;
    return 1;
}

void KillGraphics()
{
    if (GraphicsStarted == 0)
        return;
    GraphicsStarted = 0;
    // VPage may still point into the buffer. It has to be moved to the screen before ClearScreen
    // writes through it, or the clearing would hit freed memory.
    std::free(VBufferPage);
    VBufferPage = nullptr;
    SetVideoPage(0);
    ClearScreen();
    SetVideoMode(3);
}

void SetVideoDefaults()
{
    // The order matters. The palette sets VColorSpan, which all colour indices are built from, and
    // Sphere draws nothing until InitIntensitySphere has loaded the map, so both must precede
    // MakeSmiles. The sprites are also drawn through the clip rectangle.
    InitFourColorPalette();
    DefineLightAngle(-2, -5, 15);
    SetClipRect(0, 0, 319, 199);
    InitIntensitySphere();
    SetVideoPage(1);
    MakeSmiles();
    // The face drawings are left on the buffer page by MakeSmiles, so it is wiped before the
    // screen page is.
    ClearScreen();
    SetVideoPage(0);
    ClearScreen();
    SetColor(3, 100);
    SetBackgroundColor(0, 0);
    SetFillColor(0, 0);
    SetFillStyle(0);
    SetLineStyle(1);
    SetLineThickness(1);
    SetTextSize(8);
}

void SetVideoPage(int page)
{
    if (page == 0)
        VPage = VScreenPage;
    else if (page == 1 && VBufferPage)  // without a buffer, drawing stays where it was
        VPage = VBufferPage;
}

int GetVideoPage() { return VPage == VScreenPage ? 0 : 1; }

// ===== Drawing state and primitives ======================================

int VMinX = 0, VMinY = 0, VMaxX = 319, VMaxY = 199;
// Shades per colour. A palette index is colour * VColorSpan + shade, so this must match the
// palette in force: 64 for the four-colour one, 32 for the one with eight colours.
int VColorSpan = 64;
unsigned char VColor = 255, VPixelColor = 255, VBackColor = 0, VFillColor = 0;
int VFillStyle = 0, VLineStyle = 1, VLineThick = 1;
unsigned char VTextSize = 8;

namespace {
int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

unsigned char ColorIndex(int color, int intensity)
{
    // Colour 2 at intensity 50 with a span of 64 gives 128 + 63 * 50 / 100 = 159. Intensity 0 is
    // the colour's first index and 100 its last; more than 100 would run into the next colour.
    return (unsigned char)(color * VColorSpan + (VColorSpan - 1) * intensity / 100);
}

// A line or box that collapsed to a row, a column or a point; corners ordered.
void DrawDegenerate(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2)
        PutPixel(x1, y1);
    else if (x1 == x2)
        VLine(x1, y1, y2);
    else
        HLine(x1, x2, y1);
}

void OrderCorners(int &x1, int &y1, int &x2, int &y2)
{
    // The axes are swapped independently. That keeps a box the same but can mirror a slanted line,
    // so Line calls this only once its ends share a row or a column.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
}

// Two shades of one column (or row) of a smoothed line: the nearer pixel
// gets p percent of the colour's height above its span's first index.
void SmoothPair(int p, int mincolor, int maxcolor, int ax, int ay, int bx, int by)
{
    // With a span from 192 to 255 and p = 75, the first pixel gets 192 + 47 = 239 and the second
    // 255 - 47 = 208. At p = 100 the second would get the span's first index, so it is left out.
    int colors = maxcolor - mincolor;
    VPixelColor = (unsigned char)(mincolor + p * colors / 100);
    PutPixel(ax, ay);
    if (p < 100) {
        VPixelColor = (unsigned char)(maxcolor - p * colors / 100);
        PutPixel(bx, by);
    }
}
}  // namespace

void SetClipRect(int left, int top, int right, int bottom)
{
    // Clamping before ordering guarantees limits within 0..319 and 0..199 with the minimum first.
    // The raster routines write to memory on the strength of that, so the limits should not be set
    // past it.
    left = Clamp(left, 0, 319);
    right = Clamp(right, 0, 319);
    top = Clamp(top, 0, 199);
    bottom = Clamp(bottom, 0, 199);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    VMinX = left;
    VMinY = top;
    VMaxX = right;
    VMaxY = bottom;
}

void ResetClipRect()
{
    VMinX = 0;
    VMinY = 0;
    VMaxX = 319;
    VMaxY = 199;
}

void SetColor(int color, int intensity)
{
    // VColor is the colour that was chosen and VPixelColor the one written. Smoothed lines vary
    // the second and then restore it from the first.
    VColor = ColorIndex(color, Clamp(intensity, 0, 100));
    VPixelColor = VColor;
}

void SetBackgroundColor(int color, int intensity) { VBackColor = ColorIndex(color, Clamp(intensity, 0, 100)); }

void SetFillColor(int color, int intensity) { VFillColor = ColorIndex(color, intensity); }

void SetFillStyle(int style) { VFillStyle = style; }
void SetLineStyle(int style) { VLineStyle = style; }
void SetLineThickness(int thickness) { VLineThick = thickness; }

void Line(int x1, int y1, int x2, int y2)
{
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 > VMaxX && x2 > VMaxX) || (y1 > VMaxY && y2 > VMaxY))
        return;
    // Slide end points with a negative coordinate along the line onto the axis;
    // the far sides are left to PutPixel.
    if (x1 != x2 && y1 != y2) {
        // A line from (-10, 0) to (10, 20) starts at (0, 10) after this. Below zero, int() rounds
        // upward and the remainder used for the shade turns negative, which would push the shades
        // out of the colour's span.
        if (x1 < 0) {
            y1 = int(float(0 - x1) / float(x2 - x1) * float(y2 - y1) + float(y1));
            x1 = 0;
        }
        // Sliding one end can bring both onto the same row or column, so each division is guarded
        // by a fresh comparison.
        if (y1 < 0 && y1 != y2) {
            x1 = int(float(0 - y1) / float(y2 - y1) * float(x2 - x1) + float(x1));
            y1 = 0;
        }
        if (y2 < 0 && y1 != y2) {
            x2 = int(float(0 - y2) / float(y1 - y2) * float(x1 - x2) + float(x2));
            y2 = 0;
        }
        if (x2 < 0 && x1 != x2) {
            y2 = int(float(0 - x2) / float(x1 - x2) * float(y1 - y2) + float(y2));
            x2 = 0;
        }
    }
    // Tested after the sliding, since that may have flattened the line. The slopes further down
    // divide by these differences.
    if (x1 == x2 || y1 == y2) {
        OrderCorners(x1, y1, x2, y2);
        DrawDegenerate(x1, y1, x2, y2);
        return;
    }
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    // An exact diagonal passes through pixel centres, so it needs no second shade.
    if (dx == dy) {
        int sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
        for (int i = 0; i <= dx; ++i)
            PutPixel(x1 + i * sx, y1 + i * sy);
        return;
    }
    int maxcolor = VColor;
    // The first index of the current colour's span: 255 with a span of 64 gives 192.
    int mincolor = VColor / VColorSpan * VColorSpan;
    if (dx > dy) {
        // Both coordinates are swapped together, so the slope stays right while x counts upward.
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        float y = float(y1);
        float change = float(y2 - y1) / float(x2 - x1);
        for (int x = x1; x <= x2; ++x) {
            // The share of the upper pixel in percent. At y = 10.25 it is 100 - 25 = 75, so row 10
            // gets 75 percent and row 11 the rest.
            int p = 100 - int(y * 100) % 100;
            SmoothPair(p, mincolor, maxcolor, x, int(y), x, int(y + 1));
            y += change;
        }
    } else {
        // The steep case steps along y instead, so each row gets its pair of pixels and no gaps
        // open.
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        float x = float(x1);
        float change = float(x2 - x1) / float(y2 - y1);
        for (int y = y1; y <= y2; ++y) {
            int p = 100 - int(x * 100) % 100;
            SmoothPair(p, mincolor, maxcolor, int(x), y, int(x + 1), y);
            x += change;
        }
    }
    // SmoothPair left a blended shade behind, which the next pixel or bar would otherwise be drawn
    // in.
    VPixelColor = VColor;
}

void DrawPoly(int points, const int x[], const int y[])
{
    // The outline stays open unless the caller repeats the first point at the end. Fewer than two
    // points draw nothing.
    for (int c = 0; c < points - 1; ++c)
        Line(x[c], y[c], x[c + 1], y[c + 1]);
}

void Circle(int x1, int y1, int x2, int y2)
{
    OrderCorners(x1, y1, x2, y2);
    if (x2 < 0 || y2 < 0 || x1 > 319 || y1 > 199)
        return;
    if (x1 == x2 || y1 == y2) {
        DrawDegenerate(x1, y1, x2, y2);
        return;
    }
    const float pi = 3.14159265358979f;
    float xc = float(x1 + x2) / 2, yc = float(y1 + y2) / 2;
    float xr = float(x2 - x1) / 2, yr = float(y2 - y1) / 2;
    // A mean radius of 9 gives steps of pi / 10, so 20 segments. From a radius of 31 on the step
    // stays at pi / 32, which limits the outline to about 64 segments.
    float step = pi / ((xr + yr) / 2 + 1);
    if (step < pi / 32)
        step = pi / 32;
    float angle = 0;
    float px = xc + xr, py = yc;
    do {
        angle += step;
        // The last step is cut to a full turn, so the outline ends where it began and the loop
        // stops.
        if (angle > 2 * pi)
            angle = 2 * pi;
        float nx = xc + xr * std::cos(angle), ny = yc + yr * std::sin(angle);
        Line(int(px), int(py), int(nx), int(ny));
        px = nx;
        py = ny;
    } while (angle < 2 * pi);
}

void FillCircle(int x1, int y1, int x2, int y2)
{
    OrderCorners(x1, y1, x2, y2);
    if (x1 == x2 || y1 == y2) {
        DrawDegenerate(x1, y1, x2, y2);
        return;
    }
    float xr = float(x2 - x1) / 2, yr = float(y2 - y1) / 2;
    float xc = float(x1 + x2) / 2, yc = float(y1 + y2) / 2;
    // Spans run along the shorter axis, one for each step of the longer one, so the curved edge
    // gets the finer steps. The two outermost lines are skipped because the ellipse has no extent
    // there.
    if (xr > yr) {
        float ratio = yr / xr;
        for (int x = x1 + 1; x <= x2 - 1; ++x) {
            float s = std::sqrt(xr * xr - (float(x) - xc) * (float(x) - xc)) * ratio;
            int top = int(yc - s);
            // The small subtraction leaves out an end that falls exactly on a pixel: a centre of 5
            // and a half height of 3 fill rows 2 to 7, not 8.
            int bottom = int(yc + s - 0.00001);
            if (top <= bottom)
                VLine(x, top, bottom);
        }
    } else {
        float ratio = xr / yr;
        for (int y = y1 + 1; y <= y2 - 1; ++y) {
            float s = std::sqrt(yr * yr - (float(y) - yc) * (float(y) - yc)) * ratio;
            int left = int(xc - s);
            int right = int(xc + s - 0.00001);
            if (left <= right)
                HLine(left, right, y);
        }
    }
}

void Rectangle(int x1, int y1, int x2, int y2)
{
    OrderCorners(x1, y1, x2, y2);
    // The four sides share their corner pixels. Each is clipped on its own, so a box partly off
    // the page still shows the rest.
    HLine(x1, x2, y1);
    HLine(x1, x2, y2);
    VLine(x1, y1, y2);
    VLine(x2, y1, y2);
}

// ===== Polygon fill ======================================================

PolyEdges *AllEdges = nullptr;
// Edges crossing the current row, linked both ways and sorted by x before drawing. AllEdges holds
// those not reached yet, as a tree whose root has the smallest y1. Both are empty again when
// FillPoly ends.
PolyActiveEdges *ActiveEdges = nullptr;
// The row being filled. FillPoly advances it, and the activation, expiry and drawing steps all
// read it.
int scanline = 0;

namespace {
PolyEdges *NewEdge(int x1, int y1, int x2, int y2)
{
    auto *node = static_cast<PolyEdges *>(I_Alloc(sizeof(PolyEdges)));
    *node = PolyEdges{x1, y1, x2, y2, nullptr, nullptr, 0};
    return node;
}

void CopyEdge(PolyEdges *to, const PolyEdges *from)
{
    // Copies the coordinates only. Links and child counts belong to the place in the tree, so
    // edges can trade places without changing its shape.
    to->x1 = from->x1;
    to->y1 = from->y1;
    to->x2 = from->x2;
    to->y2 = from->y2;
}

// Exchanges two neighbours of the active list; a comes after b afterwards.
void SwapActive(PolyActiveEdges *a, PolyActiveEdges *b)
{
    // Requires b to be directly after a. The outer neighbours are fetched first because the links
    // that lead to them are overwritten below.
    PolyActiveEdges *before = a->back, *after = b->next;
    if (before)
        before->next = b;
    else
        ActiveEdges = b;
    b->back = before;
    b->next = a;
    a->back = b;
    a->next = after;
    if (after)
        after->back = a;
}

void SortActiveEdges()
{
    if (!ActiveEdges || !ActiveEdges->next)
        return;
    // A bubble sort that relinks nodes. Each pass carries the largest x up to boundary, which then
    // moves one node back, so the part behind it is already in order.
    PolyActiveEdges *boundary = ActiveEdges;
    while (boundary->next)
        boundary = boundary->next;
    while (boundary != ActiveEdges) {
        PolyActiveEdges *node = ActiveEdges;
        while (node != boundary) {
            PolyActiveEdges *successor = node->next;
            if (successor->x < node->x) {
                SwapActive(node, successor);
                // After the swap the old boundary node sits one place earlier, and node has taken
                // its position. Without this the pass would stop in the wrong place.
                if (successor == boundary)
                    boundary = node;
            } else {
                node = successor;
            }
        }
        boundary = boundary->back;
    }
}
}  // namespace

void FillPoly(int points, const int x[], const int y[])
{
    if (points <= 0)
        return;
    int n = points;
    // Points at the end that repeat the first are dropped, as the outline is closed anyway. If
    // none remain, the polygon is a single pixel.
    while (n > 0 && x[n - 1] == x[0] && y[n - 1] == y[0])
        --n;
    if (n == 0) {
        PutPixel(x[0], y[0]);
        return;
    }
    CreatePolyEdgeList(n, x, y);
    // Horizontal edges are drawn while the list is built, so a flat polygon is finished here.
    if (!AllEdges)
        return;
    // Rows above the page are skipped; edges that began there are placed correctly when they
    // become active.
    scanline = AllEdges->y1 < 0 ? 0 : AllEdges->y1;
    // This ends because no stored edge starts below row 199, and at row 200 the active list is
    // emptied.
    while (AllEdges || ActiveEdges) {
        PolyUpdateActiveEdges();
        PolyDrawScanLine();
        ++scanline;
    }
}

void CreatePolyEdgeList(int points, const int x[], const int y[])
{
    if (points < 2)
        return;
    // The modulo joins the last point back to the first.
    for (int c = 0; c < points; ++c)
        PolyAddLine(x[c], y[c], x[(c + 1) % points], y[(c + 1) % points]);
}

void PolyAddLine(int x1, int y1, int x2, int y2)
{
    // A horizontal edge has no slope to follow, so it is drawn at once and never stored. From x =
    // 10 to 20 it covers 10 to 19.
    if (y1 == y2) {
        // The right end belongs to the neighbouring span.
        if (x1 == x2)
            PutPixel(x1, y1);
        else
            HLine(std::min(x1, x2), std::max(x1, x2) - 1, y1);
        return;
    }
    // Stored edges run downward, which the row range, the slope and the order of the tree all
    // depend on.
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // An edge covers rows y1..y2-1, so one ending on row 0 covers nothing
    // on the page; kept, it would cross row 0 a second time at its end.
    if (y2 <= 0 || y1 > 199)
        return;
    if (!AllEdges) {
        AllEdges = NewEdge(x1, y1, x2, y2);
        return;
    }
    PolyEdges carried{x1, y1, x2, y2, nullptr, nullptr, 0};
    PolyEdges *node = AllEdges;
    for (;;) {
        // The edge that starts higher stays in this node and the other is carried further down, so
        // no child ever starts above its parent.
        if (node->y1 > carried.y1) {
            PolyEdges kept = *node;
            CopyEdge(node, &carried);
            CopyEdge(&carried, &kept);
        }
        // Counts the edges below this node. PolyTreeFilterUp does not lower it, so all edges must
        // be added before the first one is taken out.
        ++node->children;
        if (node->children == 1) {
            node->left = NewEdge(carried.x1, carried.y1, carried.x2, carried.y2);
            return;
        }
        if (node->children == 2) {
            node->right = NewEdge(carried.x1, carried.y1, carried.x2, carried.y2);
            return;
        }
        // Both children exist from the third edge on. The side with fewer edges takes the new one,
        // and the left on a tie, which keeps the tree shallow.
        node = node->right->children < node->left->children ? node->right : node->left;
    }
}

void PolyTreeFilterUp()
{
    PolyEdges *node = AllEdges;
    if (!node)
        return;
    // Removes the root, the edge with the smallest y1. A lone root leaves the tree empty.
    if (!node->left && !node->right) {
        I_Free(node);
        AllEdges = nullptr;
        return;
    }
    // The child that starts higher is copied up, level by level, until a leaf has been copied and
    // can be freed. With a root at row 5 and children at 8 and 12, the edge at 8 becomes the root.
    // The node at the top of the loop has at least one child.
    for (;;) {
        PolyEdges *child;
        if (!node->right)
            child = node->left;
        else if (!node->left)
            child = node->right;
        else
            child = node->left->y1 < node->right->y1 ? node->left : node->right;
        CopyEdge(node, child);
        if (!child->left && !child->right) {
            (child == node->left ? node->left : node->right) = nullptr;
            I_Free(child);
            return;
        }
        node = child;
    }
}

void PolyFindNewActiveEdges()
{
    // Several edges may start on one row, or above the page, so roots are taken until the next one
    // lies lower than scanline.
    while (AllEdges && AllEdges->y1 <= scanline) {
        const PolyEdges *edge = AllEdges;
        auto *active = static_cast<PolyActiveEdges *>(I_Alloc(sizeof(PolyActiveEdges)));
        active->back = nullptr;
        active->next = ActiveEdges;
        if (ActiveEdges)
            ActiveEdges->back = active;
        ActiveEdges = active;
        float dy = float(edge->y2 - edge->y1), dx = float(edge->x2 - edge->x1);
        // An edge from (0, -10) to (20, 10) enters row 0 at 10 / 20 * 20 = 10. One that starts on
        // this row enters at its own x1.
        active->x = float(scanline - edge->y1) / dy * dx + float(edge->x1);
        active->maxy = float(edge->y2);
        active->xchange = dx / dy;
        // This overwrites or frees the node edge points to, so its values must have been read by
        // now.
        PolyTreeFilterUp();
    }
}

void PolyUpdateActiveEdges()
{
    // Nothing below the page is visible. Dropping the remaining edges also lets the loop in
    // FillPoly end.
    if (scanline >= 200) {
        while (ActiveEdges) {
            PolyActiveEdges *next = ActiveEdges->next;
            I_Free(ActiveEdges);
            ActiveEdges = next;
        }
    }
    for (PolyActiveEdges *node = ActiveEdges; node;) {
        // Fetched early because node may be freed below.
        PolyActiveEdges *next = node->next;
        // The end row is exclusive: an edge from row 5 to 8 is used on rows 5, 6 and 7. Where two
        // edges meet, the lower one takes over without the row being crossed twice.
        if (float(scanline) < node->maxy) {
            node->x += node->xchange;
        } else {
            if (node->back)
                node->back->next = node->next;
            else
                ActiveEdges = node->next;
            if (node->next)
                node->next->back = node->back;
            I_Free(node);
        }
        node = next;
    }
    // New edges join after the others have moved on, since they enter with the x of this very row.
    // Sorting comes last, as both movement and arrivals can upset the order.
    PolyFindNewActiveEdges();
    SortActiveEdges();
}

void PolyDrawScanLine()
{
    // Edges are taken in pairs, first into the shape and then out of it, so areas where the
    // outline overlaps itself can stay empty.
    for (const PolyActiveEdges *first = ActiveEdges; first && first->next; first = first->next->next) {
        // The left end rounds up and the right end stops short: x from 10.0 to 20.0 fills 10 to
        // 19, so a shape sharing that border does not overlap this one.
        int left = int(first->x + 0.9999);
        int right = int(first->next->x - 0.00001);
        if (left <= right)
            HLine(left, right, scanline);
    }
}

// ===== Palette and colour effects ========================================

unsigned char r[256], g[256], b[256];

namespace {
void FadeStepPause() { I_Delay(10); }
}

void InitFourColorPalette()
{
    // Four runs of 64 shades, dark to bright: red, green, yellow and white. Components go from 0
    // to 63, the range of a VGA palette register.
    for (int s = 0; s < 64; ++s) {
        r[s] = (unsigned char)s, g[s] = 0, b[s] = 0;
        r[64 + s] = 0, g[64 + s] = (unsigned char)s, b[64 + s] = 0;
        r[128 + s] = (unsigned char)s, g[128 + s] = (unsigned char)s, b[128 + s] = 0;
        r[192 + s] = (unsigned char)s, g[192 + s] = (unsigned char)s, b[192 + s] = (unsigned char)s;
    }
    SetPalette();
    // Indices computed before this call keep their old meaning, so colours have to be set again
    // after a change of palette.
    VColorSpan = 64;
}

void InitPalette()
{
    // Colours 0..6 as red, green, blue bits at double strength; 7 is half-strength grey.
    static constexpr unsigned char mix[8][3] = {{2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 2, 2},
                                                {0, 0, 2}, {2, 0, 2}, {0, 2, 2}, {1, 1, 1}};
    for (int c = 0; c < 8; ++c)
        for (int s = 0; s < 32; ++s) {
            int i = c * 32 + s;
            // The strongest component is 2 * 31 = 62, which stays within the 0 to 63 range.
            r[i] = (unsigned char)(mix[c][0] * s);
            g[i] = (unsigned char)(mix[c][1] * s);
            b[i] = (unsigned char)(mix[c][2] * s);
        }
    SetPalette();
    VColorSpan = 32;
}

void SetPalette()
{
    for (int i = 0; i < 256; ++i)
        SetPaletteEntry(i, r[i], g[i], b[i]);
}

void FadeOut()
{
    // Only the palette in the display is scaled. The tables r, g and b keep the full colours, so a
    // later SetPalette or FadeIn can bring the picture back.
    SetPalette();
    for (int s = 64; s >= 0; --s) {
        FadeStepPause();
        for (int i = 0; i < 256; ++i)
            SetPaletteEntry(i, r[i] * s / 64, g[i] * s / 64, b[i] * s / 64);
    }
}

void FadeIn()
{
    for (int s = 0; s < 64; ++s) {
        FadeStepPause();
        for (int i = 0; i < 256; ++i)
            SetPaletteEntry(i, r[i] * s / 64, g[i] * s / 64, b[i] * s / 64);
    }
}

void BlendOut()
{
    // Here the tables themselves are counted down, so they are saved first and restored at the
    // end, while the display stays black.
    unsigned char kr[256], kg[256], kb[256];
    std::memcpy(kr, r, sizeof kr);
    std::memcpy(kg, g, sizeof kg);
    std::memcpy(kb, b, sizeof kb);
    SetPalette();
    for (int step = 0; step < 64; ++step) {
        FadeStepPause();
        for (int i = 0; i < 256; ++i) {
            // Every component loses one per step rather than a share, so dark colours reach black
            // before bright ones. A value of 63 is at zero after 63 of the 64 steps.
            if (r[i] > 0)
                --r[i];
            if (g[i] > 0)
                --g[i];
            if (b[i] > 0)
                --b[i];
            SetPaletteEntry(i, r[i], g[i], b[i]);
        }
    }
    std::memcpy(r, kr, sizeof kr);
    std::memcpy(g, kg, sizeof kg);
    std::memcpy(b, kb, sizeof kb);
}

void BlendIn()
{
    unsigned char wr[256] = {}, wg[256] = {}, wb[256] = {};
    for (int i = 0; i < 256; ++i)
        SetPaletteEntry(i, 0, 0, 0);
    // A component of target v starts rising at step 64 - v: all arrive together.
    for (int s = 0; s < 64; ++s) {
        FadeStepPause();
        for (int i = 0; i < 256; ++i) {
            // A target of 40 first counts at step 24 and then on each step through 63, which makes
            // 40. A target of 0 never counts, as 0 + 63 is below 64.
            if (r[i] + s >= 64)
                ++wr[i];
            if (g[i] + s >= 64)
                ++wg[i];
            if (b[i] + s >= 64)
                ++wb[i];
            SetPaletteEntry(i, wr[i], wg[i], wb[i]);
        }
    }
    std::memcpy(r, wr, sizeof wr);
    std::memcpy(g, wg, sizeof wg);
    std::memcpy(b, wb, sizeof wb);
}

void RotateColors(int phase)
{
    // Brings the shift into a range the sum below can take: -1 becomes 255, so each colour moves
    // down one index.
    phase = phase < 0 ? 256 - (-phase) % 256 : phase % 256;
    unsigned char or_[256], og[256], ob[256];
    // Copies are needed because each entry is written before others have been read. The rotated
    // tables stay, so repeated calls add up.
    std::memcpy(or_, r, sizeof or_);
    std::memcpy(og, g, sizeof og);
    std::memcpy(ob, b, sizeof ob);
    for (int c = 0; c < 256; ++c) {
        int to = (c + phase) % 256;
        r[to] = or_[c];
        g[to] = og[c];
        b[to] = ob[c];
    }
    SetPalette();
}

// ===== Text ==============================================================

namespace {
bool Printable(char letter) { return letter >= 32 && letter <= 126; }

// How far the pen moves after a character in the small font.
int SmallAdvance(char letter) { return Printable(letter) ? mycharsetwidths[letter - 32] + 1 : 0; }

// Draws string from (x, y), pausing delaytime ms after each character when delaytime >= 0.
void DrawText(int x, int y, const char *string, int delaytime)
{
    // From size 8 up characters sit in equal cells, so one that cannot be printed still takes its
    // place. In the small font the pen follows each glyph's width, and such a character takes no
    // room.
    int pen = x;
    for (int i = 0; string[i]; ++i) {
        if (VTextSize >= 8) {
            PutChar(x + VTextSize * i, y, string[i]);
        } else {
            PutChar(pen, y, string[i]);
            pen += SmallAdvance(string[i]);
        }
        if (delaytime >= 0)
            I_Delay(unsigned(delaytime));
    }
}
}  // namespace

// Any size under 8 selects the small font, whose rows are five pixels high.
void SetTextSize(int size) { VTextSize = size < 8 ? 5 : (unsigned char)size; }

void PutChar(int x, int y, char letter)
{
    if (!Printable(letter))
        return;
    if (VTextSize < 8) {
        // The lowest w bits of a row hold the glyph, leftmost pixel highest: a width of 3 tests 4,
        // 2 and 1. Clear bits paint nothing, so the background shows through.
        int w = mycharsetwidths[letter - 32];
        const unsigned char *rows = &mycharset[(letter - 32) * 5];
        for (int row = 0; row < 5; ++row)
            for (int c = 0; c < w; ++c)
                if (rows[row] & (1 << (w - 1 - c)))
                    PutPixel(x + c, y + row);
        return;
    }
    // The 8x8 glyph is stretched by picking the nearest source row and column: at size 12, row 5
    // reads 8 * 5 / 12 = 3.
    int s = VTextSize;
    const uint8_t *glyph = I_Font8x8() + letter * 8;
    for (int row = 0; row < s; ++row) {
        uint8_t bits = glyph[8 * row / s];
        for (int c = 0; c < s; ++c)
            if (bits & (0x80 >> (8 * c / s)))
                PutPixel(x + c, y + row);
    }
}

void PutText(int x, int y, const char *string) { DrawText(x, y, string, -1); }

void SlowPutText(int x, int y, const char *string, int delaytime)
{
    // A negative delay would mean no pausing at all to DrawText, so it becomes 0 here.
    DrawText(x, y, string, delaytime < 0 ? 0 : delaytime);
}

// ===== Images ============================================================

namespace {
// An image starts with width and height, two bytes each with the high byte first, followed by its
// pixels row by row. A width of 320 is stored as 1, 64.
int ImageWidth(const unsigned char *image) { return image[0] * 256 + image[1]; }
int ImageHeight(const unsigned char *image) { return image[2] * 256 + image[3]; }
unsigned char *ImagePixels(Image image) { return image + 4; }
}  // namespace

Image AllocImageSpace(int width, int height)
{
    // Sized in full width: a 16-bit size would wrap and the block be overrun.
    size_t pixels = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    // The 4 extra bytes are the header, so even an image without pixels has room for its size. The
    // contents are left for the caller to fill.
    return static_cast<Image>(I_Alloc(pixels + 4));
}

void FreeImage(Image image)
{
    if (image)
        I_Free(image);
}

void GetImage(int left, int top, int right, int bottom, Image image)
{
    // Captures from the current page. The rectangle is cut to the screen first, so the stored size
    // can be smaller than the one asked for; the image must have room for the cut rectangle and
    // its header.
    OrderCorners(left, top, right, bottom);
    if (left < 0)
        left = 0;
    if (right > 319)
        right = 319;
    if (top < 0)
        top = 0;
    if (bottom > 199)
        bottom = 199;
    // A rectangle wholly off the screen captures an empty image.
    int width = std::max(right - left + 1, 0);
    int height = std::max(bottom - top + 1, 0);
    image[0] = (unsigned char)(width >> 8);
    image[1] = (unsigned char)(width & 255);
    // A height of at most 200 fits the low byte.
    image[2] = 0;
    image[3] = (unsigned char)(height & 255);
    VImage = ImagePixels(image);
    DoGetImage(left, top, width, height);
}

void PutImage(int left, int top, Image image)
{
    // Only the part inside the clip rectangle is copied, since DoPutImage checks against the page
    // alone and refuses a rectangle that sticks out.
    if (left > VMaxX || top > VMaxY)
        return;
    int width = ImageWidth(image), height = ImageHeight(image);
    if (width == 0 || height == 0)
        return;
    if (left + width <= VMinX || top + height <= VMinY)
        return;
    int x = std::max(left, VMinX), y = std::max(top, VMinY);
    // An image 50 wide at left = -10 with the clip starting at 0 gives x = 0 and a visible width
    // of 40.
    int vwidth = left + width - 1 > VMaxX ? VMaxX - x + 1 : left + width - x;
    int vheight = top + height - 1 > VMaxY ? VMaxY - y + 1 : top + height - y;
    if (vwidth == width) {
        // Cut at most at the top or bottom: the visible rows are contiguous.
        VImage = ImagePixels(image) + (y - top) * width;
        DoPutImage(x, y, width, vheight);
        return;
    }
    // Cut at the side, the visible pixels have gaps between rows, but DoPutImage expects them
    // packed. They are gathered in a temporary image first.
    Image temp = AllocImageSpace(vwidth, vheight);
    const unsigned char *src = ImagePixels(image);
    unsigned char *dst = ImagePixels(temp);
    for (int row = 0; row < vheight; ++row)
        for (int c = 0; c < vwidth; ++c)
            dst[row * vwidth + c] = src[(y - top + row) * width + (x - left + c)];
    VImage = dst;
    DoPutImage(x, y, vwidth, vheight);
    FreeImage(temp);
}

void PutScaledImage(int left, int top, int right, int bottom, Image image)
{
    if (left >= right || top >= bottom)
        return;
    if (left > VMaxX || top > VMaxY || right < VMinX || bottom < VMinY)
        return;
    int width = ImageWidth(image), height = ImageHeight(image);
    if (width == 0 || height == 0)
        return;
    int boxwidth = right - left + 1, boxheight = bottom - top + 1;
    // At equal size no resampling is needed, and PutImage may avoid the temporary copy.
    if (boxwidth == width && boxheight == height) {
        PutImage(left, top, image);
        return;
    }
    // The box may stick out of the clip rectangle. Only its visible part is built, while the scale
    // still comes from the full box, so clipping does not shift the picture.
    int newleft = std::max(left, VMinX), newright = std::min(right, VMaxX);
    int newtop = std::max(top, VMinY), newbottom = std::min(bottom, VMaxY);
    int vwidth = newright - newleft + 1, vheight = newbottom - newtop + 1;
    Image temp = AllocImageSpace(vwidth, vheight);
    const unsigned char *src = ImagePixels(image);
    unsigned char *dst = ImagePixels(temp);
    for (int row = 0; row < vheight; ++row) {
        int32_t sy = int32_t(row + newtop - top) * height / boxheight;
        for (int c = 0; c < vwidth; ++c) {
            // Picks the nearest source pixel to the left: shrinking 181 columns to 50, column 49
            // reads 49 * 181 / 50 = 177. The result stays below width because the column is below
            // boxwidth.
            int32_t sx = int32_t(c + newleft - left) * width / boxwidth;
            dst[row * vwidth + c] = src[sy * width + sx];
        }
    }
    VImage = dst;
    DoPutImage(newleft, newtop, vwidth, vheight);
    FreeImage(temp);
}

// ===== Shaded sphere, face sprites, intro and dimming ==================

Image VIntensitySphere = nullptr;
// The map VIntensitySphere keeps brightness only; this one is refilled by Sphere in the current
// colour each time.
Image VSphere = nullptr;
float Light[3];

// The three sprites are made at the cell width of the current boardsize, so MakeSmiles has to run
// again after the size changes. FreeSmiles releases them.
Image smile = nullptr;
Image outsmile = nullptr;
Image surprisedsmile = nullptr;
int SmilesMade = 0;

Image IntroData = nullptr;

// ---- Data files ------------------------------------------------------------

namespace {
// Far beyond any map or picture we ship: a bigger file is not ours.
constexpr std::size_t MAXDATABYTES = 4 << 20;
}  // namespace

DataRead ReadDataText(const char *name, std::string *text)
{
    // Cleared first, so a file that is not found leaves no old text behind.
    text->clear();
    std::string path = I_FindDataFile(name);
    if (path.empty())
        return DATA_MISSING;
    // The one allocation here that may fail without ending the program: a
    // data file too big for memory gets its own message.
    switch (I_ReadFile(path.c_str(), MAXDATABYTES, text)) {
    case FILE_READ: break;
    case FILE_TOOBIG: return DATA_TOOBIG;
    case FILE_NOMEMORY: return DATA_NOMEMORY;
    default: return DATA_MISSING;
    }
    std::size_t length = 0;
    // Compacted in place, which works because length never passes i. Reading stops at the first
    // byte 26, and what follows is cut off.
    for (std::size_t i = 0; i < text->size() && (*text)[i] != 26; ++i)
        if ((*text)[i] != '\r')
            (*text)[length++] = (*text)[i];
    text->resize(length);
    return DATA_OK;
}

int ParseBytes(const char *text, unsigned char *bytes, int count)
{
    const char *p = text;
    for (int k = 0; k < count; ++k) {
        while (IsBlank(*p))
            ++p;
        if (*p < '0' || *p > '9')
            return k;
        int value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p++ - '0');
            // Tested after each digit, so a long run of digits cannot overflow value. For "7 300"
            // the result is 1, and only bytes[0] has been written.
            if (value > 255)
                return k;
        }
        // A number must end at a blank or at the end of the text, so "12x" is refused whole
        // instead of being read as 12.
        if (*p && !IsBlank(*p))
            return k;
        bytes[k] = static_cast<unsigned char>(value);
    }
    return count;
}

namespace {

// Says on stderr where a data file was looked for, or why the one found was
// refused: the screens name the file only, the player needs the place.
void ReportMissing(const char *name, DataRead read)
{
    // A path that is found means the file exists but was refused or unreadable. Without one, the
    // candidate places are listed.
    std::string path = I_FindDataFile(name);
    if (!path.empty()) {
        if (read == DATA_TOOBIG)
            std::fprintf(stderr, "pimbly: %s refused: larger than 4 MiB\n", I_ShownPath(path).c_str());
        else
            std::fprintf(stderr, "pimbly: cannot read %s\n", I_ShownPath(path).c_str());
        return;
    }
    std::fprintf(stderr, "pimbly: %s not found; looked for:\n", name);
    for (const std::string &tried : I_DataFileCandidates(name))
        std::fprintf(stderr, "  %s\n", I_ShownPath(tried).c_str());
}

// `read` of `count` values were good: names the word that stopped the
// reading (value number and line), or says the file ended too soon.
void ReportRefused(const char *name, const char *text, int read, int count)
{
    const char *p = text;
    int line = 1;
    // Walks the text again, skipping the words that were read, to reach the one that stopped
    // ParseBytes. Newlines are counted among the blanks before each word, so line is right when
    // the walk ends.
    for (int k = 0;; ++k) {
        while (IsBlank(*p))
            line += *p++ == '\n';
        if (k == read || !*p)
            break;
        while (*p && !IsBlank(*p))
            ++p;
    }
    std::string path = I_FindDataFile(name);
    if (!*p) {
        std::fprintf(stderr, "pimbly: %s refused: too short, it ends after %d of its %d values\n",
                     I_ShownPath(path).c_str(), read, count);
        return;
    }
    // At most 20 characters of the word are quoted, so a file without blanks cannot flood the
    // message.
    int length = 0;
    while (p[length] && !IsBlank(p[length]) && length < 20)
        ++length;
    std::fprintf(stderr, "pimbly: %s refused: value %d (line %d) is \"%s\", not a number 0 to 255\n",
                 I_ShownPath(path).c_str(), read + 1, line, I_Shown(std::string(p, length)).c_str());
}

// ---- Start-up failure screens ----------------------------------------------

[[noreturn]] void SphereFailure(int x, const char *const lines[], int count, unsigned seconds)
{
    // The message is drawn on the screen page, as the buffer would not be visible. It does not
    // return, so callers need no exit path after it.
    I_SetFailureStatus(1);
    SetVideoPage(0);
    SetColor(2, 100);
    SetTextSize(8);
    for (int i = 0; i < count; ++i)
        SlowPutText(x, 50 + 10 * i, lines[i], 30);
    I_Sleep(seconds);
    I_Exit(1);  // a failed start must not look like a clean exit
}

[[noreturn]] void SphereMissing()
{
    static const char *const lines[] = {
        "File \"sphere.dat\" missing. ",
        "Both \"intro.dat\" and \"sphere.dat\"",
        "should be distributed with this ",
        "game, and are necessary to play.",
    };
    SphereFailure(32, lines, 4, 2);
}

[[noreturn]] void SphereNoMemory()
{
    static const char *const lines[] = {
        "Not enough memory to load the",
        "graphics. Free up some memory",
        "by unloading TSR's and try",
        "again. If running this game",
        "from Windows, you may need",
        "to exit to DOS (Windows 95,",
        "reboot in DOS Mode, or set ",
        "program properties to run in",
        "DOS mode).",
    };
    SphereFailure(40, lines, 9, 5);
}

// ---- Face sprites ----------------------------------------------------------

// The board's cell width for the current size (at least one pixel, so that
// a size the table has no cell for cannot overrun the capture).
int SpriteWidth()
{
    // The index is tested before the table is read.
    int width = boardsize < 16 ? piecewidths[boardsize] : 0;
    return width > 0 ? width : 1;
}

// Shrinks the full-size drawing at (10, 10)-(190, 190) to the sprite size in
// place and captures it.
Image CaptureFace()
{
    // The copy in full is needed because the shrunken face is drawn over its own source. A width
    // of 50 fills columns 10 to 59. The returned image belongs to the caller.
    int width = SpriteWidth();
    Image full = AllocImageSpace(181, 181);
    GetImage(10, 10, 190, 190, full);
    PutScaledImage(10, 10, width + 9, width + 9, full);
    FreeImage(full);
    Image face = AllocImageSpace(width, width);
    GetImage(10, 10, width + 9, width + 9, face);
    return face;
}

void DrawFaceSphere(int facecolor, int featurecolor)
{
    // Sphere takes its shades from the colour set just before it. The features then use intensity
    // 0, the darkest shade, which the callers' shapes are drawn in.
    ClearScreen();
    SetColor(facecolor, 100);
    Sphere(10, 10, 190, 190);
    SetColor(featurecolor, 0);
}

// Half the width of an ellipse centred on row yc at row y.
float HalfWidth(float xr, float yr, float yc, int y)
{
    // Row y may be at most yr away from yc; beyond that the root has a negative argument and the
    // result is no number.
    float dy = float(y) - yc;
    return std::sqrt(yr * yr - dy * dy) * xr / yr;
}

// The smile: the lower half of a circle less a wider, higher ellipse.
void DrawCrescentMouth()
{
    for (int y = 95; y <= 165; ++y) {
        float d0 = HalfWidth(70, 70, 95, y);
        int x0 = int(100 - d0);
        int x3 = int(100 + d0);
        // The ellipse ends at row 85 + 60 = 145. Below it HalfWidth has no answer for it, and the
        // circle's row is filled whole.
        if (y > 145) {
            HLine(x0, x3, y);
            continue;
        }
        float d1 = HalfWidth(75, 60, 85, y);
        int x1 = int(100 - d1);
        int x2 = int(100 + d1);
        // At row 95 the circle spans 30 to 170 and the ellipse 26 to 173, so nothing is drawn.
        // Further down the ellipse narrows faster, and the two corners of the mouth appear.
        if (x0 < x1 && x2 < x3) {
            HLine(x0, x1, y);
            HLine(x2, x3, y);
        }
    }
}

// A 12-pixel band along two and a half periods of a cosine.
void DrawWavyMouth()
{
    const double pi = 3.14159265358979323846;
    int x[280], y[280];
    for (int k = 0; k < 140; ++k) {
        int px = 30 + k;
        double a = (double(px - 30) / 140) * 5 * pi + pi / 2;
        x[k] = px;
        y[k] = int(12 * std::cos(a) + 130);
        // The lower edge is stored from the end backwards, so the 280 points run right along the
        // top and back left along the bottom, one closed outline without crossings.
        x[279 - k] = px + 1;
        y[279 - k] = int(12 * std::cos(a) + 142);
    }
    FillPoly(280, x, y);
}

}  // namespace

// ---- Shaded sphere -----------------------------------------------------------

void InitIntensitySphere()
{
    std::string text;
    DataRead read = ReadDataText("sphere.dat", &text);
    if (read == DATA_MISSING || read == DATA_TOOBIG) {
        ReportMissing("sphere.dat", read);
        SphereMissing();
    }
    if (read == DATA_NOMEMORY) {
        std::fprintf(stderr, "pimbly: no memory for %s\n", I_ShownPath(I_FindDataFile("sphere.dat")).c_str());
        SphereNoMemory();
    }

    // Old maps are released only after the file has been read. FreeImage accepts null, so the
    // first call works too.
    FreeImage(VIntensitySphere);
    FreeImage(VSphere);
    VIntensitySphere = AllocImageSpace(SPHERESIZE, SPHERESIZE);
    VSphere = AllocImageSpace(SPHERESIZE, SPHERESIZE);
    // Sphere fills only the pixels, so the size is written once here. 201 fits the low byte. The
    // header of VIntensitySphere comes from the first four numbers in the file.
    VSphere[0] = 0;
    VSphere[1] = SPHERESIZE;
    VSphere[2] = 0;
    VSphere[3] = SPHERESIZE;

    int values = ParseBytes(text.c_str(), VIntensitySphere, SPHEREVALUES);
    if (values < SPHEREVALUES)
        ReportRefused("sphere.dat", text.c_str(), values, SPHEREVALUES);
    // A short or garbled map would draw noise: treat it as no map at all.
    if (values < SPHEREVALUES)
        SphereMissing();
}

void Sphere(int left, int top, int right, int bottom)
{
    // Without the map nothing is drawn.
    if (!VIntensitySphere)
        return;
    // For colour 2 at full intensity the span is 128 to 191, so a brightness of 50 gives 128 + 50
    // * 63 / 100 = 159.
    int maxcolor = VColor;
    int mincolor = maxcolor - maxcolor % VColorSpan;
    int colors = maxcolor - mincolor;
    for (int k = 4; k < SPHEREVALUES; ++k) {
        int i = VIntensitySphere[k];
        // Values over 100 lie outside the 0 to 100 scale and become index 0. PutScaledImage copies
        // those pixels as well, so they overwrite what was there.
        VSphere[k] = i > 100 ? 0 : static_cast<unsigned char>(mincolor + i * colors / 100);
    }
    PutScaledImage(left, top, right, bottom, VSphere);
}

void DefineLightAngle(int lightx, int lighty, int lightz)
{
    Light[0] = float(lightx);
    Light[1] = float(lighty);
    Light[2] = float(lightz);
    Normalize(Light);
}

void Normalize(float vector[3])
{
    float length = std::sqrt(vector[1] * vector[1] + vector[0] * vector[0] + vector[2] * vector[2]);
    // A zero vector has no direction and is left as it is, which avoids dividing by zero.
    if (length != 0) {
        vector[0] /= length;
        vector[1] /= length;
        vector[2] /= length;
    }
}

// ---- Face sprites ------------------------------------------------------------

void MakeSmiles()
{
    // The faces are drawn at full size on the buffer page, out of sight, and the caller's page is
    // selected again afterwards. Whatever the buffer held is lost.
    int page = GetVideoPage();
    SetVideoPage(1);
    if (SmilesMade == 1)
        FreeSmiles();
    SmilesMade = 1;
    smile = CreateSmile();
    outsmile = CreateKnockedOutSmile();
    surprisedsmile = CreateSurprisedSmile();
    SetVideoPage(page);
}

void DrawSmile()
{
    // Leaves the full-size face on the current page, from (10, 10) to (190, 190), without
    // capturing it.
    DrawFaceSphere(2, 2);
    FillCircle(50, 55, 75, 90);
    FillCircle(125, 55, 150, 90);
    DrawCrescentMouth();
}

Image CreateSmile()
{
    DrawSmile();
    return CaptureFace();
}

Image CreateKnockedOutSmile()
{
    DrawFaceSphere(1, 1);
    FillCircle(35, 70, 80, 80);
    FillCircle(120, 70, 165, 80);
    DrawWavyMouth();
    return CaptureFace();
}

Image CreateSurprisedSmile()
{
    DrawFaceSphere(3, 2);
    FillCircle(45, 50, 75, 90);
    FillCircle(125, 50, 155, 90);
    FillCircle(75, 110, 125, 160);
    return CaptureFace();
}

void FreeSmiles()
{
    FreeImage(smile);
    FreeImage(outsmile);
    FreeImage(surprisedsmile);
    // Cleared pointers make a second call harmless, as FreeImage skips null.
    smile = outsmile = surprisedsmile = nullptr;
    SmilesMade = 0;
}

// ---- Intro and dimming ---------------------------------------------------------

void Intro()
{
    std::string text;
    // The intro is optional: if its file cannot be used, the function returns without drawing or
    // waiting for a key.
    if (ReadDataText("intro.dat", &text) != DATA_OK)
        return;
    Image picture = AllocImageSpace(INTROSIZE, INTROSIZE);
    int values = ParseBytes(text.c_str(), picture, INTROVALUES);
    // The picture is drawn at the size its header gives: only ours will do.
    if (values < INTROVALUES || picture[0] != 0 || picture[1] != INTROSIZE || picture[2] != 0 ||
        picture[3] != INTROSIZE) {
        FreeImage(picture);
        return;
    }
    // An earlier picture is replaced only once the new one has passed its checks.
    FreeImage(IntroData);
    IntroData = picture;

    PutImage(40, 5, IntroData);
    SetColor(1, 100);
    SetTextSize(8);
    PutText(0, 60, "Zandor                Productions Presents");
    PutText(108, 160, "Pimbly");
    SetColor(3, 100);
    SetTextSize(5);
    SlowPutText(60, 190, "Press any key to continue", 10);
    WaitKey();
}

void FadeScreen()
{
    if (!VBufferPage)
        return;
    int page = GetVideoPage();
    // The dimming works on the buffer. When the screen is the current page it is copied there and
    // back; otherwise only the buffer changes.
    if (page == 0)
        SaveScreen();
    for (int i = 0; i < SCREENBYTES; ++i) {
        int v = VBufferPage[i];
        // The first index of the pixel's own colour. Averaging with it halves the shade but keeps
        // the colour: 255 with a span of 64 becomes (255 + 192) / 2 = 223.
        int f = v - v % VColorSpan;
        VBufferPage[i] = static_cast<uint8_t>((v + f) / 2);
    }
    if (page == 0)
        ShowBuffer();
}

// ===== Button faces ======================================================

namespace {
// Width of the first count characters of string at the current text size.
int CaptionWidth(const char *string, int count)
{
    // In the small font the width includes the one-pixel gap after each character, the last one
    // too, matching how far DrawText moves its pen.
    if (VTextSize >= 8)
        return count * VTextSize;
    int width = 0;
    for (int i = 0; i < count; ++i)
        width += SmallAdvance(string[i]);
    return width;
}

void Bevel(int x1, int y1, int x2, int y2, const int intensity[8])
{
    // Draws a frame two pixels thick: top and left, outer then inner, followed by bottom and right
    // from the inside out. Later lines overwrite the pixels they share at the corners. The current
    // colour is changed.
    SetColor(3, intensity[0]);
    HLine(x1, x2, y1);
    SetColor(3, intensity[1]);
    VLine(x1, y1, y2);
    SetColor(3, intensity[2]);
    HLine(x1 + 1, x2 - 1, y1 + 1);
    SetColor(3, intensity[3]);
    VLine(x1 + 1, y1 + 1, y2 - 1);
    SetColor(3, intensity[4]);
    HLine(x1 + 2, x2 - 1, y2 - 1);
    SetColor(3, intensity[5]);
    VLine(x2 - 1, y1 + 2, y2 - 1);
    SetColor(3, intensity[6]);
    HLine(x1 + 1, x2, y2);
    SetColor(3, intensity[7]);
    VLine(x2, y1 + 1, y2);
}
}  // namespace

void FindButtonCorners(int x1, int y1, int *x2, int *y2, const char *string)
{
    // The corners only ever grow. Five characters at size 8 need 40 pixels, so x2 becomes at least
    // x1 + 44. The text size must be the one the button is drawn with, or the corners differ.
    int width = CaptionWidth(string, int(std::strlen(string)));
    if (*x2 < x1 + width + 4)
        *x2 = x1 + width + 4;
    if (*y2 < y1 + VTextSize + 5)
        *y2 = y1 + VTextSize + 5;
}

void DrawButton(int x1, int y1, int x2, int y2, const char *string, int keychar)
{
    FindButtonCorners(x1, y1, &x2, &y2, string);
    int length = int(std::strlen(string));
    // keychar is a position in the caption, not a character. Anything outside it, such as -1,
    // means no highlighted letter.
    bool hotkey = keychar >= 0 && keychar < length;
    int offset = hotkey ? CaptionWidth(string, keychar) : 0;
    SetColor(3, 70);
    Bar(x1, y1, x2, y2);
    // The bevel goes over the edges of the filled bar, so it has to follow it.
    UnPushButton(x1, y1, x2, y2);
    SetColor(0, 0);
    PutText(x1 + 3, y1 + 3, string);
    if (hotkey) {
        SetColor(0, 100);
        // The letter is drawn again on top of the caption in a brighter shade, at the offset the
        // characters before it take up.
        PutChar(x1 + 3 + offset, y1 + 3, string[keychar]);
    }
}

void PushButton(int x1, int y1, int x2, int y2)
{
    // Dark edges at the top and left and bright ones at the bottom and right make the button look
    // pressed. UnPushButton uses the same values in reverse, and neither touches the caption.
    static constexpr int sunken[8] = {40, 40, 55, 55, 85, 85, 100, 100};
    Bevel(x1, y1, x2, y2, sunken);
}

void UnPushButton(int x1, int y1, int x2, int y2)
{
    static constexpr int raised[8] = {100, 100, 85, 85, 55, 55, 40, 40};
    Bevel(x1, y1, x2, y2, raised);
}
