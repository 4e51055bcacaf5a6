// A repaint of the window's picture (search outlines and legend) and of the
// fitness chart together, next to the generation it would show: drawing after
// every generation must cost less than computing it. Read the figures as
// ratios within one run.
#include "FitnessChart.h"
#include "FitnessHistory.h"
#include "Legend.h"
#include "ResultDisplay.h"
#include "SearchEngine.h"
#include "StoredPictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int ChartGenerations = 2000;

// A search on the stored pictures, a while into its run so that the
// population has gathered where sampling costs most.
SearchEngine &search()
{
    static SearchEngine *engine = [] {
        auto *made = new SearchEngine;
        made->setPictures(StoredPicture(), StoredTemplate());
        made->seed(26);
        made->start(DefaultSearchSettings.populationSize);
        for (int i = 0; i < 50; ++i)
            made->step(DefaultSearchSettings.crossRate, DefaultSearchSettings.mutationRate);
        return made;
    }();
    return *engine;
}

void BM_Generation(benchmark::State &state)
{
    SearchEngine &engine = search();
    for (auto _ : state)
        engine.step(DefaultSearchSettings.crossRate, DefaultSearchSettings.mutationRate);
}
BENCHMARK(BM_Generation);

void BM_RepaintPictureAndChart(benchmark::State &state)
{
    SearchEngine &engine = search();
    FitnessHistory history;
    history.restart(engine.population());
    for (int i = 0; i < ChartGenerations; ++i)
        history.add(engine.population());
    const QImage &picture = engine.evaluator().FGrayPicture;
    QImage surface(picture.size(), QImage::Format_RGB32);
    QImage chart(731, 120, QImage::Format_RGB32);
    const TRect templateRect{0, 0, 32, 32};
    for (auto _ : state) {
        {
            QPainter canvas(&surface);
            DrawSearchResult(canvas, picture, engine.population(), templateRect);
            DrawLegend(canvas, LegendRect(surface.size()).topLeft());
        }
        {
            QPainter canvas(&chart);
            DrawFitnessChart(canvas, chart.rect(), history.records());
        }
        benchmark::DoNotOptimize(surface.constBits());
        benchmark::DoNotOptimize(chart.constBits());
    }
}
BENCHMARK(BM_RepaintPictureAndChart);

} // namespace

int main(int argc, char **argv)
{
    // The chart's labels need fonts, which need an application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
