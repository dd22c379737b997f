// One-dimensional copies and moves used inside the library (no entry, no dispatch).
#pragma once

#include "primitives/Primitives.h"

// Copies byteCount bytes as if byte by byte in ascending address order (so an
// overlapping destination above the source repeats the source's first bytes);
// a count below 1 copies nothing. Returns dst.
uint8_t* CopyBytes(const uint8_t* src, uint8_t* dst, int32_t byteCount);

// Copies count floats through CopyBytes.
PrimitiveStatus CopyVector32f(const float* src, float* dst, int32_t count);

// Move count elements of 2 or 4 bytes between ranges that may overlap.
PrimitiveStatus MoveVector16(const uint16_t* src, uint16_t* dst, int32_t count);
PrimitiveStatus MoveVector32(const uint32_t* src, uint32_t* dst, int32_t count);
