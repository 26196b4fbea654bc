// sphere_map.h — the lit sphere our data files are drawn from.
#pragma once

constexpr int MAPSIZE = 201;     // the map is MAPSIZE x MAPSIZE
constexpr int OUTSIDE = 255;     // map value of a point off the sphere

// Brightness 0..100 of map point (x, y) of a sphere lit from (-2, -5, 15)
// (diffuse light only), or OUTSIDE off the sphere.
int SphereIntensity(int x, int y);
