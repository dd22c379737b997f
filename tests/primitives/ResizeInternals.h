// Gives tests the resizer's internal routines (set-up, tables, weights,
// kernels) of the baseline build, which every machine runs.
#pragma once

#ifndef PRIM_VARIANT
#define PRIM_VARIANT baseline
#endif
#include "primitives/ResizeKernels.h"

namespace resize_internals = prim::baseline;
