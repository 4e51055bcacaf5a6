#include "Footprint.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using Polygon = std::vector<FootprintPoint>;

double cross(const FootprintPoint &o, const FootprintPoint &a, const FootprintPoint &b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double area(const Polygon &polygon)
{
    double twice = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const FootprintPoint &p = polygon[i];
        const FootprintPoint &q = polygon[(i + 1) % polygon.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return std::abs(twice) / 2.0;
}

// The part of `subject` on the inner side of the edge a -> b of a convex
// polygon whose corners turn the way `turn` says (+1 or -1).
Polygon clip(const Polygon &subject, const FootprintPoint &a, const FootprintPoint &b, double turn)
{
    Polygon kept;
    for (std::size_t i = 0; i < subject.size(); ++i) {
        const FootprintPoint &p = subject[i];
        const FootprintPoint &q = subject[(i + 1) % subject.size()];
        const double sideP = turn * cross(a, b, p);
        const double sideQ = turn * cross(a, b, q);
        if (sideP >= 0.0)
            kept.push_back(p);
        if ((sideP >= 0.0) != (sideQ >= 0.0)) {
            const double t = sideP / (sideP - sideQ);
            kept.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
    }
    return kept;
}

} // namespace

std::array<FootprintPoint, 4> FootprintOf(const ContinuousPlacement &placement, int templateWidth,
                                          int templateHeight)
{
    const double centreX = templateWidth / 2.0;
    const double centreY = templateHeight / 2.0;
    const double radians = placement.angleDeg * std::numbers::pi / 180.0;
    const double c = std::cos(radians) * placement.scale;
    const double s = std::sin(radians) * placement.scale;
    auto place = [&](double column, double row) {
        const double dx = column - centreX;
        const double dy = row - centreY;
        return FootprintPoint{centreX + c * dx - s * dy + placement.x, centreY + s * dx + c * dy + placement.y};
    };
    return {place(0, 0), place(templateWidth, 0), place(templateWidth, templateHeight), place(0, templateHeight)};
}

double FootprintOverlap(const ContinuousPlacement &a, const ContinuousPlacement &b, int templateWidth,
                        int templateHeight)
{
    const auto first = FootprintOf(a, templateWidth, templateHeight);
    const auto second = FootprintOf(b, templateWidth, templateHeight);
    Polygon common(first.begin(), first.end());
    const Polygon clipper(second.begin(), second.end());
    const double turn = cross(clipper[0], clipper[1], clipper[2]) >= 0.0 ? 1.0 : -1.0;
    for (std::size_t i = 0; i < clipper.size() && !common.empty(); ++i)
        common = clip(common, clipper[i], clipper[(i + 1) % clipper.size()], turn);
    const double both = common.size() < 3 ? 0.0 : area(common);
    const double either = area(Polygon(first.begin(), first.end())) + area(clipper) - both;
    return either > 0.0 ? both / either : 0.0;
}

DistinctPlacements SuppressOverlapping(const std::vector<ContinuousPlacement> &bestFirst, int count,
                                       int templateWidth, int templateHeight, std::size_t mostDistinct)
{
    DistinctPlacements distinct;
    auto overlapsAny = [&](const std::vector<std::size_t> &kept, std::size_t candidate) {
        for (const std::size_t index : kept)
            if (FootprintOverlap(bestFirst[index], bestFirst[candidate], templateWidth, templateHeight)
                >= SameInstanceOverlap)
                return true;
        return false;
    };
    for (std::size_t i = 0; i < bestFirst.size() && distinct.instances.size() + distinct.elsewhere.size() < mostDistinct;
         ++i) {
        if (overlapsAny(distinct.instances, i) || overlapsAny(distinct.elsewhere, i))
            continue;
        if (static_cast<int>(distinct.instances.size()) < count)
            distinct.instances.push_back(i);
        else
            distinct.elsewhere.push_back(i);
    }
    return distinct;
}
