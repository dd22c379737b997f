// Radiance HDR pictures (RGBE pixels, run-length scanlines) as a format module.
#pragma once

#include "imagekit/CStream.h"

#include <cstdint>
#include <vector>

class IOHdr : public CStream
{
public:
    ~IOHdr() override = default;

    KitStatus Load(GflIoHandle* handle, GflLoadContext* context);
    KitStatus Save(const GflIoSource* source, GflSaveContext* context);

    static void RgbeToFloat(const uint8_t rgbe[4], float* r, float* g, float* b);
    // Negative and not-a-number components give 0; values beyond what RGBE
    // holds (infinity included) give the largest one.
    static void FloatToRgbe(float r, float g, float b, uint8_t rgbe[4]);

    // n scanlines of width pixels into output, stride floats apart.
    KitStatus ReadScanlines(float* output, int width, int n, int stride);
    KitStatus ReadFlatPixels(float* output, int64_t pixels, int stride);
    KitStatus WriteRleScanlines(const float* input, int width, int n, int stride);
    KitStatus WriteFlatPixels(const float* input, int64_t pixels, int stride);
    KitStatus WriteRleBytes(const uint8_t* data, int n);

private:
    std::vector<uint8_t> m_scanline;  // the four component blocks of one scanline
};
