// Parameters of one remap: an equirectangular source spanning 360 x 180 degrees,
// the destination picture and the rectilinear view to render into it.
//
// Source layout: column x = 0 is yaw -180 degrees and x = W (the width) +180;
// row y = 0 is pitch +90 and y = H (the height) -90; yaw 0, pitch 0 is (W/2, H/2).
#pragma once

#include <cstdint>

class ZImage;

struct RemapInput
{
    ZImage* m_pZDst = nullptr; // allocated by Remap::Do when it holds no pixels; not owned
    ZImage* m_pZSrc = nullptr; // not owned
    int32_t method = 1;        // 0 nearest pixel, 1 bilinear, 2-4 cubic, 5-6 splines (see Interpolate)
    float yaw = 0.0f;          // degrees, positive to the right
    float pitch = 0.0f;        // degrees, positive upwards
    float roll = 0.0f;         // degrees, about the line of sight
    float hfov = 0.0f;         // degrees; 0 or less: unset
    float vfov = 0.0f;         // degrees; 0 or less: unset
    int32_t width = 0;         // pixels; 0 or less: unset
    int32_t height = 0;        // pixels; 0 or less: unset
    int32_t reserved = 10;     // carried along, never read
};
