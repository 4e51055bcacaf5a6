#include "MainWindow.h"

#include "FileDrops.h"
#include "FitnessChart.h"
#include "FocusReturn.h"
#include "LegendOverlay.h"
#include "NativeWindowWatch.h"
#include "PictureFiles.h"
#include "PictureView.h"
#include "PlacementMarks.h"
#include "PlacementText.h"
#include "SearchEngine.h"
#include "SearchSettingsDialog.h"
#include "SearchViewMarks.h"
#include "SeedDialog.h"
#include "SimpleGaCore.h"
#include "StoredPictures.h"
#include "Unit1.h"
#include "WindowSettings.h"
#include "WindowHelp.h"
#include "WindowOutputs.h"
#include "WindowStatus.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>


namespace {

const QString ProgramName = QStringLiteral("gamatch");

} // namespace

MainWindow::MainWindow(QWidget *parent, std::optional<ClockSeed> seed)
    : QMainWindow(parent)
    , searchForm(new TForm1(this, seed))
    , searched{StoredPicture(), StoredTemplate(), {}, {}, {}}
{
    searchForm->robustRequest = [this] { return robustRequest(robustSettings); };
    setCentralWidget(searchForm);
    setWindowTitle(searchForm->windowTitle());
    // The key the form's first population was drawn with.
    const std::array<std::uint32_t, 4> &key = searchForm->searchEngine().clockKey();
    currentSeed = ClockSeed{key[0], key[1]};
    fitness.restart(searchForm->searchEngine().population());

    buildDocks();
    // Made after the form, so it lies above it.
    legendOverlay = new LegendOverlay(this);
    searchForm->installEventFilter(this);

    buildFileMenu();
    buildSearchMenu();
    buildViewMenu();
    buildSettingsAndHelpMenus();
    statusLabels = std::make_unique<WindowStatus>(statusBar());
    connectForm();
    setRunning(false);
    new FileDrops(*this, *searchForm, [this](FileDrops::Target target, const QString &path) {
        target == FileDrops::Target::Picture ? openPicture(path) : openTemplate(path);
    });
    showStatus();
    showSearchInView();
    nativeWatch = std::make_unique<NativeWindowWatch>(*this, [this] { nativeWindowLost(); });
}

MainWindow::~MainWindow()
{
    searchForm->removeEventFilter(this);
}

void MainWindow::buildDocks()
{
    fitnessChart = new FitnessChart(fitness, this);
    fitnessDock = new QDockWidget(QStringLiteral("Fitness"), this);
    fitnessDock->setObjectName(QStringLiteral("fitnessChart"));
    fitnessDock->setWidget(fitnessChart);
    fitnessDock->setAllowedAreas(Qt::BottomDockWidgetArea);
    fitnessDock->setFeatures(QDockWidget::DockWidgetClosable);

    // Beside the form and the chart, the whole height of the window.
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    largeView = new PictureView(this);
    largeView->setPicture(searchForm->searchEngine().evaluator().FGrayPicture);
    largeView->onMarkClicked = [this](const PlacementMark &mark) { reportMark(mark); };
    largeViewDock = new QDockWidget(QStringLiteral("Picture"), this);
    largeViewDock->setObjectName(QStringLiteral("pictureView"));
    largeViewDock->setWidget(largeView);
    largeViewDock->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    largeViewDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                               | QDockWidget::DockWidgetFloatable);
    placeDocksByDefault();
}

void MainWindow::connectForm()
{
    searchForm->onRunStarted = [this] {
        setRunning(true);
        restartsThisRun = 0;
        runClock.start(searchForm->searchEngine().evaluations());
    };
    // Every generation is recorded; the chart, the status and the view follow the form's drawing.
    searchForm->onGeneration = [this](const TPopulation &population) { fitness.add(population); };
    searchForm->onShown = [this] {
        runClock.sample(searchForm->searchEngine().evaluations());
        fitnessChart->update();
        showStatus();
        showSearchInView();
    };
    searchForm->onRestart = [this] {
        fitness.addRestart();
        ++restartsThisRun;
    };
    searchForm->onRunEnded = [this] {
        const SearchEngine &search = searchForm->searchEngine();
        runClock.sample(search.evaluations());
        runClock.stop(runs);
        runs.lastOutcome = searchForm->lastRunOutcome();
        runs.generations += runs.lastOutcome.generationsRun;
        // The fields as the run read them last.
        runs.setting = {search.population().Count(), searchForm->crossRate(), searchForm->mutationRate()};
        runs.maxGenerations = searchForm->isRobust() ? search.configuration().run.generations : searchForm->loopSize();
        setRunning(false);
        fitnessChart->update();
        showStatus();
        // A finished answer replaces the last population's outlines.
        showSearchInView();
    };
    searchForm->onPopulationStarted = [this] {
        runs = WindowRuns{};
        runs.setting.populationSize = searchForm->searchEngine().population().Count();
        fitness.restart(searchForm->searchEngine().population());
        fitnessChart->update();
        showStatus();
        showSearchInView();
    };
}

void MainWindow::setRunning(bool running)
{
    for (QAction *action : {commands.openPicture, commands.openTemplate, commands.saveAnnotated, commands.saveTrace,
                            commands.exportResult, commands.execute, commands.step, commands.reset, commands.seed,
                            commands.robust, commands.searchSettings, commands.resetSettings})
        action->setEnabled(!running);
    commands.stop->setEnabled(running);
}

void MainWindow::showStatus()
{
    statusLabels->show(*searchForm, runs, currentSeed, runClock.evaluationsPerSecond(), restartsThisRun);
}

void MainWindow::showSearchInView()
{
    const TEvalFitness &evaluator = searchForm->searchEngine().evaluator();
    largeView->setMarks(SearchViewMarks(searchForm->searchEngine(), searchForm->isRobust() && asksForInstances(robustSettings)),
                        QSize(evaluator.FTemplateWidth, evaluator.FTemplateHeight));
}

void MainWindow::reportMark(const PlacementMark &mark)
{
    const TEvalFitness &evaluator = searchForm->searchEngine().evaluator();
    const QString text = QStringLiteral("%1: %2, fitness %3")
                             .arg(mark.name.isEmpty() ? QStringLiteral("Placement") : mark.name,
                                  placementText(mark.placement, QSize(evaluator.FTemplateWidth, evaluator.FTemplateHeight)),
                                  QString::number(mark.fitness, 'f', 5));
    statusBar()->showMessage(text);
    QToolTip::showText(QCursor::pos(), text, largeView);
}

bool MainWindow::openPicture(const QString &path)
{
    return openFiles(path, {});
}

bool MainWindow::openTemplate(const QString &path)
{
    return openFiles({}, path);
}

bool MainWindow::openFiles(const QString &picturePath, const QString &templatePath)
{
    if (searchForm->isRunning())
        return false;
    const OpenedPictures opened = openPictures(searched, picturePath, templatePath);
    if (opened.changed) {
        searched = opened.pictures;
        searchForm->SetPictures(searched.picture, searched.templ);
        largeView->setPicture(searchForm->searchEngine().evaluator().FGrayPicture);
    }
    if (!opened.problems.isEmpty())
        showProblem(opened.problems.join(QStringLiteral("\n\n")));
    return opened.problems.isEmpty();
}

bool MainWindow::saveAnnotatedImage(const QString &path)
{
    return saidIfFailed(writeAnnotatedImage(path, searchForm->searchEngine(), exportNotes().listInstances));
}

bool MainWindow::saveTrace(const QString &path)
{
    return saidIfFailed(writeTrace(path, searchForm->searchEngine(), fitness, runs.generations > 0 && runs.lastOutcome.stopped));
}

bool MainWindow::exportResult(const QString &path)
{
    return saidIfFailed(writeResult(path, result()));
}

bool MainWindow::saidIfFailed(const QString &problem)
{
    if (!problem.isEmpty())
        showProblem(problem);
    return problem.isEmpty();
}

ExportNotes MainWindow::exportNotes() const
{
    return {searchForm->isRobust() && asksForInstances(robustSettings), searched.pictureColour, searched.templateColour};
}

QJsonObject MainWindow::result() const
{
    return exportedResult(searchForm->searchEngine(), runs, currentSeed, exportNotes());
}

QString MainWindow::suggestedResultName() const
{
    const QString base = searched.picturePath.isEmpty() ? QStringLiteral("result")
                                                        : QFileInfo(searched.picturePath).completeBaseName();
    return base + QStringLiteral(".json");
}

void MainWindow::useSeed(ClockSeed seed)
{
    currentSeed = seed;
    searchForm->Reseed(seed.tickCount, seed.dayNumber);
    searchForm->ResetPopulation();
}

void MainWindow::startFromSeed(ClockSeed seed)
{
    currentSeed = seed;
    searchForm->ReseedAsNew(seed.tickCount, seed.dayNumber);
    searchForm->ResetPopulation();
}

void MainWindow::chooseSeed()
{
    const FocusReturn focusBack(this);
    SeedDialog dialog(currentSeed, this);
    if (dialog.exec() == QDialog::Accepted && !searchForm->isRunning())
        useSeed(dialog.seed());
}

void MainWindow::chooseSearchSettings()
{
    const FocusReturn focusBack(this);
    SearchSettingsDialog dialog(robustSettings, this);
    if (dialog.exec() == QDialog::Accepted && !searchForm->isRunning())
        useRobustSettings(dialog.settings());
}

void MainWindow::useRobustSettings(const RobustSettings &settings)
{
    if (settings == robustSettings)
        return;
    robustSettings = settings;
    if (searchForm->isRobust())
        searchForm->SetRobust(true);
}

void MainWindow::showProblem(const QString &text)
{
    const FocusReturn focusBack(this);
    QMessageBox::warning(this, ProgramName, text);
}

void MainWindow::showShortcuts()
{
    const FocusReturn focusBack(this);
    QMessageBox::information(this, QStringLiteral("Keyboard Shortcuts"), shortcutsText());
}

void MainWindow::showAbout()
{
    const FocusReturn focusBack(this);
    QMessageBox::about(this, QStringLiteral("About gamatch"), aboutText());
}

void MainWindow::nativeWindowLost()
{
    searchForm->RequestStop();
    // Not from inside the native event filter that noticed the loss.
    QTimer::singleShot(0, this, [this] { searchForm->closeAfterRun(); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The form carries out a close asked for during a run when the run ends.
    if (searchForm->isRunning()) {
        searchForm->closeAfterRun();
        event->ignore();
        return;
    }
    saveSettings();
    QMainWindow::closeEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == searchForm
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeLegend();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::placeLegend()
{
    legendOverlay->placeOver(QRect(searchForm->PaintBox1->mapTo(this, QPoint(0, 0)), searchForm->PaintBox1->size()));
}

void MainWindow::setRobustMode(bool on)
{
    commands.robust->setChecked(on);
    // Only a change makes a new population: a seeded start stays as seeded.
    if (searchForm->isRobust() != on)
        searchForm->SetRobust(on);
    showStatus();
}

void MainWindow::setLegendShown(bool shown)
{
    commands.legend->setChecked(shown);
    legendOverlay->setVisible(shown);
    largeView->setLegendVisible(shown);
}

WindowSettings MainWindow::currentSettings() const
{
    WindowSettings values;
    values.pictureFolder = pictureFolder;
    values.templateFolder = templateFolder;
    values.outputFolder = outputFolder;
    values.robust = searchForm->isRobust();
    values.search = robustSettings;
    values.chartVisible = commands.chart->isChecked();
    values.legendVisible = commands.legend->isChecked();
    values.pictureViewVisible = commands.pictureView->isChecked();
    values.geometry = saveGeometry();
    values.dockState = saveState();
    return values;
}

void MainWindow::applySettings(const WindowSettings &values)
{
    pictureFolder = values.pictureFolder;
    templateFolder = values.templateFolder;
    outputFolder = values.outputFolder;
    if (!searchForm->isRunning()) {
        // One new population at most, whatever changes.
        const bool componentsChanged = values.search != robustSettings;
        robustSettings = values.search;
        if (componentsChanged && searchForm->isRobust() && values.robust)
            searchForm->SetRobust(true);
        else
            setRobustMode(values.robust);
    }
    if (values.geometry.isEmpty() || !restoreGeometry(values.geometry))
        placeByDefault();
    if (values.dockState.isEmpty() || !restoreState(values.dockState))
        placeDocksByDefault();
    fitnessDock->setVisible(values.chartVisible);
    largeViewDock->setVisible(values.pictureViewVisible);
    setLegendShown(values.legendVisible);
}

void MainWindow::restoreSettings()
{
    // Without arguments QSettings goes by the application's organisation and name, so this and
    // saveSettings() open the same store.
    QSettings settings;
    applySettings(readWindowSettings(settings));
}

bool MainWindow::saveSettings()
{
    QSettings settings;
    return saidIfFailed(writeWindowSettings(settings, currentSettings()));
}

void MainWindow::placeDocksByDefault()
{
    for (QDockWidget *dock : {fitnessDock, largeViewDock})
        dock->setFloating(false);
    addDockWidget(Qt::BottomDockWidgetArea, fitnessDock);
    addDockWidget(Qt::RightDockWidgetArea, largeViewDock);
}

void MainWindow::placeByDefault()
{
    // Room for the large view beside the form, within the screen.
    const QSize wanted(1400, 900);
    const QScreen *shownOn = screen();
    // The limit is nine tenths of the usable screen, applied to width and height separately. With
    // 1280 by 800 available it is 1152 by 720, and the window takes that size; with 1920 by 1080
    // it is 1728 by 972, and the wanted size stays.
    resize(shownOn != nullptr ? wanted.boundedTo(shownOn->availableSize() * 9 / 10) : wanted);
}
