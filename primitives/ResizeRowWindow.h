// The row window of the separable resize kernels: the horizontally filtered
// source rows that the current destination row needs, held in N slots that
// point at the caller's scratch rows (of element type B). Slot k holds source
// row r + (k - Lead) x step for the current row offset r (Lead = N / 2 - 1:
// the bilinear window holds r and r + step, the cubic one r - step ..
// r + 2 step, a six-tap one r - 2 step .. r + 3 step). When the row offset moves on by m source rows, the slots turn
// by m (pointer exchange, no copies) and only the rows that enter are
// filtered, the farthest first; a row offset that does not move on keeps the
// window as it is. So each source row is filtered once per call while the
// offsets move forward, as the driver's tables always do.
#pragma once

#include "primitives/Variant.h"

#include <cstdint>

namespace prim::PRIM_VARIANT {

// Test hook: when set, the separable interior kernels call it with the first
// element of every source row they filter. Null in production; only tests set
// it (it is not a setting: the library never writes it).
extern void (*ResizeRowPassHook)(const void* row);

template <int N, typename B = float>
class RowWindow
{
public:
    static constexpr int Lead = N / 2 - 1;

    // Places the rows of a window one source row before r in slots 1 .. N - 1
    // (slot 0 gets the remaining buffer, unfilled), so that moving to r, the
    // first row, filters exactly one row more. pass(offset, buffer) filters the
    // source row at element offset `offset` into `buffer`.
    template <class Pass>
    void Start(B* const* buffers, int32_t r, int32_t step, Pass&& pass)
    {
        step_ = step;
        for (int k = 0; k < N; ++k)
            slot_[k] = buffers[k];
        for (int k = 1; k < N; ++k)
            pass(r + (k - 1 - Lead) * step, slot_[k]);
        last_ = step > 0 ? int64_t(r) - 1 : int64_t(r) + 1;
    }

    template <class Pass>
    void MoveTo(int32_t r, Pass&& pass)
    {
        const bool forward = step_ > 0;
        const int64_t at = r;
        if (forward ? !(at > last_) : !(at < last_))
            return;
        // Rows moved on, at most N (every row of the window is new).
        int moved = 1;
        while (moved < N && (forward ? at >= last_ + int64_t(moved + 1) * step_
                                     : at <= last_ + int64_t(moved + 1) * step_))
            ++moved;
        B* turned[N];
        for (int k = 0; k < N; ++k)
            turned[k] = slot_[(k + moved) % N];
        for (int k = 0; k < N; ++k)
            slot_[k] = turned[k];
        for (int k = N - 1; k >= N - moved; --k)
            pass(r + (k - Lead) * step_, slot_[k]);
        last_ = at;
    }

    const B* operator[](int k) const { return slot_[k]; }

private:
    B* slot_[N];
    int64_t last_ = 0;
    int32_t step_ = 0;
};

} // namespace prim::PRIM_VARIANT
