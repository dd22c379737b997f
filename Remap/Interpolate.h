// Sampling of a picture at a fractional pixel position with one of six separable
// kernels. Pixel (i, j) lies at x = i, y = j. Columns may wrap around the left and
// right edges (a source spanning 360 degrees); rows are always clamped.
//
// Methods, taps per axis around i0 = x truncated:
//   1 bilinear (i0 .. i0+1)
//   2, 3, 4 cubic convolution with a = -0.5, -0.85, -0.15 (i0-1 .. i0+2)
//   5 Spline36 (i0-2 .. i0+3), 6 Spline64 (i0-3 .. i0+4)
//   any other value: no kernel, the result is 0.
//
// Components of type T (unsigned char, unsigned short, float); the first three
// components of every pixel are used whatever the picture holds (at least three).
#pragma once

class ZImage;

// Writes the first three components at (x, y), each times scale, into out[0..2] and
// returns true. Returns false, leaving out as it was, when the position lies outside
// the picture (NaN and infinite positions included) or when mask is given and every
// tap's first mask component equals each of the tap's three source components.
// width and height are those of src (and at most those of mask); components is not
// read. Results are not clamped: kernels with negative lobes can leave 0 .. 1.
template <typename T>
bool Interpolate(float* out, ZImage& src, int width, int height, int components, float x, float y,
                 int method, float scale, bool wrapX, ZImage* mask);

// Taps per axis of a method (0 for none) and the offset of the first tap from i0.
int InterpolateTaps(int method, int& first);

// The method's weights for taps 0 .. taps-1 at fraction f (tap 0 the leftmost).
// Returns the tap count; writes nothing for a method without taps.
int InterpolateWeights(int method, float f, float* weights);

extern template bool Interpolate<unsigned char>(float*, ZImage&, int, int, int, float, float, int, float,
                                                bool, ZImage*);
extern template bool Interpolate<unsigned short>(float*, ZImage&, int, int, int, float, float, int, float,
                                                 bool, ZImage*);
extern template bool Interpolate<float>(float*, ZImage&, int, int, int, float, float, int, float, bool,
                                        ZImage*);
