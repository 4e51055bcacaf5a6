// The robust search's candidates for the answer: each population's best
// and the screens' spots, each with the pyramid level it was scored on.
// Scores on different levels do not compare, so every ranking here is
// either on one level or at full resolution.
#pragma once

#include "SamePlace.h"
#include "SearchAnswer.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

struct Candidate {
    // A full-resolution placement with its fitness on `level`.
    SearchAnswer answer;
    int level = 0;
    // Its placement's fitness at full resolution, before any refinement there.
    double fullResolutionFitness = 0.0;
    // Found by a screen (ring profiles or the pose grid), not by a population.
    bool screened = false;
    // At full resolution, once followed down there.
    std::optional<SearchAnswer> followed;
};

class CandidatePool {
public:
    explicit CandidatePool(TemplateSize templ) : templ(templ) {}

    // A new run begins with `first` (the screen's, kept across runs), or none.
    void reset(std::vector<Candidate> first = {})
    {
        noted = std::move(first);
        goal.reset();
    }
    // With the pyramid: the elite that reached the goal, refined to full
    // resolution and kept as it stands, so that a run at its goal answers
    // with a placement at the goal.
    void reachedGoal(const SearchAnswer &atFullResolution) { goal = atFullResolution; }
    const std::optional<SearchAnswer> &goalReached() const { return goal; }
    const Candidate &add(Candidate candidate) { return noted.emplace_back(std::move(candidate)); }
    void add(const std::vector<Candidate> &more) { noted.insert(noted.end(), more.begin(), more.end()); }

    bool empty() const { return noted.empty(); }
    std::size_t size() const { return noted.size(); }
    const std::vector<Candidate> &all() const { return noted; }
    Candidate &operator[](std::size_t index) { return noted[index]; }
    const Candidate &operator[](std::size_t index) const { return noted[index]; }

    // The candidates populations gave (the screen's left out), on every
    // level or on `level`'s.
    long populations() const;
    long populationsOn(int level) const;
    // The index of the candidate best at full resolution as scored, the first of equals.
    std::size_t bestAtFullResolution() const;
    // The indices of the `most` best distinct spots scored on `level`, best
    // first by their fitness there; the first of equals is the better.
    std::vector<std::size_t> bestOnLevel(int level, std::size_t most) const;
    // The candidates worth following down: the `perLevel(level)` best of
    // each of `levels`, then the best at full resolution as scored (an
    // occluded template's true place can rank below many wrong ones on the
    // shrunk picture); each once.
    std::vector<std::size_t> worthFollowing(const std::vector<int> &levels,
                                            const std::function<std::size_t(int)> &perLevel) const;
    // The share of the populations' candidates that lie on `placement`'s footprint.
    double shareOnFootprint(const ContinuousPlacement &placement) const;
    // Whether earlier populations ended near `placement` often enough that,
    // looking for several instances, a new one leaves it alone.
    bool visitedOften(const ContinuousPlacement &placement) const;
    // Best first by fitness on their levels; the earliest of equals first.
    void sortBestFirst();
    std::vector<SearchAnswer> answers() const;

private:
    TemplateSize templ;
    std::vector<Candidate> noted;
    std::optional<SearchAnswer> goal;
};
