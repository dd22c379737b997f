// The lens model's picture-to-angle mapping, run once per pixel of a view.
#include "Remap/Camera.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CameraToWorld(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Camera camera;
    camera.SetRectilinearView(size, size, 90, 17, 11, 0); // off the axes

    for (auto _ : state) {
        double sum = 0.0;
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i) {
                double yaw, pitch;
                camera.ToWorld(i, j, yaw, pitch);
                sum += yaw + pitch;
            }
        // Both angles feed the sum and the sum is kept, so the compiler cannot drop the ToWorld
        // calls.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * size * size);
    // Pixels divided by seconds, then inverted, give seconds per pixel: 262144 pixels in 2.62 ms
    // come to about 1e-8, printed with an SI prefix as 10n.
    state.counters["ns_per_pixel"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * size * size,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CameraToWorld)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

} // namespace
