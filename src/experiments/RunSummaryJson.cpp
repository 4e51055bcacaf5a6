#include "RunSummaryJson.h"

QJsonObject runSummaryJson(const RunRecord &record, const SearchSettings &settings, bool interrupted)
{
    const Placement &p = record.placement;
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
    if (record.error) {
        summary["found"] = record.error->found;
        summary["centre_error_px"] = record.error->centrePixels;
        summary["scale_error"] = record.error->scale;
        summary["angle_error"] = record.error->angleDegrees;
    }
    return summary;
}
