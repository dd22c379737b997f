// The resizer's kernel tables. A slot holding nullptr would be a kernel this
// build does not have: the resize entries would then refuse the calls that
// need it with StatusNotImplemented, before anything is written.
#include "primitives/ResizeKernels.h"

namespace prim::PRIM_VARIANT {

// The order follows the type codes, where 32f is 2 and 16s is 3, within blocks of C3, C1 and C4:
// 16u with four channels is 8 + 1 = 9, ResizeNearest16uC4. The slots erase element types to void
// pointers, so two swapped entries still compile and would read pixels with the wrong type.
const NearestKernel NearestKernelTable[12] = {
    PRIM_RESIZE_SLOT(ResizeNearest8uC3),  PRIM_RESIZE_SLOT(ResizeNearest16uC3),
    PRIM_RESIZE_SLOT(ResizeNearest32fC3), PRIM_RESIZE_SLOT(ResizeNearest16sC3),
    PRIM_RESIZE_SLOT(ResizeNearest8uC1),  PRIM_RESIZE_SLOT(ResizeNearest16uC1),
    PRIM_RESIZE_SLOT(ResizeNearest32fC1), PRIM_RESIZE_SLOT(ResizeNearest16sC1),
    PRIM_RESIZE_SLOT(ResizeNearest8uC4),  PRIM_RESIZE_SLOT(ResizeNearest16uC4),
    PRIM_RESIZE_SLOT(ResizeNearest32fC4), PRIM_RESIZE_SLOT(ResizeNearest16sC4),
};

// Slots 0 to 3 serve both three and four channels, told apart by the pixelStride and channels
// arguments. A 32f plane takes 4 + 2 = 6. Fractions are erased too: the 32f slots read floats, the
// others Q14 int16, so the caller must have built the matching table.
const LinearInteriorKernel LinearInteriorTable[8] = {
    PRIM_RESIZE_SLOT(ResizeLinearInterior8uCn),  PRIM_RESIZE_SLOT(ResizeLinearInterior16uCn),
    PRIM_RESIZE_SLOT(ResizeLinearInterior32fCn), PRIM_RESIZE_SLOT(ResizeLinearInterior16sCn),
    PRIM_RESIZE_SLOT(ResizeLinearInterior8uC1),  PRIM_RESIZE_SLOT(ResizeLinearInterior16uC1),
    PRIM_RESIZE_SLOT(ResizeLinearInterior32fC1), PRIM_RESIZE_SLOT(ResizeLinearInterior16sC1),
};

// Must keep the order of LinearInteriorTable, since the same type and channel count selects a pair
// whose outputs meet at the Out counts without overlap.
const LinearBorderKernel LinearBorderTable[8] = {
    PRIM_RESIZE_SLOT(ResizeLinearBorder8uCn),  PRIM_RESIZE_SLOT(ResizeLinearBorder16uCn),
    PRIM_RESIZE_SLOT(ResizeLinearBorder32fCn), PRIM_RESIZE_SLOT(ResizeLinearBorder16sCn),
    PRIM_RESIZE_SLOT(ResizeLinearBorder8uC1),  PRIM_RESIZE_SLOT(ResizeLinearBorder16uC1),
    PRIM_RESIZE_SLOT(ResizeLinearBorder32fC1), PRIM_RESIZE_SLOT(ResizeLinearBorder16sC1),
};

// Order: 8uCn, 16uCn, 32fCn, 16sCn, 8uC1, 16uC1, 32fC1, 16sC1.
const CubicInteriorKernel CubicInteriorTable[8] = {
    PRIM_RESIZE_SLOT(ResizeCubicInterior8uCn),  PRIM_RESIZE_SLOT(ResizeCubicInterior16uCn),
    PRIM_RESIZE_SLOT(ResizeCubicInterior32fCn), PRIM_RESIZE_SLOT(ResizeCubicInterior16sCn),
    PRIM_RESIZE_SLOT(ResizeCubicInterior8uC1),  PRIM_RESIZE_SLOT(ResizeCubicInterior16uC1),
    PRIM_RESIZE_SLOT(ResizeCubicInterior32fC1), PRIM_RESIZE_SLOT(ResizeCubicInterior16sC1),
};
// Covers the rows and columns whose four taps could leave the image. With n = 10 the interior
// keeps 1 <= c < 8, where floors 1 to 7 reach taps 0 to 9 at most.
const CubicBorderKernel CubicBorderTable[8] = {
    PRIM_RESIZE_SLOT(ResizeCubicBorder8uCn),  PRIM_RESIZE_SLOT(ResizeCubicBorder16uCn),
    PRIM_RESIZE_SLOT(ResizeCubicBorder32fCn), PRIM_RESIZE_SLOT(ResizeCubicBorder16sCn),
    PRIM_RESIZE_SLOT(ResizeCubicBorder8uC1),  PRIM_RESIZE_SLOT(ResizeCubicBorder16uC1),
    PRIM_RESIZE_SLOT(ResizeCubicBorder32fC1), PRIM_RESIZE_SLOT(ResizeCubicBorder16sC1),
};
// Six taps need a narrower interior: with n = 10 it is 2 <= c < 7, so floors 2 to 6 stay within
// taps 0 to 9. Row weights come before column weights here.
const LanczosInteriorKernel LanczosInteriorTable[8] = {
    PRIM_RESIZE_SLOT(ResizeLanczosInterior8uCn),  PRIM_RESIZE_SLOT(ResizeLanczosInterior16uCn),
    PRIM_RESIZE_SLOT(ResizeLanczosInterior32fCn), PRIM_RESIZE_SLOT(ResizeLanczosInterior16sCn),
    PRIM_RESIZE_SLOT(ResizeLanczosInterior8uC1),  PRIM_RESIZE_SLOT(ResizeLanczosInterior16uC1),
    PRIM_RESIZE_SLOT(ResizeLanczosInterior32fC1), PRIM_RESIZE_SLOT(ResizeLanczosInterior16sC1),
};
// These take column weights first, the reverse of the interior kernels. Both are const float
// pointers, so a call with them exchanged compiles and filters wrongly.
const LanczosBorderKernel LanczosBorderTable[8] = {
    PRIM_RESIZE_SLOT(ResizeLanczosBorder8uCn),  PRIM_RESIZE_SLOT(ResizeLanczosBorder16uCn),
    PRIM_RESIZE_SLOT(ResizeLanczosBorder32fCn), PRIM_RESIZE_SLOT(ResizeLanczosBorder16sCn),
    PRIM_RESIZE_SLOT(ResizeLanczosBorder8uC1),  PRIM_RESIZE_SLOT(ResizeLanczosBorder16uC1),
    PRIM_RESIZE_SLOT(ResizeLanczosBorder32fC1), PRIM_RESIZE_SLOT(ResizeLanczosBorder16sC1),
};

// Order: 8uC1, 8uC3, 8uC4, 16uC1, 16uC3, 16uC4, 32fC1, 32fC3, 32fC4.
const EdgePassKernel EdgeBlendTable[9] = {
    PRIM_RESIZE_SLOT(ResizeEdgeBlend8uC1), PRIM_RESIZE_SLOT(ResizeEdgeBlend8uC3),
    PRIM_RESIZE_SLOT(ResizeEdgeBlend8uC4),
    PRIM_RESIZE_SLOT(ResizeEdgeBlend16uC1), PRIM_RESIZE_SLOT(ResizeEdgeBlend16uC3),
    PRIM_RESIZE_SLOT(ResizeEdgeBlend16uC4),
    PRIM_RESIZE_SLOT(ResizeEdgeBlend32fC1), PRIM_RESIZE_SLOT(ResizeEdgeBlend32fC3),
    PRIM_RESIZE_SLOT(ResizeEdgeBlend32fC4),
};
// Same order as EdgeBlendTable: 16u with four channels is 3 x 1 + 2 = 5. There is no 16s row, so
// type code 3 would index past the end.
const EdgePassKernel EdgeFadeTable[9] = {
    PRIM_RESIZE_SLOT(ResizeEdgeFade8uC1), PRIM_RESIZE_SLOT(ResizeEdgeFade8uC3),
    PRIM_RESIZE_SLOT(ResizeEdgeFade8uC4),
    PRIM_RESIZE_SLOT(ResizeEdgeFade16uC1), PRIM_RESIZE_SLOT(ResizeEdgeFade16uC3),
    PRIM_RESIZE_SLOT(ResizeEdgeFade16uC4),
    PRIM_RESIZE_SLOT(ResizeEdgeFade32fC1), PRIM_RESIZE_SLOT(ResizeEdgeFade32fC3),
    PRIM_RESIZE_SLOT(ResizeEdgeFade32fC4),
};

// SuperSampleDispatchSlot and SuperSampleWorkBytesSlot are defined with the
// dispatch, in SuperSampleDispatch.cpp.

} // namespace prim::PRIM_VARIANT
