// A trial search for the benchmark, not a product: the genetic algorithm with
// 12 bits per coordinate on InvariantFitness, a stall stop and a refinement
// of the elite. It takes gamatch-cli's picture, template and seed options and
// prints a summary's placement line (x, y real; angle signed), so that
// tools/run_benchmark.py can run it as a mode with --cli. It exists to compare
// ways of mapping the correlation to a roulette fitness before the search
// engine offers such a mode.
//
//   robust_trial --picture P --template T --seed S [--mapping clipped|shifted]
//                [--population N] [--generations N] [--stall N] [--no-refine] [--quiet]
#include "RobustFitness.h"
#include "SimpleGaCore.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int BitsPerCoordinate = 12;
constexpr double CoordinateSteps = (1 << BitsPerCoordinate) - 1;

enum class Mapping { Clipped, Shifted };

InvariantFitness *trialFitness = nullptr;
Mapping trialMapping = Mapping::Clipped;

ContinuousPlacement placementOf(const std::array<std::uint8_t, MaxGeneLength> &bits)
{
    double raw[4] = {0, 0, 0, 0};
    for (int group = 0; group < 4; ++group)
        for (int i = 0; i < BitsPerCoordinate; ++i)
            raw[group] = raw[group] * 2 + bits[static_cast<std::size_t>(group * BitsPerCoordinate + i)];
    return {raw[0] / CoordinateSteps * trialFitness->pictureWidth(),
            raw[1] / CoordinateSteps * trialFitness->pictureHeight(), 1.0 + raw[2] / CoordinateSteps,
            -15.0 + 30.0 * raw[3] / CoordinateSteps};
}

class TrialGenome : public TGenoType {
public:
    double Evaluate() override
    {
        DecodeGray(4, BitsPerCoordinate);
        const double r = trialFitness->correlation(placementOf(FDecoded));
        FFitness = trialMapping == Mapping::Clipped ? std::max(0.0, r) : (1.0 + r) / 2.0;
        return FFitness;
    }
};

const char *valueOf(int &i, int argc, char **argv)
{
    if (i + 1 >= argc) {
        std::fprintf(stderr, "robust_trial: %s needs a value\n", argv[i]);
        std::exit(2);
    }
    return argv[++i];
}

} // namespace

int main(int argc, char **argv)
{
    std::string picturePath, templatePath;
    unsigned long seed = 1;
    int population = 50, generations = 300, stall = 40;
    bool refine = true;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--picture")
            picturePath = valueOf(i, argc, argv);
        else if (option == "--template")
            templatePath = valueOf(i, argc, argv);
        else if (option == "--seed")
            seed = std::strtoul(valueOf(i, argc, argv), nullptr, 10);
        else if (option == "--population")
            population = std::atoi(valueOf(i, argc, argv));
        else if (option == "--generations")
            generations = std::atoi(valueOf(i, argc, argv));
        else if (option == "--stall")
            stall = std::atoi(valueOf(i, argc, argv));
        else if (option == "--mapping")
            trialMapping = std::string(valueOf(i, argc, argv)) == "shifted" ? Mapping::Shifted : Mapping::Clipped;
        else if (option == "--no-refine")
            refine = false;
        else if (option != "--quiet") {
            std::fprintf(stderr, "robust_trial: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const QImage picture(QString::fromStdString(picturePath));
    const QImage templ(QString::fromStdString(templatePath));
    if (picture.isNull() || templ.isNull()) {
        std::fprintf(stderr, "robust_trial: cannot read the picture or the template\n");
        return 1;
    }
    InvariantFitness fitness(picture, templ);
    trialFitness = &fitness;
    SimpleGaCoreStart();
    ReseedWithClockKey(static_cast<std::uint32_t>(seed), 0);

    TPopulation pop(createGenoType<TrialGenome>);
    pop.Initialize(population, 4 * BitsPerCoordinate);
    pop.EvaluateAndFindBest();
    int generation = 0;
    int sinceImprovement = 0;
    double best = pop.Elite().Fitness();
    while (generation < generations && sinceImprovement < stall) {
        pop.NextGeneration(ckUniform, true, 0.8, 0.01);
        ++generation;
        if (pop.Elite().Fitness() > best) {
            best = pop.Elite().Fitness();
            sinceImprovement = 0;
        } else {
            ++sinceImprovement;
        }
    }
    // The elite's genes are Gray-coded; decode a copy the way Evaluate does.
    TrialGenome decoder;
    decoder.CopyFrom(pop.Elite());
    decoder.DecodeGray(4, BitsPerCoordinate);
    ContinuousPlacement placement = placementOf(decoder.FDecoded);
    double correlation = fitness.correlation(placement);
    int refineEvaluations = 0;
    if (refine) {
        const RefineResult refined = refinePlacement(fitness, placement);
        placement = refined.placement;
        correlation = refined.correlation;
        refineEvaluations = refined.evaluations;
    }
    std::printf("generations:  %d\n", generation);
    std::printf("evaluations:  %d + %d refining\n", (generation + 1) * population, refineEvaluations);
    std::printf("correlation:  %.17g\n", correlation);
    std::printf("placement:    x %.6f, y %.6f, scale %.17g, angle %.17g degrees\n", placement.x, placement.y,
                placement.scale, placement.angleDeg);
    return 0;
}
