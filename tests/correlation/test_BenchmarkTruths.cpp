// The benchmark set's truths follow this program's placement convention:
// both fitness measures peak at each clean template's recorded placement.
#include "ImgHolder.h"
#include "InvariantFitness.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TruthRow {
    std::string name;
    std::string picture;
    std::string templ;
    ContinuousPlacement placement;
};

std::vector<TruthRow> cleanTruths()
{
    std::ifstream in(std::string(GAMATCH_BENCHMARK_DIR) + "/truths.csv");
    std::string line;
    std::getline(in, line);
    std::vector<TruthRow> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');)
            fields.push_back(field);
        // case, picture, picture_width, picture_height, template, template_width,
        // template_height, variant, x, y, scale, angle, centre_x, centre_y
        if (fields.size() != 14 || fields[7] != "clean")
            continue;
        rows.push_back({fields[0], fields[1], fields[4],
                        {std::stod(fields[8]), std::stod(fields[9]), std::stod(fields[10]), std::stod(fields[11])}});
    }
    return rows;
}

QImage load(const std::string &relative)
{
    return QImage(QString::fromStdString(std::string(GAMATCH_BENCHMARK_DIR) + "/" + relative));
}

// Off the truth by a pixel in x or y, 0.03 in scale or a degree, and turned the other way.
std::vector<ContinuousPlacement> neighboursOf(const ContinuousPlacement &t)
{
    return {{t.x + 1, t.y, t.scale, t.angleDeg},    {t.x - 1, t.y, t.scale, t.angleDeg},
            {t.x, t.y + 1, t.scale, t.angleDeg},    {t.x, t.y - 1, t.scale, t.angleDeg},
            {t.x, t.y, t.scale + 0.03, t.angleDeg}, {t.x, t.y, t.scale - 0.03, t.angleDeg},
            {t.x, t.y, t.scale, t.angleDeg + 1},    {t.x, t.y, t.scale, t.angleDeg - 1},
            {t.x, t.y, t.scale, -t.angleDeg}};
}

TEST(BenchmarkTruths, BothFitnessesPeakAtEveryCleanTruth)
{
    const std::vector<TruthRow> rows = cleanTruths();
    ASSERT_EQ(rows.size(), 8u);
    ImgHolderStart();
    for (const TruthRow &row : rows) {
        const QImage picture = load(row.picture);
        const QImage templ = load(row.templ);
        ASSERT_FALSE(picture.isNull()) << row.picture;
        ASSERT_FALSE(templ.isNull()) << row.templ;
        EvalFitness->SetPicture(picture);
        EvalFitness->ClearTemplates();
        EvalFitness->AddTemplate(templ);
        InvariantFitness invariant(picture, templ);

        const ContinuousPlacement &t = row.placement;
        // CalcFitness turns by degrees in [0, 360); the turn is the same.
        const auto exact = [&](const ContinuousPlacement &p) {
            return EvalFitness->CalcFitness(0, p.x, p.y, p.angleDeg < 0 ? p.angleDeg + 360 : p.angleDeg, p.scale);
        };
        const double exactAtTruth = exact(t);
        const double invariantAtTruth = invariant.correlation(t);
        EXPECT_GT(exactAtTruth, 0.98) << row.name;
        EXPECT_GT(invariantAtTruth, 0.99) << row.name;
        for (const ContinuousPlacement &p : neighboursOf(t)) {
            EXPECT_LT(exact(p), exactAtTruth) << row.name;
            EXPECT_LT(invariant.correlation(p), invariantAtTruth) << row.name;
        }
    }
    ImgHolderFinish();
}

} // namespace
