// view.cpp — the window's picture: where page 0 goes, and the scaler that
// draws it nearest-neighbour or sharp.
#include "platform/shared/view.h"
#include "platform/shared/frame.h"

#include <algorithm>
#include <cstring>

ViewRect View_Frame(Scale scale, int w, int h)
{
    ViewRect r{0, 0, 0, 0};
    if (w <= 0 || h <= 0)
        return r;
    int fh = scale == Scale::Square ? SCREENHEIGHT : 240;  // 4:3 is 320x240 in square pixels
    int whole = scale == Scale::Square ? std::min(w / SCREENWIDTH, h / fh) : 0;
    if (whole >= 1) {
        r.w = SCREENWIDTH * whole;
        r.h = fh * whole;
    } else if (long(w) * fh <= long(h) * SCREENWIDTH) {
        r.w = w;
        r.h = std::clamp(int((long(w) * fh + SCREENWIDTH / 2) / SCREENWIDTH), 1, h);
    } else {
        r.h = h;
        r.w = std::clamp(int((long(h) * SCREENWIDTH + fh / 2) / fh), 1, w);
    }
    r.x = (w - r.w) / 2;
    r.y = (h - r.h) / 2;
    return r;
}

const char *View_ScaleName(Scale scale)
{
    switch (scale) {
    case Scale::Sharp: return "4:3 sharp";
    case Scale::Nearest: return "4:3 nearest";
    case Scale::Square: return "square pixels";
    }
    return "";
}

int View_ToPixels(int v, int points, int pixels)
{
    if (points <= 0 || points == pixels)
        return v;
    long long twice = (2LL * v + 1) * pixels;
    long long d = 2LL * points;
    return int(twice >= 0 ? twice / d : -((-twice + d - 1) / d));  // rounded down, also left of the window
}

int View_ToPoints(int v, int pixels, int points)
{
    if (pixels <= 0 || points == pixels)
        return v;
    long long n = 1LL * v * points;
    return int(n >= 0 ? n / pixels : -((-n + pixels - 1) / pixels));
}

int View_ScreenPixel(int p, int at, int length, int from)
{
    if (length <= 0)
        return 0;
    return std::clamp((p - at) * from / length, 0, from - 1);
}

int View_OutputPixel(int s, int at, int length, int from) { return at + (2 * s + 1) * length / (2 * from); }

void View_MakeAxis(ViewAxis *axis, int from, int to, bool sharp)
{
    sharp = sharp && to > from;
    if (axis->from == from && axis->to == to && axis->sharp == sharp)
        return;
    axis->from = from;
    axis->to = to;
    axis->sharp = sharp;
    axis->first.assign(std::size_t(std::max(to, 0)), 0);
    axis->share.assign(std::size_t(std::max(to, 0)), 256);
    axis->mixed.clear();
    // Lengths in 1/to of a source pixel: output pixel i spans
    // [i * from, (i + 1) * from), source pixel s spans [s * to, (s + 1) * to).
    for (int i = 0; i < to; ++i) {
        long long start = (long long)i * from;
        int s = int(start / to);
        unsigned share = 256;
        if (sharp) {
            long long cover = (long long)(s + 1) * to - start;  // of s, inside this output pixel
            if (cover < from) {
                share = unsigned((cover * 512 + from) / (2LL * from));
                axis->mixed.push_back(i);
            }
        }
        axis->first[std::size_t(i)] = s;
        axis->share[std::size_t(i)] = uint16_t(share);
    }
    axis->whole = axis->mixed.empty() && from > 0 && to % from == 0 ? to / from : 0;
}

void View_Set(ViewScaler *s, Scale scale, int w, int h)
{
    bool sharp = scale == Scale::Sharp;
    View_MakeAxis(&s->x, SCREENWIDTH, w, sharp);
    View_MakeAxis(&s->y, SCREENHEIGHT, h, sharp);
    for (auto &row : s->rows)
        row.resize(std::size_t(std::max(w, 0)));
}

namespace {

// The output pixels lo..hi that source pixels a..b reach on this axis
// (lo > hi: none, when shrinking skips them).
void Reach(const ViewAxis &axis, int a, int b, int *lo, int *hi)
{
    const std::vector<int> &f = axis.first;
    int i = int(std::lower_bound(f.begin(), f.end(), a) - f.begin());
    if (i > 0 && axis.share[std::size_t(i - 1)] < 256 && f[std::size_t(i - 1)] + 1 == a)
        --i;  // the pixel where a meets the one before it
    *lo = i;
    *hi = int(std::upper_bound(f.begin(), f.end(), b) - f.begin()) - 1;
}

// Source pixels s0..s1, each k output pixels wide. A fixed k lets the
// compiler write each run as plain stores.
template <int K>
void Runs(const uint8_t *src, const uint32_t *lut, int s0, int s1, uint32_t *out)
{
    for (int sx = s0; sx <= s1; ++sx) {
        uint32_t c = lut[src[sx]];
        for (int j = 0; j < K; ++j)
            out[sx * K + j] = c;
    }
}

// Source row `row` across output columns x0..x1.
void ExpandRow(const ViewAxis &axis, const uint8_t *src, const uint32_t *lut, int x0, int x1, uint32_t *out)
{
    if (int k = axis.whole) {  // x0 and x1 start and end a source pixel's run
        int s0 = x0 / k, s1 = x1 / k;
        switch (k) {
        case 1: Runs<1>(src, lut, s0, s1, out); return;
        case 2: Runs<2>(src, lut, s0, s1, out); return;
        case 3: Runs<3>(src, lut, s0, s1, out); return;
        case 4: Runs<4>(src, lut, s0, s1, out); return;
        case 5: Runs<5>(src, lut, s0, s1, out); return;
        case 6: Runs<6>(src, lut, s0, s1, out); return;
        default:
            for (int sx = s0; sx <= s1; ++sx)
                std::fill_n(out + sx * k, k, lut[src[sx]]);
            return;
        }
    }
    // Each output pixel its first source pixel's colour, then the few
    // where two meet blended.
    const int *first = axis.first.data();
    for (int x = x0; x <= x1; ++x)
        out[x] = lut[src[first[x]]];
    const std::vector<int> &mixed = axis.mixed;
    for (auto i = std::lower_bound(mixed.begin(), mixed.end(), x0); i != mixed.end() && *i <= x1; ++i) {
        const uint8_t *p = src + first[*i];
        out[*i] = View_Mix(lut[p[0]], lut[p[1]], axis.share[std::size_t(*i)]);
    }
}

const uint32_t *Expanded(ViewScaler *s, const uint8_t *screen, const uint32_t *lut, int row, int x0, int x1)
{
    int slot = row & 1;  // a blended row needs two neighbours: they never share a slot
    if (s->rowOf[slot] != row) {
        ExpandRow(s->x, screen + row * SCREENWIDTH, lut, x0, x1, s->rows[slot].data());
        s->rowOf[slot] = row;
    }
    return s->rows[slot].data();
}

}  // namespace

ViewRect View_Draw(ViewScaler *s, const uint8_t *screen, const uint32_t lut[256], uint8_t *pixels, int pitch,
                   const Band &band)
{
    int x0, x1, y0, y1;
    Reach(s->x, band.x0, band.x1, &x0, &x1);
    Reach(s->y, band.y0, band.y1, &y0, &y1);
    if (x0 > x1 || y0 > y1)
        return ViewRect{0, 0, 0, 0};
    s->rowOf[0] = s->rowOf[1] = -1;
    std::size_t bytes = std::size_t(x1 - x0 + 1) * 4;
    for (int y = y0; y <= y1; ++y) {
        uint8_t *row = pixels + std::ptrdiff_t(y) * pitch;
        int sy = s->y.first[std::size_t(y)];
        unsigned share = s->y.share[std::size_t(y)];
        if (share == 256) {
            bool sameAsAbove = y > y0 && s->y.first[std::size_t(y - 1)] == sy && s->y.share[std::size_t(y - 1)] == 256;
            const uint8_t *from = sameAsAbove ? row - pitch + x0 * 4
                                              : reinterpret_cast<const uint8_t *>(Expanded(s, screen, lut, sy, x0, x1) + x0);
            std::memcpy(row + x0 * 4, from, bytes);
        } else {
            // Byte by byte, as View_Mix does it, so the compiler can do
            // many components at once.
            const uint8_t *a = reinterpret_cast<const uint8_t *>(Expanded(s, screen, lut, sy, x0, x1) + x0);
            const uint8_t *b = reinterpret_cast<const uint8_t *>(Expanded(s, screen, lut, sy + 1, x0, x1) + x0);
            uint8_t *o = row + x0 * 4;
            unsigned rest = 256 - share;
            for (std::size_t i = 0; i < bytes; ++i)
                o[i] = uint8_t((a[i] * share + b[i] * rest + 128) >> 8);
        }
    }
    return ViewRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}
