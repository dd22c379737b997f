// OpenEXR pictures as a format module, read through OpenEXR's C library
// (its C++ library for DWA chunks, checked first) and written through its
// RGBA interface, on the kit's I/O handles.
#pragma once

#include "imagekit/CStream.h"

#include <cstdint>

class IExr : public CStream
{
public:
    ~IExr() override = default;
    KitStatus Load(GflIoHandle* handle, GflLoadContext* context);
    // The 8-bit value of a half: trunc(0.5 + 255 x c^(1/2.2)) cut to 0..255;
    // negative and not-a-number values give 0.
    static uint8_t HalfToByte(uint16_t halfBits);
};

class OExr : public CStream
{
public:
    ~OExr() override = default;
    KitStatus Save(const GflIoSource* source, GflSaveContext* context);
};
