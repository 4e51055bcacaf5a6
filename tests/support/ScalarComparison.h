// Placements of every kind the search or a user can ask for, and the
// comparison of the vector fitness path with the scalar exact one, bit for
// bit, on each dispatch target. Shared by the matching tests and the long
// check in bench/.
#pragma once

#include "Affine.h"
#include "FitnessKernel.h"
#include "ImgHolder.h"
#include "PlacementGenome.h"

#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace ScalarComparison {

struct Placement {
    double x = 0.0;
    double y = 0.0;
    double angleDeg = 0.0;
    double scale = 1.0;
};

inline std::string describe(const Placement &p)
{
    std::ostringstream text;
    text.precision(17);
    text << "x " << p.x << ", y " << p.y << ", angle " << p.angleDeg << ", scale " << p.scale;
    return text.str();
}

// A gray image of random bytes, one in three at the extremes 0 and 255 so
// that extrapolated values leave 0..255 and wrap.
inline QImage noiseImage(std::mt19937_64 &rng, int width, int height)
{
    QImage image = CreateGrayImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned draw = static_cast<unsigned>(rng() % 6);
            image.scanLine(y)[x] = static_cast<uchar>(draw == 0 ? 0 : draw == 1 ? 255 : rng() & 0xFF);
        }
    return image;
}

// A placement the genome can reach: random raw bytes mapped as Evaluate maps
// them, against the picture EvalFitness holds.
inline Placement reachablePlacement(std::mt19937_64 &rng)
{
    TGenoTypeMatch genome;
    genome.FRawX = static_cast<int>(rng() & 0xFF);
    genome.FRawY = static_cast<int>(rng() & 0xFF);
    genome.FRawScale = static_cast<double>(rng() & 0xFF);
    genome.FRawAngle = static_cast<double>(rng() & 0xFF);
    genome.MapToPlacement();
    return {double(genome.FPosX), double(genome.FPosY), genome.FAngle, genome.FScale};
}

// Any placement over and around a pw x ph picture of a w x h template:
// whole, half and real positions across every border; angles exactly 0,
// a hair off 0 and off +-15 degrees, anywhere within +-15 and all round;
// scales exactly 1 and real. One in four has a pixel pushed onto a whole
// coordinate, or one ulp beside it, where truncation is hardest to settle.
inline Placement continuousPlacement(std::mt19937_64 &rng, int pw, int ph, int w, int h)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto position = [&](int extent, int size) {
        const double low = -size - 2.0;
        const double high = extent + 2.0;
        const double real = low + (high - low) * unit(rng);
        switch (rng() % 4) {
        case 0:
            return std::floor(real);
        case 1:
            return std::floor(real) + 0.5;
        default:
            return real;
        }
    };
    auto hair = [&] { return std::ldexp(unit(rng), -static_cast<int>(rng() % 40)) * (rng() % 2 ? 1.0 : -1.0); };
    Placement p;
    p.x = position(pw, w);
    p.y = position(ph, h);
    switch (rng() % 8) {
    case 0:
        p.angleDeg = 0.0;
        break;
    case 1:
        p.angleDeg = hair();
        break;
    case 2:
        p.angleDeg = (rng() % 2 ? 15.0 : -15.0) + (rng() % 3 == 0 ? 0.0 : hair());
        break;
    case 3:
        p.angleDeg = 345.0 + (rng() % 2 ? 0.0 : std::fabs(hair()));
        break;
    case 4:
        p.angleDeg = 360.0 - std::fabs(hair());
        break;
    case 5:
        p.angleDeg = -180.0 + 540.0 * unit(rng);
        break;
    default:
        p.angleDeg = -15.0 + 30.0 * unit(rng);
        break;
    }
    switch (rng() % 4) {
    case 0:
    case 1:
        p.scale = 1.0;
        break;
    case 2:
        p.scale = 1.0 + unit(rng);
        break;
    default:
        p.scale = 0.25 + 3.0 * unit(rng);
        break;
    }
    if (rng() % 4 == 0) {
        // TransformPoint without the shift gives the point before the last
        // addition; the shift then lands it on (or next to) a whole number.
        TRotatePoints outline;
        outline.SetRect(TRect{0, 0, w, h});
        outline.UpdateCenter();
        outline.Angle = DegToRad(p.angleDeg);
        outline.Scale = p.scale;
        const TPointEx q = outline.TransformPoint(
            PointEx(static_cast<double>(rng() % static_cast<unsigned>(w)), static_cast<double>(rng() % static_cast<unsigned>(h))));
        const bool alongX = rng() % 2 == 0;
        double &shift = alongX ? p.x : p.y;
        const double moved = alongX ? q.X : q.Y;
        shift = std::round(shift + moved) - moved;
        const unsigned nudge = static_cast<unsigned>(rng() % 3);
        if (nudge != 0)
            shift = std::nextafter(shift, nudge == 1 ? -INFINITY : INFINITY);
    }
    return p;
}

// Evaluates `p` (template 0) on the scalar path, then on the vector path on
// each of `targets`; on the first difference returns false and says where.
class Comparer {
public:
    explicit Comparer(TEvalFitness &eval)
        : eval(eval)
    {
    }

    bool matches(const Placement &p, const std::vector<std::int64_t> &targets, std::string &difference)
    {
        eval.kernel_.setScalarForced(true);
        const double expected = eval.CalcFitness(0, p.x, p.y, p.angleDeg, p.scale);
        const int w = eval.FSample.width();
        const int h = eval.FSample.height();
        expectedBytes.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (int r = 0; r < h; ++r)
            std::memcpy(expectedBytes.data() + static_cast<std::size_t>(r) * w, eval.FSample.constScanLine(r),
                        static_cast<std::size_t>(w));
        eval.kernel_.setScalarForced(false);
        for (const std::int64_t target : targets) {
            FitnessKernel::restrictTargets(target);
            const double fitness = eval.CalcFitness(0, p.x, p.y, p.angleDeg, p.scale);
            bool same = std::memcmp(&fitness, &expected, sizeof fitness) == 0;
            for (int r = 0; same && r < h; ++r)
                same = std::memcmp(expectedBytes.data() + static_cast<std::size_t>(r) * w, eval.FSample.constScanLine(r),
                                   static_cast<std::size_t>(w)) == 0;
            if (!same) {
                std::ostringstream text;
                text.precision(17);
                text << FitnessKernel::targetName(target) << ": " << describe(p) << ": fitness " << fitness
                     << ", scalar " << expected;
                difference = text.str();
                return false;
            }
        }
        return true;
    }

private:
    TEvalFitness &eval;
    std::vector<std::uint8_t> expectedBytes;
};

} // namespace ScalarComparison
