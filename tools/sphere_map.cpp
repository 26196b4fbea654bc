// sphere_map.cpp — the lit sphere our data files are drawn from.
#include "sphere_map.h"

#include <algorithm>
#include <cmath>

int SphereIntensity(int x, int y)
{
    const int radius = 100;
    int dx = x - 100, dy = y - 100;
    if (dx * dx + dy * dy > radius * radius)
        return OUTSIDE;
    // The surface normal; on the rim its depth may round below 0.
    double nx = double(dx) / radius;
    double ny = double(dy) / radius;
    double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
    // Light from the upper left, in front of the screen.
    const double lx = -2, ly = -5, lz = 15;
    double length = std::sqrt(lx * lx + ly * ly + lz * lz);
    double lit = (nx * lx + ny * ly + nz * lz) / length;
    if (lit <= 0)
        return 0;
    return int(100 * lit);
}
