// Sources that hold operation bodies are compiled once per processor variant
// (baseline, SSE3, SSSE3, SSE4.1), each time with its own instruction-set flags
// and PRIM_VARIANT naming the build. Every body lives in namespace
// prim::PRIM_VARIANT, so the four builds of one source never collide, and bodies
// of one variant call each other's variant only.
//
// The builds keep each result's order of operations: they vectorise across
// pixels or channels, never inside one sum, so every variant gives the
// baseline's bytes.
#pragma once

#include "primitives/Primitives.h"

#ifndef PRIM_VARIANT
#error "PRIM_VARIANT must name the variant this source is built for"
#endif

#if defined(__SSE4_1__)
#include <smmintrin.h>
#elif defined(__SSSE3__)
#include <tmmintrin.h>
#elif defined(__SSE3__)
#include <pmmintrin.h>
#else
#include <emmintrin.h>
#endif

namespace prim {
namespace PRIM_VARIANT {

#define PRIM_SIMD(ret, name, params, args) ret name##Impl params;
#define PRIM_BASE(ret, name, params, args)
#define PRIM_TODO(ret, name, params, args)
#include "primitives/PrimitiveEntries.def"
#undef PRIM_SIMD
#undef PRIM_BASE
#undef PRIM_TODO

// Bodies without an entry, shared by the operations of one variant.
PrimitiveStatus SetImage8uC1Impl(uint8_t value, uint8_t* dst, int32_t dstStep, ImageSize size);
PrimitiveStatus SetImage16uC1Impl(uint16_t value, uint16_t* dst, int32_t dstStep, ImageSize size);

} // namespace PRIM_VARIANT
} // namespace prim
