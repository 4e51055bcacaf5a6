// Everything a generation leaves behind that a later one depends on, for
// tests that compare populations bit for bit.
#pragma once

#include "SimpleGaCore.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Genes and fitness of every individual and of the elite.
struct PopulationState {
    std::vector<std::array<std::uint8_t, MaxGeneLength>> genes;
    std::vector<double> fitness;
    std::array<std::uint8_t, MaxGeneLength> eliteGenes{};
    double eliteFitness = 0.0;

    bool operator==(const PopulationState &) const = default;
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
