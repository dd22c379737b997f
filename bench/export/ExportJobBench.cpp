// The whole export of a two-panorama project: two full spheres from 8000 x 4000
// JPEG pictures, FaceWidth 1024 (single faces) and 2547 (three tiled levels of
// 637 when copied), data copied (Embed off) or carried in the SWF (Embed on).
// One iteration is one THExportFlash::run into a fresh folder: previews, faces
// and tiles, documents, the copying or embedding and the tour SWF.
//
// Anchor, same run, one thread: libvips's vips_dzsave (pkg-config "vips") of
// the same twelve faces from memory, tile size the export's, overlap 0, depth
// "onetile", Q 84 with 4:2:0 chroma: the tiling alone, without the projection
// from the picture, the previews or the SWF.
// Counters: ms_per_export, peak_rss_MiB (the process's maximum so far: run one
// case per process with --benchmark_filter for a case's own figure).
// glib names a field "signals": libvips comes before Qt's keywords.
#ifdef HAVE_VIPS
#include <vips/vips.h>
#endif

#include "export/ExportLevels.h"
#include "export/SwfMovie.h"
#include "export/THExportFlash.h"
#include "imagefiles/ImageDefCache2.h"
#include "model/ORTProject.h"
#include "ZImage/ZImage.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryDir>

#include <zlib.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

static void RegisterViewerResources() { Q_INIT_RESOURCE(krpano); }

namespace
{
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class NoWindow : public JobWindow
{
public:
    ORTProject* project() override { return nullptr; }
    void setProject(ORTProject*) override {}
    JobBoard* board() override { return nullptr; }
    QSize screenSize() const override { return QSize(800, 600); }
    QString& errorText() override { return errors; }
    QObject* guiObject() override { return nullptr; }
    QString errors;
};

QString WritePicture(const QString& path, int width, int height)
{
    ZImage image(width, height, GFL_RGB, 8, false);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* p = image.getData(0, y);
        for (int x = 0; x < width; ++x, p += 3)
        {
            uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
            h ^= h >> 15;
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = uint8_t(h);
        }
    }
    image.Write(path.toStdString(), "jpeg", 10);
    return path;
}

// The application, the cache and the two picture files (kept in the
// temporary folder between runs), made once for the process.
struct Fixture
{
    Fixture()
    {
        InitPrimitiveLibrary();
        RegisterViewerResources();
        swfSetCompressors(compress2, uncompress);
        for (int i = 0; i < 2; ++i)
        {
            const QString path = QDir::tempPath() + QString("/exportjob-bench-%1.jpg").arg(i);
            pictures << (QFileInfo(path).isFile() ? path : WritePicture(path, 8000, 4000));
        }
    }

    std::unique_ptr<ORTProject> project(int faceWidth, bool embed) const
    {
        auto project = std::make_unique<ORTProject>();
        for (const QString& picture : pictures)
        {
            auto* pano = new ORTPano(picture);
            pano->FaceWidth = faceWidth;
            project->addPano(pano);
        }
        project->First = project->panos.first();
        project->Embed = embed;
        return project;
    }

    int argc = 1;
    char name[16] = "bench_export";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    ImageDefCache2 cache;
    QStringList pictures;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void ReportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_Export(benchmark::State& state)
{
    const int faceWidth = int(state.range(0));
    const bool embed = state.range(1) != 0;
    Fixture& fixture = TheFixture();
    const std::unique_ptr<ORTProject> project = fixture.project(faceWidth, embed);
    NoWindow window;
    THExportFlash job(&window);
    job.project = project.get();
    Clock::duration total{};
    int n = 0;
    for (auto _ : state)
    {
        QTemporaryDir folder;
        job.outputPath = folder.path() + "/tour.swf";
        const Clock::time_point start = Clock::now();
        job.run();
        const Clock::duration once = Clock::now() - start;
        if (!window.errors.isEmpty())
        {
            state.SkipWithError(window.errors.toStdString().c_str());
            return;
        }
        total += once;
        ++n;
        state.SetIterationTime(Seconds(once));
    }
    state.counters["ms_per_export"] = Seconds(total) * 1e3 / n;
    ReportPeakMemory(state);
}
BENCHMARK(BM_Export)
    ->ArgNames({"face", "embed"})
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Args({2547, 0})
    ->Args({2547, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

#ifdef HAVE_VIPS
void BM_VipsDzsaveFaces(benchmark::State& state)
{
    const int faceWidth = int(state.range(0));
    if (VIPS_INIT("bench_export"))
    {
        state.SkipWithError("libvips did not start");
        return;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    Fixture& fixture = TheFixture();
    const std::unique_ptr<ORTProject> project = fixture.project(faceWidth, false);
    std::vector<std::unique_ptr<ZImage>> faces;
    for (ORTPano* pano : project->panos)
        for (int f = 0; f < 6; ++f)
            faces.emplace_back(pano->computeCubeFace(f, QSize(faceWidth, faceWidth)));
    // Tiles of the export's size; a single face is one tile.
    const ExportLevels levels = fullSphereLevels(faceWidth, false);
    const int tile = levels.levelCount > 1 ? levels.tileSize : faceWidth;
    Clock::duration total{};
    int n = 0;
    for (auto _ : state)
    {
        QTemporaryDir folder;
        const Clock::time_point start = Clock::now();
        for (size_t f = 0; f < faces.size(); ++f)
        {
            ZImage& face = *faces[f];
            VipsImage* image = vips_image_new_from_memory(face.getData(0, 0), size_t(face.bytesPerLine()) * faceWidth,
                                                          faceWidth, faceWidth, 3, VIPS_FORMAT_UCHAR);
            const std::string base = folder.path().toStdString() + "/face" + std::to_string(f);
            if (!image || vips_dzsave(image, base.c_str(), "tile_size", tile, "overlap", 0, "depth",
                                      VIPS_FOREIGN_DZ_DEPTH_ONETILE, "suffix", ".jpg[Q=84,subsample_mode=on]",
                                      nullptr))
            {
                state.SkipWithError(vips_error_buffer());
                return;
            }
            g_object_unref(image);
        }
        const Clock::duration once = Clock::now() - start;
        total += once;
        ++n;
        state.SetIterationTime(Seconds(once));
    }
    state.counters["ms_per_export"] = Seconds(total) * 1e3 / n;
    ReportPeakMemory(state);
}
BENCHMARK(BM_VipsDzsaveFaces)
    ->ArgNames({"face"})
    ->Arg(1024)
    ->Arg(2547)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
#else
void BM_VipsDzsaveFacesMissing(benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    state.SkipWithError("libvips not found at configure time: the dzsave anchor is missing");
}
BENCHMARK(BM_VipsDzsaveFacesMissing);
#endif
}  // namespace
