/*
 * Keeps one record for each population it is shown and writes the records out as a text trace. The
 * trace line is made while the population is at hand, because no copy of it is kept; saving later
 * only joins the stored lines.
 */
#include "FitnessHistory.h"

#include "SimpleGaCore.h"
#include "TraceWriter.h"

#include <QSaveFile>
#include <QString>

void FitnessHistory::restart(const TPopulation &population)
{
    entries.clear();
    restarts = 0;
    record(0, population);
}

void FitnessHistory::add(const TPopulation &population)
{
    // Numbers go on from the last record, across restarts too; an empty history begins at 0.
    record(entries.empty() ? 0 : entries.back().generation + 1, population);
}

void FitnessHistory::record(int generation, const TPopulation &population)
{
    // Summed in index order, as the trace line sums it.
    double sum = 0.0;
    for (int index = 0; index < population.Count(); ++index)
        sum += population.Items(index).Fitness();
    const double mean = population.Count() > 0 ? sum / population.Count() : 0.0;
    entries.push_back({generation, population.Elite().Fitness(), mean, traceLine(generation, population), restarts});
}

bool FitnessHistory::saveTrace(const QString &path, const std::string &header, bool restartColumn,
                              const std::string &lastLine, QString &error) const
{
    // Written to a temporary file and renamed over the target at the end.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    std::string text = header + '\n';
    for (const GenerationRecord &entry : entries)
        text += (restartColumn ? withRestartColumn(entry.traceLine, entry.restart) : entry.traceLine) + '\n';
    if (!lastLine.empty())
        text += lastLine + '\n';
    // A short write counts as a failure and skips commit(); QSaveFile then drops its temporary
    // file when it is destroyed.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
        || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
