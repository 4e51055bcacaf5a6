#include "WindowStatus.h"

#include "ExportedResult.h"
#include "PlacementText.h"
#include "RangeLimits.h"
#include "RunSummaryJson.h"
#include "SearchEngine.h"
#include "Unit1.h"

#include <QLabel>
#include <QStatusBar>
#include <QStringList>

namespace {

// "Restarts 6 of at most 38, then the answer was sure": how the last run of
// a search that restarts spent them, in the command line's words. A run
// that a generation limit cut short (the exact search's LoopSize, or a
// step) says so: its answer was judged on fewer populations than the search allows.
QString restartsLabel(const SearchOutcome &outcome, const SearchConfiguration &configuration)
{
    QString label = QStringLiteral("Restarts %1 of at most %2").arg(outcome.restartsRun).arg(configuration.restarts);
    if (outcome.answerSettled)
        label += QString::fromUtf8(endedSureWords(configuration.instances));
    else if (outcome.stopped)
        label += QStringLiteral(", stopped");
    else if (!outcome.stalled && !outcome.goalReached)
        label += QStringLiteral(", generations reached");
    return label;
}

// "the angle lies at the range's end, +15 degrees: try angles -30 to 30 in
// Search Settings": the command line's note in the window's terms; empty
// for an answer inside the range.
QString rangeLimitLabel(const SearchAnswer &answer, const SearchConfiguration &configuration)
{
    const std::vector<RangeEnd> ends = rangeEndsReached(answer, configuration);
    if (ends.empty())
        return {};
    const PoseRange wider = widenedPoses(configuration.poses, ends);
    QStringList tries;
    if (wider.scaleMin != configuration.poses.scaleMin || wider.scaleMax != configuration.poses.scaleMax)
        tries << QStringLiteral("scales %1 to %2").arg(wider.scaleMin).arg(wider.scaleMax);
    if (wider.angleMinDeg != configuration.poses.angleMinDeg || wider.angleMaxDeg != configuration.poses.angleMaxDeg)
        tries << QStringLiteral("angles %1 to %2").arg(wider.angleMinDeg).arg(wider.angleMaxDeg);
    return QString::fromStdString(rangeEndsText(ends, configuration.poses)) + QStringLiteral(": try ")
        + tries.join(QStringLiteral(" and ")) + QStringLiteral(" in Search Settings");
}

} // namespace

QString presenceLabel(const Presence &presence)
{
    return QStringLiteral("%1, confidence %2")
        .arg(presence.present ? QStringLiteral("present") : QStringLiteral("absent"))
        .arg(presence.confidence, 0, 'f', 2);
}

WindowStatus::WindowStatus(QStatusBar *bar)
    : seed(new QLabel(bar))
    , generation(new QLabel(bar))
    , restarts(new QLabel(bar))
    , rate(new QLabel(bar))
    , placement(new QLabel(bar))
{
    for (QLabel *label : {seed, generation, restarts, rate})
        bar->addWidget(label);
    bar->addWidget(placement, 1);
}

void WindowStatus::show(const TForm1 &form, const WindowRuns &runs, ClockSeed seedShown, double rateShown,
                        int restartsSoFar)
{
    const SearchEngine &search = form.searchEngine();
    seed->setText(QStringLiteral("Seed %1").arg(seedText(seedShown)));
    // How the last run ended only once one since the population began has.
    const SearchConfiguration &configuration = search.configuration();
    const bool ended = runs.generations > 0 && !form.isRunning();
    // A search that restarts says it on its restarts' label.
    const bool stoppedToShow = ended && runs.lastOutcome.stopped && !configuration.restartsAfterStalls();
    generation->setText(QStringLiteral("Generation %1%2")
                            .arg(form.generationCount())
                            .arg(stoppedToShow ? QStringLiteral(", stopped") : QString()));
    const bool restartsToShow = configuration.restartsAfterStalls() && (ended || form.isRunning());
    if (form.isRunning())
        restarts->setText(QStringLiteral("Restart %1 of at most %2").arg(restartsSoFar).arg(configuration.restarts));
    else
        restarts->setText(restartsToShow ? restartsLabel(runs.lastOutcome, configuration) : QString());
    restarts->setVisible(restartsToShow);
    rate->setText(rateShown < 0.0 ? QStringLiteral("\u2013 evaluations/s")
                                  : QStringLiteral("%1 evaluations/s").arg(qRound64(rateShown)));
    const SearchAnswer answer = search.answer();
    const TEvalFitness &evaluator = search.evaluator();
    QString text = QStringLiteral("Best: ")
        + placementText(answer.placement, QSize(evaluator.FTemplateWidth, evaluator.FTemplateHeight));
    // Judged after a finished correlation search only; the exact search's text stays as it was.
    if (answer.presence)
        text += QStringLiteral(" \u2013 %1").arg(presenceLabel(*answer.presence));
    // The whole note is longer than a status bar shows: the bar flags it, its tip says it.
    const std::optional<SearchAnswer> &finished = search.finishedAnswer();
    const QString limits = finished ? rangeLimitLabel(*finished, configuration) : QString();
    if (!limits.isEmpty())
        text += QStringLiteral(" \u2013 at the range's end");
    placement->setToolTip(limits);
    placement->setText(text);
}
