#include "ArraySearch.h"

#include "BatchRunner.h"
#include "InputNotes.h"
#include "KeywordOptions.h"
#include "RangeLimits.h"
#include "RunSummaryJson.h"
#include "SearchEngine.h"
#include "SimpleGaCore.h"

#include <QJsonDocument>

#include <pybind11/pybind11.h>

#include <chrono>

namespace py = pybind11;

namespace {

// Counts the restarts and, on the main thread, lets Python's signal handlers
// run now and then: they run only where the interpreter's lock is held.
class ArrayRun : public SearchObserver {
public:
    explicit ArrayRun(bool onMainThread)
        : onMainThread(onMainThread)
    {
    }

    int restartsMade() const { return restart; }
    bool interrupted() const { return signalled; }

    bool afterGeneration(int, bool, const TPopulation &) override
    {
        if (!onMainThread || std::chrono::steady_clock::now() < nextCheck)
            return true;
        nextCheck = std::chrono::steady_clock::now() + SignalCheckInterval;
        const py::gil_scoped_acquire held;
        // A raised exception stays set in this thread until the run returns.
        signalled = PyErr_CheckSignals() != 0;
        return !signalled;
    }

    void afterRestart(const RestartNote &note) override { restart = note.restart; }

private:
    // Often enough that Ctrl-C feels immediate, rarely enough to cost nothing.
    static constexpr std::chrono::milliseconds SignalCheckInterval{100};

    bool onMainThread;
    std::chrono::steady_clock::time_point nextCheck = std::chrono::steady_clock::now() + SignalCheckInterval;
    int restart = 0;
    bool signalled = false;
};

bool onMainThread()
{
    const py::module_ threading = py::module_::import("threading");
    return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

void warnAboutInputs(const CliOptions &options, const QImage &picture, const QImage &templ)
{
    const py::object warn = py::module_::import("warnings").attr("warn");
    for (const std::string &warning : inputWarnings(options, picture, templ))
        warn(inKeywordTerms(warning));
}

} // namespace

ArraySearchResult searchArrays(const QImage &picture, const QImage &templ, const CliOptions &options)
{
    warnAboutInputs(options, picture, templ);
    SearchEngine search;
    const RunConditions conditions = options.runConditions();
    const std::uint32_t seed = options.seed ? *options.seed : TickCount();
    ArrayRun observer(onMainThread());
    ArraySearchResult result;
    {
        const py::gil_scoped_release released;
        search.setPictures(picture, templ);
        search.configure(options.configuration(picture.width(), picture.height()));
        result.record = runSeed(search, {options.firstSetting(), seed}, conditions, &observer);
    }
    if (observer.interrupted())
        throw py::error_already_set();

    result.instances = search.instances();
    result.templateWidth = search.evaluator().FTemplateWidth;
    result.templateHeight = search.evaluator().FTemplateHeight;
    result.restartsMade = observer.restartsMade();
    const std::vector<RangeEnd> ends = rangeEndsReached(search.answer(), search.configuration());
    for (const RangeEnd end : ends)
        result.rangeLimits.emplace_back(rangeEndName(end));
    result.rangeNote = inKeywordTerms(rangeLimitNote(ends, search.configuration().poses));
    const SingleRunFacts facts{.configuration = search.configuration(),
                               .instances = result.instances,
                               .listInstances = options.given(SweptOption::Instances),
                               .templateWidth = result.templateWidth,
                               .templateHeight = result.templateHeight,
                               .pictureGray = grayConversionNote(picture, search.configuration().correlation.colour),
                               .templateGray = grayConversionNote(templ, search.configuration().correlation.colour),
                               .restartsMade = result.restartsMade,
                               .interrupted = false};
    result.json = QJsonDocument(singleRunJson(result.record, facts)).toJson(QJsonDocument::Compact).toStdString();
    return result;
}
