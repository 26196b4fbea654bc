// sphere_map.cpp — the lit sphere our data files are drawn from.
#include "sphere_map.h"

#include <cmath>

int SphereIntensity(int x, int y)
{
    const double radius = 100;
    double nx = (x - 100) / radius;
    double ny = (y - 100) / radius;
    double rest = 1 - nx * nx - ny * ny;
    if (rest < 0)
        return OUTSIDE;
    double nz = std::sqrt(rest);
    // Light from the upper left, in front of the screen.
    const double lx = -2, ly = -5, lz = 15;
    double length = std::sqrt(lx * lx + ly * ly + lz * lz);
    double lit = (nx * lx + ny * ly + nz * lz) / length;
    if (lit <= 0)
        return 0;
    return int(100 * lit);
}
