// picture_rows.h — measures, along one line of window pixels, a picture
// of game rows (or columns) drawn alternately red and blue: how long each
// came out, a blended pixel counted by its share of each colour.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct Stripes {
    std::vector<double> lengths;
    int blended = 0;       // pixels that mix the two
    int longestBlend = 0;  // the longest run of them
    bool onlyTheTwo = true;  // no pixel is anything but red, blue or a mix of them
};

// `line`: 0xRRGGBB pixels; the first stripe is red.
inline Stripes MeasureStripes(const std::vector<uint32_t> &line)
{
    Stripes r;
    double current = 0;
    double next = 0;  // what the blends gave the stripe after so far
    bool red = true;
    int run = 0;
    for (uint32_t p : line) {
        int cr = int(p >> 16), cg = int((p >> 8) & 0xFF), cb = int(p & 0xFF);
        if (cg != 0 || std::abs(cr + cb - 255) > 2)
            r.onlyTheTwo = false;
        double share = (red ? cr : cb) / 255.0;  // of the current stripe's colour
        if (share > 0.995) {
            current += 1;
            run = 0;
        } else if (share < 0.005) {  // the next stripe has begun
            r.lengths.push_back(current);
            current = next + 1;
            next = 0;
            red = !red;
            run = 0;
        } else {
            current += share;
            next += 1 - share;
            ++r.blended;
            r.longestBlend = std::max(r.longestBlend, ++run);
        }
    }
    r.lengths.push_back(current + next);
    return r;
}

// `count` stripes, each `expect` long within `tolerance`: "" when so, else
// what is wrong.
inline std::string CheckLengths(const Stripes &r, std::size_t count, double expect, double tolerance)
{
    if (r.lengths.size() != count)
        return "found " + std::to_string(r.lengths.size()) + " stripes";
    for (std::size_t i = 0; i < r.lengths.size(); ++i)
        if (std::fabs(r.lengths[i] - expect) > tolerance)
            return "stripe " + std::to_string(i) + " is " + std::to_string(r.lengths[i]) + " long";
    return "";
}
