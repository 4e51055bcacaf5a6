// What a search did, one record per generation since its population was
// made: the best and mean fitness for the chart, and the trace line that
// gamatch-cli would write for it.
#pragma once

#include <string>
#include <vector>

class QString;
class TPopulation;

struct GenerationRecord {
    int generation = 0;
    double best = 0.0;
    double mean = 0.0;
    std::string traceLine;
    // The restarts made before this generation's population.
    int restart = 0;
};

class FitnessHistory {
public:
    // Forgets everything and records `population` as generation 0.
    void restart(const TPopulation &population);
    // Records `population` as the next generation.
    void add(const TPopulation &population);
    // The populations recorded from now on come after one more restart.
    void addRestart() { ++restarts; }

    const std::vector<GenerationRecord> &records() const { return entries; }
    bool empty() const { return entries.empty(); }

    // The CSV trace: `header`, one line per record (with its restart when
    // `restartColumn`), then `lastLine` unless it is empty. False with `error`
    // set when the file cannot be written whole; an old file is then kept.
    bool saveTrace(const QString &path, const std::string &header, bool restartColumn, const std::string &lastLine,
                   QString &error) const;

private:
    void record(int generation, const TPopulation &population);

    std::vector<GenerationRecord> entries;
    int restarts = 0;
};
