// Colours for tests of the display-profile builder (header-only).
#pragma once

#include "tessokit.h"

// A colour whose fields the library never reads hold a marker, so that a
// test shows they are ignored.
inline colour Colour(double x, double y, double z, double unread = 7.0) {
  colour c;
  for (double& v : c.reserved1) v = unread;
  for (double& v : c.reserved2) v = unread;
  c.X = x;
  c.Y = y;
  c.Z = z;
  c.x = c.y = unread;
  return c;
}
inline colour Scaled(const colour& c, double k) { return Colour(c.X * k, c.Y * k, c.Z * k); }

// sRGB-like primaries of a display with a D65 white of 100 cd/m².
inline const colour kRed = Colour(41.24, 21.26, 1.93);
inline const colour kGreen = Colour(35.76, 71.52, 11.92);
inline const colour kBlue = Colour(18.05, 7.22, 95.05);
inline const colour kWhite = Colour(95.05, 100, 108.9);
