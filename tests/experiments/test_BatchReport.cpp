// The report as a reader sees it: the texts of its SVG. Shares found against
// evaluations and CPU time for every search (ended, where neither a truth
// nor a goal says more), the goal only where one applies, the elite's
// fitness by generation only where it is the answer's, and runs from files
// that counted no costs named as left out.
#include "BatchReport.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

class Application : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_BatchReport";
        static char *argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { application.reset(); }

private:
    std::unique_ptr<QGuiApplication> application;
};

const testing::Environment *const QtApplication = testing::AddGlobalTestEnvironment(new Application);

// Every text the SVG draws.
QStringList textsOf(const std::vector<RunRecord> &records)
{
    const ReportResult report = drawReport(records, "report.svg");
    EXPECT_EQ(report.error, "");
    QStringList texts;
    const QRegularExpression text(">([^<>]+)</text>");
    for (const QRegularExpressionMatch &match : text.globalMatch(QString::fromUtf8(report.bytes)))
        texts << match.captured(1);
    return texts;
}

struct RunShape {
    bool presence = false;
    bool truth = true;
    bool counted = true;
};

// Runs of two population sizes; with a truth the even seeds find, at 60 %
// of their cost, and without presence the seeds from 3 reach the goal.
std::vector<RunRecord> runs(const RunShape &shape)
{
    std::vector<RunRecord> records;
    for (const int population : {30, 100}) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            RunRecord r;
            r.setting.populationSize = population;
            r.seed = seed;
            r.generations = 20 * static_cast<int>(seed);
            r.goalReached = !shape.presence && seed >= 3;
            r.bestFitnessSteps = {{0, 0.7}, {r.generations, 0.95}};
            r.cpuSeconds = 0.001 * r.generations;
            if (shape.presence)
                r.presence = RunPresence{true, 0.9};
            if (shape.counted)
                r.evaluations = population * (r.generations + 1);
            if (shape.truth) {
                r.error = PlacementError{1.0, 0.0, 0.0, seed % 2 == 0};
                if (r.error->found && shape.counted)
                    r.foundCost = RunCost{*r.evaluations * 6 / 10, 0.6 * r.cpuSeconds};
            }
            records.push_back(r);
        }
    }
    return records;
}

bool anyContains(const QStringList &texts, const QString &part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const QString &text) { return text.contains(part); });
}

struct ReportCase {
    const char *name;
    RunShape shape;
    QStringList shown;
    QStringList notShown; // parts no text may contain
};

TEST(BatchReport, ShowsWhatFindingCostForEverySearchAndAGoalOnlyWhereOneApplies)
{
    const ReportCase cases[] = {
        {"exact search",
         {false, true, true},
         {"Share of runs found and at the goal, by fitness evaluations",
          "Share of runs found and at the goal, by CPU time", "fitness evaluations (log scale)",
          "CPU seconds (log scale)", "share of runs", "Elite fitness: median and quartiles, by generation",
          "generation", "goal reached (top)", "found (top), median (bottom)", "median run's whole cost", "100",
          "1k"},
         {"left out", "no run"}},
        {"robust search",
         {true, true, true},
         {"Share of runs found, by fitness evaluations", "Share of runs found, by CPU time",
          "fitness evaluations (log scale)", "CPU seconds (log scale)", "found"},
         {"goal", "generation", "(bottom)", "quartile", "left out"}},
        {"robust search without a truth",
         {true, false, true},
         {"Share of runs ended, by fitness evaluations", "Share of runs ended, by CPU time", "ended",
          "median run's whole cost"},
         {"found", "goal", "left out"}},
        {"exact search without a truth",
         {false, false, true},
         {"Share of runs at the goal, by fitness evaluations", "goal reached (top)", "median (bottom)"},
         {"found", "left out"}},
        {"results written before costs were counted",
         {false, true, false},
         {"fitness evaluations (log scale)", "no run of these results counted its costs",
          "12 runs from results files without evaluations counted: left out of the top panels"},
         {"whole cost"}},
    };
    for (const ReportCase &c : cases) {
        const QStringList texts = textsOf(runs(c.shape));
        for (const QString &text : c.shown)
            EXPECT_TRUE(texts.contains(text)) << c.name << ": no text " << text.toStdString() << " among\n"
                                              << texts.join('\n').toStdString();
        for (const QString &part : c.notShown)
            EXPECT_FALSE(anyContains(texts, part)) << c.name << ": a text holds " << part.toStdString() << " among\n"
                                                   << texts.join('\n').toStdString();
    }
}

// The points of every polyline and polygon the SVG draws, and the picture's height.
struct DrawnWork {
    qsizetype points = 0;
    int height = 0;
    qsizetype bytes = 0;
};

DrawnWork workOf(const std::vector<RunRecord> &records)
{
    const ReportResult report = drawReport(records, "report.svg");
    EXPECT_EQ(report.error, "");
    DrawnWork work;
    work.bytes = report.bytes.size();
    const QString svg = QString::fromUtf8(report.bytes);
    const QRegularExpression points("points=\"([^\"]*)\"");
    for (const QRegularExpressionMatch &match : points.globalMatch(svg))
        work.points += match.captured(1).count(',');
    const QRegularExpressionMatch height = QRegularExpression("height=\"(\\d+)").match(svg);
    work.height = height.captured(1).toInt();
    return work;
}

TEST(BatchReport, FiguresAtTheReadersBoundsDrawWithinBoundedWork)
{
    // Two settings of the ordinary report, against the same at the bounds the results reader takes.
    const DrawnWork ordinary = workOf(runs({false, true, true}));
    ASSERT_GT(ordinary.points, 1000);
    const struct {
        const char *name;
        void (*change)(RunRecord &, std::size_t index);
    } cases[] = {
        {"the most generations",
         [](RunRecord &r, std::size_t) {
             r.generations = INT_MAX;
             r.bestFitnessSteps = {{0, 0.5}, {INT_MAX, 0.9}};
         }},
        {"the longest CPU time", [](RunRecord &r, std::size_t) { r.cpuSeconds = 1e9; }},
        {"CPU times from the least above 0 to the longest",
         [](RunRecord &r, std::size_t i) { r.cpuSeconds = i % 2 == 0 ? 5e-324 : 1e9; }},
        {"every run at a perfect fit from its start", [](RunRecord &r, std::size_t) { r.bestFitnessSteps = {{0, 1.0}}; }},
        {"the most evaluations", [](RunRecord &r, std::size_t) { r.evaluations = INT64_MAX; }},
    };
    for (const auto &c : cases) {
        std::vector<RunRecord> records = runs({false, true, true});
        for (std::size_t i = 0; i < records.size(); ++i)
            c.change(records[i], i);
        const DrawnWork work = workOf(records);
        EXPECT_LE(work.points, 2 * ordinary.points) << c.name;
        EXPECT_EQ(work.height, ordinary.height) << c.name;
    }
}

TEST(BatchReport, ManySettingsDrawTheFirstFewAndSaySo)
{
    std::vector<RunRecord> records;
    for (int s = 0; s < 2000; ++s) {
        RunRecord r;
        r.setting = RunSetting{1 + s % 200, 0.5 + 0.0001 * (s / 200), 0.01};
        r.generations = 10;
        r.bestFitnessSteps = {{0, 0.5}, {10, 0.9}};
        r.evaluations = 100;
        r.cpuSeconds = 0.01;
        records.push_back(r);
    }
    std::sort(records.begin(), records.end(), runOrder);
    const DrawnWork work = workOf(records);
    EXPECT_LT(work.height, 1200);
    EXPECT_LT(work.bytes, 4 << 20);
    const QStringList texts = textsOf(records);
    EXPECT_TRUE(texts.contains("gamatch-cli batch: 2000 runs in 2000 settings")) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.contains("1952 more settings left out: a report draws the first 48"));
}

} // namespace
