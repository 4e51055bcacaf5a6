// A Robust Mode run in the window (offscreen, shown, drawing as it goes)
// against the same run as the command line makes it, on the same pictures
// and seed: the window's drawing must cost little beside the search. Both
// count the process's CPU time, the drawing's helper threads included;
// read the figures as ratios within one run of this program.
#include "MainWindow.h"

#include "ImageFile.h"
#include "SearchEngine.h"
#include "StoredPictures.h"
#include "Unit1.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr std::uint32_t Seed = 5;

struct Pictures {
    QImage picture;
    QImage templ;
};

// 0: the stored pictures; 1: a photograph; 2: that photograph two and a half
// times as large, as a camera's picture is.
Pictures pictures(int which)
{
    if (which == 0)
        return {StoredPicture(), StoredTemplate()};
    const std::string set = GAMATCH_BENCHMARK_DIR;
    Pictures read{readImageFile(set + "/pictures/retina.png", ImageRole::Picture).image,
                  readImageFile(set + "/templates/retina_clean.png", ImageRole::Template).image};
    if (which == 2) {
        read.picture = read.picture.scaled(read.picture.size() * 5 / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        read.templ = read.templ.scaled(read.templ.size() * 5 / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return read;
}

class Unwatched : public SearchObserver {
public:
    bool afterGeneration(int, bool, const TPopulation &) override { return true; }
};

// gamatch-cli --robust --seed 5: its engine's run of the seed.
void BM_CommandLineRun(benchmark::State &state)
{
    const Pictures used = pictures(static_cast<int>(state.range(0)));
    SearchEngine engine;
    engine.setPictures(used.picture, used.templ);
    SearchRequest request;
    request.robust = true;
    const SearchConfiguration configuration = resolveSearch(request, used.picture.width(), used.picture.height()).configuration;
    engine.configure(configuration);
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        engine.reseedAsNew(Seed);
        engine.start(configuration.run.populationSize);
        Unwatched observer;
        engine.run(configuration.run, observer);
        evaluations = engine.evaluations();
    }
    state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_CommandLineRun)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same run from Robust Mode's Execute, in a shown window with its large view.
void BM_RobustModeRun(benchmark::State &state)
{
    const Pictures used = pictures(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    const QString picturePath = folder.filePath("picture.png");
    const QString templatePath = folder.filePath("template.png");
    used.picture.save(picturePath);
    used.templ.save(templatePath);
    MainWindow window(nullptr, ClockSeed{Seed, 0});
    window.resize(1500, 900);
    window.show();
    window.openFiles(picturePath, templatePath);
    window.setRobustMode(true);
    QApplication::processEvents();
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        window.form()->Execute();
        evaluations = window.form()->searchEngine().evaluations();
    }
    state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_RobustModeRun)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
