// The window's search made again without a window, and bit-for-bit
// comparison of populations, for window tests that check what a run did.
#pragma once

#include "PlacementGenome.h"
#include "SimpleGaCore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The genetic settings as a fresh process has them, so that a seeded window
// draws the same random numbers whatever test ran before.
inline void resetGaSettings()
{
    SetGeneLength(MaxGeneLength);
    SetPopulationSize(MaxPopulationSize);
}

// The population a window started from `seed` holds, made without a window;
// with a resetSize, the one it holds after a reset to that size.
inline std::unique_ptr<TPopulation> replayedPopulation(std::uint32_t seed, int resetSize = 0)
{
    resetGaSettings();
    ReseedWithClockKey(seed, 0);
    auto population = std::make_unique<TPopulation>(createGenoType<TGenoTypeMatch>);
    population->Initialize(50, 32);
    population->EvaluateAndFindBest();
    if (resetSize > 0) {
        // The window frees the old population before it makes the new one.
        population.reset();
        population = std::make_unique<TPopulation>(createGenoType<TGenoTypeMatch>);
        population->Initialize(resetSize, 32);
        population->EvaluateAndFindBest();
    }
    return population;
}

// Generations as a run makes them, both rates in hundredths.
inline void runGenerations(TPopulation &population, int count, int crossRate = 80, int mutationRate = 1)
{
    for (int i = 0; i < count; ++i)
        population.NextGeneration(ckUniform, true, crossRate / 100.0, mutationRate / 100.0);
}

// Genes and fitness of every individual and of the elite.
struct PopulationState {
    std::vector<std::array<std::uint8_t, MaxGeneLength>> genes;
    std::vector<double> fitness;
    std::array<std::uint8_t, MaxGeneLength> eliteGenes{};
    double eliteFitness = 0.0;
};

inline PopulationState stateOf(const TPopulation &population)
{
    PopulationState state;
    for (int i = 0; i < population.Count(); ++i) {
        state.genes.push_back(population.Items(i).FGenes);
        state.fitness.push_back(population.Items(i).Fitness());
    }
    state.eliteGenes = population.Elite().FGenes;
    state.eliteFitness = population.Elite().Fitness();
    return state;
}

// Empty when equal bit for bit, else where they first differ.
inline std::string differenceBetween(const PopulationState &actual, const PopulationState &expected)
{
    if (actual.genes.size() != expected.genes.size())
        return "sizes " + std::to_string(actual.genes.size()) + " and " + std::to_string(expected.genes.size());
    for (std::size_t i = 0; i < actual.genes.size(); ++i) {
        if (actual.genes[i] != expected.genes[i] || actual.fitness[i] != expected.fitness[i])
            return "individual " + std::to_string(i);
    }
    if (actual.eliteGenes != expected.eliteGenes || actual.eliteFitness != expected.eliteFitness)
        return "elite";
    return {};
}
