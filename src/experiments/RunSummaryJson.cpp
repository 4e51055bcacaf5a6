#include "RunSummaryJson.h"

#include "ImgHolder.h"
#include "RangeLimits.h"

#include <QJsonArray>

QJsonObject runSummaryJson(const RunRecord &record, const SearchSettings &settings, bool interrupted)
{
    const Placement &p = record.placement;
    // The population and the rates come from the record, but the generation limit and stop fitness
    // from `settings`, because the record's setting leaves a swept option unset when the batch was
    // not given it. The seed goes in as a double, which holds every 32-bit value exactly.
    QJsonObject summary{{"seed", static_cast<double>(record.seed)},
                        {"population", record.setting.populationSize},
                        {"generations", record.generations},
                        {"max_generations", settings.generations},
                        {"cross_rate", record.setting.crossRate},
                        {"mutation_rate", record.setting.mutationRate},
                        {"stop_fitness", settings.stopFitness},
                        {"goal_reached", record.goalReached},
                        {"stalled", record.stalled},
                        {"interrupted", interrupted},
                        {"fitness", record.fitness},
                        {"x", p.x},
                        {"y", p.y},
                        {"centre_x", p.centreX},
                        {"centre_y", p.centreY},
                        {"scale", p.scale},
                        {"angle", p.angle},
                        {"cpu_s", record.cpuSeconds},
                        {"wall_s", record.wallSeconds}};
    if (record.evaluations)
        summary["evaluations"] = static_cast<qint64>(*record.evaluations);
    if (record.error) {
        summary["found"] = record.error->found;
        // A null here means the run was judged against a truth but has no cost of finding; without
        // a truth the keys are missing altogether.
        summary["found_evaluations"] =
            record.foundCost ? QJsonValue(static_cast<qint64>(record.foundCost->evaluations)) : QJsonValue();
        summary["found_cpu_s"] = record.foundCost ? QJsonValue(record.foundCost->cpuSeconds) : QJsonValue();
        // Against a truth of absence there is no placement to be off from.
        if (!record.truthAbsent) {
            summary["centre_error_px"] = record.error->centrePixels;
            summary["scale_error"] = record.error->scale;
            summary["angle_error"] = record.error->angleDegrees;
        }
    }
    return summary;
}

void addRestartsJson(QJsonObject &summary, const RestartsMade &restarts)
{
    summary["restarts"] = restarts.made;
    summary["max_restarts"] = restarts.most;
    summary["ended_sure"] = restarts.endedSure;
}

const char *endedSureWords(int instances)
{
    return instances > 1 ? ", then every instance asked for was present" : ", then the answer was sure";
}

void addPosesJson(QJsonObject &summary, const PoseRange &poses)
{
    // A range is written only when it departs from SearchedPoses, and then with both ends even if
    // just one differs. The comparison is exact, so the slightest change of an end shows.
    if (poses.scaleMin != SearchedPoses.scaleMin || poses.scaleMax != SearchedPoses.scaleMax)
        summary["scale_range"] = QJsonArray{poses.scaleMin, poses.scaleMax};
    if (poses.angleMinDeg != SearchedPoses.angleMinDeg || poses.angleMaxDeg != SearchedPoses.angleMaxDeg)
        summary["angle_range"] = QJsonArray{poses.angleMinDeg, poses.angleMaxDeg};
}

namespace {

QJsonObject instanceJson(const SearchAnswer &instance, int templateWidth, int templateHeight)
{
    const Placement p = placementOf(instance.placement, templateWidth, templateHeight);
    QJsonObject object{{"x", p.x},         {"y", p.y},         {"centre_x", p.centreX},
                       {"centre_y", p.centreY}, {"scale", p.scale}, {"angle", p.angle},
                       {"fitness", instance.fitness}};
    // An instance whose presence was not judged has neither key, which keeps it distinct from one
    // judged absent.
    if (instance.presence) {
        object["confidence"] = instance.presence->confidence;
        object["present"] = instance.presence->present;
    }
    return object;
}

// range_limits and range_note of one answer at an end; nothing inside.
void addRangeLimitJson(QJsonObject &object, const SearchAnswer &answer, const SearchConfiguration &configuration)
{
    const std::vector<RangeEnd> ends = rangeEndsReached(answer, configuration);
    if (ends.empty())
        return;
    QJsonArray names;
    for (const RangeEnd end : ends)
        names.append(rangeEndName(end));
    object["range_limits"] = names;
    object["range_note"] = QString::fromStdString(rangeLimitNote(ends, configuration.poses));
}

} // namespace

void addRangeLimitsJson(QJsonObject &summary, const std::vector<SearchAnswer> &instances,
                        const SearchConfiguration &configuration)
{
    if (instances.empty())
        return;
    addRangeLimitJson(summary, instances.front(), configuration);
    if (!summary.contains("instances"))
        return;
    QJsonArray listed = summary["instances"].toArray();
    for (qsizetype i = 0; i < listed.size() && i < static_cast<qsizetype>(instances.size()); ++i) {
        QJsonObject object = listed[i].toObject();
        addRangeLimitJson(object, instances[static_cast<std::size_t>(i)], configuration);
        listed[i] = object;
    }
    summary["instances"] = listed;
}

void addAnswersJson(QJsonObject &summary, const std::vector<SearchAnswer> &instances, bool listInstances,
                    int templateWidth, int templateHeight)
{
    // front() below needs at least one answer; with none, the summary stays as it was, without
    // even an empty list.
    if (instances.empty())
        return;
    // The first instance speaks for the whole run, so the order of `instances` matters. The
    // evidence is written for it alone; entries in the list carry just the confidence and the
    // verdict.
    if (const std::optional<Presence> &presence = instances.front().presence) {
        summary["present"] = presence->present;
        summary["confidence"] = presence->confidence;
        summary["presence_evidence"] = QJsonObject{{"above_chance", presence->evidence.aboveChance},
                                                   {"log_correlation_z", presence->evidence.logCorrelationZ},
                                                   {"margin", presence->evidence.margin},
                                                   {"populations_agreeing", presence->evidence.populationsAgreeing},
                                                   {"template_information", presence->evidence.templateInformation}};
    }
    // The list repeats the first instance too, so it holds all answers in the order given.
    if (listInstances) {
        QJsonArray list;
        for (const SearchAnswer &instance : instances)
            list.append(instanceJson(instance, templateWidth, templateHeight));
        summary["instances"] = list;
    }
}

QJsonObject singleRunJson(const RunRecord &record, const SingleRunFacts &facts)
{
    const SearchConfiguration &configuration = facts.configuration;
    QJsonObject summary = runSummaryJson(record, configuration.run, facts.interrupted);
    addAnswersJson(summary, facts.instances, facts.listInstances, facts.templateWidth, facts.templateHeight);
    addRangeLimitsJson(summary, facts.instances, configuration);
    if (!facts.pictureGray.empty())
        summary["picture_gray"] = QString::fromStdString(facts.pictureGray);
    if (!facts.templateGray.empty())
        summary["template_gray"] = QString::fromStdString(facts.templateGray);
    if (configuration.correlation.colour)
        summary["colour"] = true;
    if (configuration.restartsAfterStalls())
        addRestartsJson(summary, {facts.restartsMade, configuration.restarts, record.answerSettled});
    addPosesJson(summary, configuration.poses);
    return summary;
}

std::string grayConversionNote(bool holdsColour, bool colourRead)
{
    if (!holdsColour)
        return {};
    if (colourRead)
        return "colour, its red, green and blue channels correlated (--colour)";
    return std::string("colour, made gray as ") + GrayLevelFormula;
}

std::string grayConversionNote(const QImage &image, bool colourRead)
{
    return grayConversionNote(!image.allGray(), colourRead);
}
