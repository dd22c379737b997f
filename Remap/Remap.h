// Renders a rectilinear view of a full-sphere equirectangular picture into an
// 8-bit RGB picture: every destination pixel shows the part of the sphere its
// ray points at.
//
// Use: fill a RemapInput, hand it to Init (which completes the view and checks
// the source), then call Do. The caller keeps the source alive and unchanged
// during Do and owns the destination afterwards.
//
// Do splits the destination into tiles drawn on all cores. Bilinear views of 8-bit
// sources without lens distortion (the cube faces, the preview) take a vectorised
// path whose positions can round apart from the reference's at rare pixels, which
// then differ by one level; every other view gives the reference's bytes. The
// bytes are the same for every thread count and processor variant. DoReference is
// the plain one-pixel-at-a-time loop, kept to check Do against.
#pragma once

#include "Remap/Camera.h"
#include "Remap/RemapInput.h"
#include "Remap/RemapKernels.h"

#include <QObject>

#include <functional>

class Remap : public QObject, public RemapInput
{
    Q_OBJECT

public:
    explicit Remap(QObject* parent = nullptr);
    ~Remap() override;

    // Copies input, completes the view and checks the source:
    // - no field of view above 0: both become 81 degrees; no size above 0: both 512;
    // - a missing field of view or size follows from the others through the focal length;
    // - "Invalid Bitmap" (ZException) when the source holds no pixels; a grey source, or
    //   one with fewer than 8 or more than 32 bits per component, stops at an assertion.
    void Init(const RemapInput& input);

    // Renders the view into m_pZDst on all cores; allocates it (width x height, RGB,
    // 8 bits, black) when it holds no pixels, else draws at its own size (it must be
    // 8-bit RGB). Pixels whose ray misses the source keep their value; pixels where the
    // sampler takes no sample repeat the last sample taken (black before the first).
    // Values outside 0 .. 1 are clamped when stored. An exception on a drawing
    // thread stops the others and reaches the caller once all have joined (running
    // out of memory as ZException "Not enough memory"); the destination is then
    // partly drawn.
    void Do();
    // The same on at most threadCount threads (0 or less: one per core).
    void Do(int threadCount);
    // The same with the fast path's kernels for variant, or the best the processor
    // runs when it does not run that one (for tests and benchmarks).
    void Do(int threadCount, RemapVariant variant);
    // The same, one pixel at a time through Camera::ToWorld and Interpolate.
    void DoReference();

    // Pixels [firstRow, endRow) x [firstColumn, firstColumn + count) of view whose
    // values are final.
    using PartDrawn = std::function<void(int view, int firstRow, int endRow, int firstColumn, int count)>;
    // Draws count views (each after Init, with its own destination) as Do(threadCount)
    // draws each, in one run whose tiles all threads share: no thread waits at the
    // end of each view. partDrawn is called on the drawing threads, several at once,
    // for every part of every view once it is drawn; rows where a pixel repeats a
    // sample drawn elsewhere come again after the run. An exception stops the run
    // as in Do.
    static void DoViews(Remap* const* views, int count, int threadCount, const PartDrawn& partDrawn);

    Camera camera;

private:
    // The checks and set-up shared by Do and DoReference: the destination allocated
    // and the camera set up for the view. True when the destination was allocated
    // here; it is black then, or with clear false not yet written (the drawing
    // threads clear it tile by tile, beside drawing).
    bool Prepare(bool clear = true);
};
