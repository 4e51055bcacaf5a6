// The window's search made again without a window, on a search engine of its
// own, for window tests that check what a run did.
#pragma once

#include "PopulationState.h"
#include "SearchEngine.h"
#include "SimpleGaCore.h"
#include "StoredPictures.h"

#include <cstdint>
#include <memory>

// The genetic settings as a fresh process has them, so that a seeded window
// draws the same random numbers whatever test ran before.
inline void resetGaSettings()
{
    SetGeneLength(MaxGeneLength);
    SetPopulationSize(MaxPopulationSize);
}

// The search a window started from `seed` holds, made without a window; with
// a resetSize, the one it holds after a reset to that size.
inline std::unique_ptr<SearchEngine> replayedSearch(std::uint32_t seed, int resetSize = 0)
{
    auto search = std::make_unique<SearchEngine>();
    search->setPictures(StoredPicture(), StoredTemplate());
    search->seed(seed);
    search->start(DefaultSearchSettings.populationSize);
    if (resetSize > 0)
        search->start(resetSize);
    return search;
}

// Generations as a run makes them, both rates in hundredths.
inline void runGenerations(SearchEngine &search, int count, int crossRate = 80, int mutationRate = 1)
{
    for (int i = 0; i < count; ++i)
        search.step(crossRate / 100.0, mutationRate / 100.0);
}

inline PopulationState stateOf(const SearchEngine &search)
{
    return stateOf(search.population());
}
