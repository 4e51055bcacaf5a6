// The main window: the gray picture with the search drawn over it, the gray
// template, the fitness and generation labels, the execute and reset buttons
// and the four parameter fields, with the handlers that create, run, reset,
// display and free the search.
#pragma once

#include "FormControls.h"
#include "SearchEngine.h"
#include "SeedText.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QCloseEvent;
class QPainter;

class TForm1 : public QWidget {
public:
    // Builds every control with its designed settings and pictures, then runs
    // FormCreate. A QApplication must exist. The window's search is its own;
    // it is seeded as the program starts (the fixed key, then the clock), or
    // with `seed` as the clock key {tick count, day number}.
    explicit TForm1(QWidget *parent = nullptr, std::optional<ClockSeed> seed = std::nullopt);
    // Runs FormDestroy while every control still exists.
    ~TForm1() override;
    TForm1(const TForm1 &) = delete;
    TForm1 &operator=(const TForm1 &) = delete;

    // Makes the window's search, hands it the stored pictures, shows their
    // gray versions and makes the first population: 50 placement genotypes,
    // evaluated.
    void FormCreate();
    // Frees the search and its population.
    void FormDestroy();
    // A run: generations until EditLoopSize's working value are counted or
    // the elite reaches StopFitness, each shown before the next starts.
    void Button1Click();
    // A new random population of EditPopSize's working value (a size the
    // population rejects keeps the previous size); the counter goes to 0.
    void Button2Click();
    // The gray picture, the outlines of the good individuals and the elite's.
    void PaintBox1Paint(QPainter &canvas);
    // Integer fields: the sender's working value from its text.
    void EditPopSizeExit(EditField *sender);
    // Rate fields: the sender's working value, in hundredths, from its text.
    void EditCrossRateExit(EditField *sender);

    // Whether Button1Click is running.
    bool isRunning() const { return running; }

    // What a window around the form uses; the form alone never calls these
    // and behaves the same whether they are used or not.
    //
    // A run of exactly one generation, shown as a run shows it.
    void StepOneGeneration();
    // Ends the current run after its current generation; nothing when idle.
    void RequestStop();
    // The window that holds the form closes when the current run ends, as
    // a close asked of the form during a run does; at once when idle.
    void closeAfterRun();
    // What the two buttons do; nothing during a run, as the buttons are disabled then.
    void Execute();
    void ResetPopulation();
    // The generations counted since the last reset.
    int generationCount() const { return LblGeneration->Tag; }
    // The working values of the four fields: what the next reset or
    // generation reads.
    int populationSize() const { return EditPopSize->Tag; }
    int loopSize() const { return EditLoopSize->Tag; }
    double crossRate() const;
    double mutationRate() const;
    // Reseeds the generator the search draws from with the clock key
    // {tickCount, dayNumber, tickCount, dayNumber}; the next reset starts from it.
    void Reseed(std::uint32_t tickCount, std::uint32_t dayNumber);
    // As Reseed, and the next reset makes the population a new search's
    // first start would (SearchEngine::reseedAsNew): the same as the command
    // line's run of that seed.
    void ReseedAsNew(std::uint32_t tickCount, std::uint32_t dayNumber);
    // Searches `templ` in `picture` from now on: both shown in gray in their
    // designed boxes (shrunk when larger), then a reset.
    // The robust search for photographs, or back to the exact one; either
    // way a new population, as a reset makes it. In Robust Mode a run is
    // the command line's: it starts as a new engine of the last seed would
    // and runs to the end its restarts give, LoopSize aside, shown at most
    // DrawingPace allows.
    void SetRobust(bool on);
    bool isRobust() const { return robust; }
    void SetPictures(const QImage &picture, const QImage &templ);
    const SearchEngine &searchEngine() const { return *search; }
    // How the last run or step ended.
    const SearchOutcome &lastRunOutcome() const { return lastOutcome; }
    SearchEngine &searchEngine() { return *search; }

    // Told at the start of each run, after every generation cycle of a run,
    // after each generation the form has shown (before the window serves its
    // events), after each restart of a stalled population, at the end of
    // each run, and after each reset.
    std::function<void()> onRunStarted;
    std::function<void(const TPopulation &)> onGeneration;
    std::function<void()> onShown;
    std::function<void()> onRestart;
    std::function<void()> onRunEnded;
    std::function<void()> onPopulationStarted;
    // What Robust Mode asks resolveSearch for; unset, the preset alone (--robust).
    std::function<SearchRequest()> robustRequest;

    // In the order of creation, which is also the stacking order of the
    // pictures, labels and the drawing surface.
    PictureControl *Image2;
    PictureControl *Image1;
    DrawingSurface *PaintBox1;
    TextLabel *Label1;
    TextLabel *Label8;
    TextLabel *Label2;
    TextLabel *LblFitness;
    QPushButton *Button1;
    // Its Tag is the generation counter.
    TextLabel *LblGeneration;
    QPushButton *Button2;
    TextLabel *Label3;
    EditField *EditPopSize;
    TextLabel *Label4;
    EditField *EditLoopSize;
    TextLabel *Label5;
    EditField *EditCrossRate;
    TextLabel *Label6;
    EditField *EditMutationRate;

protected:
    // During a run the request is held back and carried out when it ends.
    void closeEvent(QCloseEvent *event) override;

private:
    class WindowRun;

    // A run; with a fixedLimit above 0 that many generations at most instead
    // of EditLoopSize's working value.
    void runGenerations(int fixedLimit);
    // Every control in the order of creation, with its designed place, size and text.
    void createControls();
    // The buttons' and fields' handlers, the stacking order and the tab order.
    void bindHandlers();
    // Robust Mode's start of a run: the population a new engine of the last
    // seed makes, as a reset shows it.
    void startAsNew();
    // Buttons off, "Please Wait...", the focus held by the window.
    void beginRun();
    // Buttons on, the focus back, and a close held back during the run.
    void endRun();

    // The search of the chosen mode on the pictures shown.
    void configureSearch();

    std::optional<ClockSeed> firstSeed;
    std::unique_ptr<SearchEngine> search;
    SearchOutcome lastOutcome;
    bool robust = false;
    bool running = false;
    bool closeRequested = false;
    QPointer<QWidget> focusBeforeRun;
};

// The one main window, while it exists; null otherwise.
inline TForm1 *Form1 = nullptr;
