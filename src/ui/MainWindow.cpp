#include "MainWindow.h"

#include "BatchRunner.h"
#include "FitnessChart.h"
#include "ImageFile.h"
#include "Legend.h"
#include "LegendOverlay.h"
#include "NativeWindowWatch.h"
#include "PictureView.h"
#include "PlacementMarks.h"
#include "PlacementText.h"
#include "PlacementGenome.h"
#include "ResultDisplay.h"
#include "RunSummaryJson.h"
#include "SearchEngine.h"
#include "SearchSettingsDialog.h"
#include "SeedDialog.h"
#include "SimpleGaCore.h"
#include "StoredPictures.h"
#include "TraceWriter.h"
#include "WholeFile.h"
#include "Unit1.h"
#include "WindowSettings.h"

#include <QFile>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCloseEvent>
#include <QDateTime>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>

namespace {

const QString ProgramName = QStringLiteral("gamatch");

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The single local file a drag carries, or nothing.
QString droppedFile(const QMimeData *mime)
{
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().front().isLocalFile())
        return {};
    return mime->urls().front().toLocalFile();
}

// Gives the keyboard back to the window when a dialog of it closes: without
// a window manager, or with one that does not pass it back, the keys would
// otherwise go nowhere until the window is clicked.
class FocusReturn {
public:
    explicit FocusReturn(QWidget *window)
        : window(window)
        , focused(QApplication::focusWidget())
    {
    }
    ~FocusReturn()
    {
        window->activateWindow();
        window->raise();
        if (focused != nullptr && window->isAncestorOf(focused))
            focused->setFocus(Qt::OtherFocusReason);
    }
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QWidget *window;
    QPointer<QWidget> focused;
};

// "present, confidence 0.97": how the window words a judged placement.
QString presenceLabel(const Presence &presence)
{
    return QStringLiteral("%1, confidence %2")
        .arg(presence.present ? QStringLiteral("present") : QStringLiteral("absent"))
        .arg(presence.confidence, 0, 'f', 2);
}

// "Restarts 6 of at most 38, LoopSize reached": how the last run of a
// search that restarts spent them, in the command line's words. A run
// that the LoopSize field cut short says so: its answer was judged on
// fewer populations than the search allows, and a larger LoopSize searches on.
QString restartsLabel(const SearchOutcome &outcome, const SearchConfiguration &configuration)
{
    QString label = QStringLiteral("Restarts %1 of at most %2").arg(outcome.restartsRun).arg(configuration.restarts);
    if (outcome.answerSettled)
        label += QString::fromUtf8(endedSureWords(configuration.instances));
    else if (outcome.stopped)
        label += QStringLiteral(", stopped");
    else if (!outcome.stalled && !outcome.goalReached)
        label += QStringLiteral(", LoopSize reached");
    return label;
}

} // namespace

MainWindow::MainWindow(QWidget *parent, std::optional<ClockSeed> seed)
    : QMainWindow(parent)
    , picture(StoredPicture())
    , templ(StoredTemplate())
{
    form = new TForm1(this, seed);
    form->robustConfiguration = [this](QSize picture) { return robustConfiguration(robustSettings, picture); };
    setCentralWidget(form);
    setWindowTitle(form->windowTitle());
    // The key the form's first population was drawn with.
    const std::array<std::uint32_t, 4> &key = form->searchEngine().clockKey();
    currentSeed = ClockSeed{key[0], key[1]};
    fitness.restart(form->searchEngine().population());

    chart = new FitnessChart(fitness, this);
    chartDock = new QDockWidget(QStringLiteral("Fitness"), this);
    chartDock->setObjectName(QStringLiteral("fitnessChart"));
    chartDock->setWidget(chart);
    chartDock->setAllowedAreas(Qt::BottomDockWidgetArea);
    chartDock->setFeatures(QDockWidget::DockWidgetClosable);

    // Beside the form and the chart, the whole height of the window.
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    pictureView = new PictureView(this);
    pictureView->setPicture(form->searchEngine().evaluator().FGrayPicture);
    pictureView->onMarkClicked = [this](const PlacementMark &mark) { reportMark(mark); };
    pictureDock = new QDockWidget(QStringLiteral("Picture"), this);
    pictureDock->setObjectName(QStringLiteral("pictureView"));
    pictureDock->setWidget(pictureView);
    pictureDock->setAllowedAreas(Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    pictureDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                             | QDockWidget::DockWidgetFloatable);
    placeDocksByDefault();

    // Made after the form, so it lies above it.
    legend = new LegendOverlay(this);
    form->installEventFilter(this);

    buildMenus();
    buildStatusBar();
    connectForm();
    setRunning(false);
    setAcceptDrops(true);
    showStatus();
    showSearchInView();
    nativeWatch = std::make_unique<NativeWindowWatch>(*this, [this] { nativeWindowLost(); });
}

MainWindow::~MainWindow()
{
    form->removeEventFilter(this);
}

void MainWindow::buildMenus()
{
    const auto add = [this](QMenu *menu, const QString &text, QKeySequence shortcut, auto handler) {
        QAction *action = menu->addAction(text);
        action->setShortcut(shortcut);
        // Shortcuts work wherever the focus is in the window, a parameter field included.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    openPictureAction = add(file, QStringLiteral("Open &Picture\u2026"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        const QString path = askForFile(false, QStringLiteral("Open Picture"), QString(), QString(), pictureFolder);
        if (!path.isEmpty())
            openPicture(path);
    });
    openTemplateAction = add(file, QStringLiteral("Open &Template\u2026"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] {
        const QString path = askForFile(false, QStringLiteral("Open Template"), QString(), QString(), templateFolder);
        if (!path.isEmpty())
            openTemplate(path);
    });
    file->addSeparator();
    saveAnnotatedAction = add(file, QStringLiteral("Save &Annotated Image\u2026"), QKeySequence(Qt::CTRL | Qt::Key_S),
                              [this] {
                                  const QString path = askForFile(true, QStringLiteral("Save Annotated Image"),
                                                                  QStringLiteral("PNG images (*.png)"),
                                                                  QStringLiteral("png"), outputFolder);
                                  if (!path.isEmpty())
                                      saveAnnotatedImage(path);
                              });
    saveTraceAction = add(file, QStringLiteral("Save T&race (CSV)\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                          [this] {
                              const QString path = askForFile(true, QStringLiteral("Save Trace"),
                                                              QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"),
                                                              outputFolder);
                              if (!path.isEmpty())
                                  saveTrace(path);
                          });
    exportResultAction = add(file, QStringLiteral("&Export Result\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] {
        const QString path = askForFile(true, QStringLiteral("Export Result"), QStringLiteral("JSON files (*.json)"),
                                        QStringLiteral("json"), outputFolder);
        if (!path.isEmpty())
            exportResult(path);
    });
    file->addSeparator();
    quitAction = add(file, QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

    QMenu *search = menuBar()->addMenu(QStringLiteral("&Search"));
    executeAction = add(search, QStringLiteral("&Execute"), QKeySequence(Qt::Key_F5), [this] { form->Execute(); });
    stepAction = add(search, QStringLiteral("S&tep One Generation"), QKeySequence(Qt::Key_F10),
                     [this] { form->StepOneGeneration(); });
    stopAction = add(search, QStringLiteral("St&op"), QKeySequence(Qt::Key_Escape), [this] { form->RequestStop(); });
    resetAction = add(search, QStringLiteral("&Reset"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { form->ResetPopulation(); });
    search->addSeparator();
    seedAction = add(search, QStringLiteral("See&d\u2026"), QKeySequence(), [this] { chooseSeed(); });
    robustAction = add(search, QStringLiteral("Ro&bust Mode"), QKeySequence(), [this](bool on) { setRobustMode(on); });
    robustAction->setCheckable(true);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    zoomInAction = add(view, QStringLiteral("Zoom &In"), QKeySequence(QKeySequence::ZoomIn), [this] { pictureView->zoomIn(); });
    zoomOutAction = add(view, QStringLiteral("Zoom &Out"), QKeySequence(QKeySequence::ZoomOut), [this] { pictureView->zoomOut(); });
    fitAction = add(view, QStringLiteral("&Fit Picture"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { pictureView->fitPicture(); });
    actualSizeAction = add(view, QStringLiteral("&Actual Size"), QKeySequence(Qt::CTRL | Qt::Key_1),
                           [this] { pictureView->showActualSize(); });
    zoomToBestAction = add(view, QStringLiteral("Zoom to &Best"), QKeySequence(Qt::CTRL | Qt::Key_2),
                           [this] { pictureView->zoomToEmphasised(); });
    view->addSeparator();
    pictureViewAction = pictureDock->toggleViewAction();
    pictureViewAction->setText(QStringLiteral("Large &Picture"));
    view->addAction(pictureViewAction);
    chartAction = chartDock->toggleViewAction();
    chartAction->setText(QStringLiteral("Fitness &Chart"));
    view->addAction(chartAction);
    legendAction = add(view, QStringLiteral("&Legend"), QKeySequence(), [this](bool shown) { setLegendShown(shown); });
    legendAction->setCheckable(true);
    legendAction->setChecked(true);

    QMenu *settings = menuBar()->addMenu(QStringLiteral("Se&ttings"));
    searchSettingsAction = add(settings, QStringLiteral("&Search Settings\u2026"), QKeySequence(),
                               [this] { chooseSearchSettings(); });
    resetSettingsAction = add(settings, QStringLiteral("&Reset to Defaults"), QKeySequence(),
                              [this] { applySettings(WindowSettings{}); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    shortcutsAction = add(help, QStringLiteral("&Keyboard Shortcuts"), QKeySequence(Qt::Key_F1), [this] { showShortcuts(); });
    aboutAction = add(help, QStringLiteral("&About"), QKeySequence(), [this] { showAbout(); });
}

void MainWindow::buildStatusBar()
{
    seedStatus = new QLabel(this);
    generationStatus = new QLabel(this);
    restartStatus = new QLabel(this);
    rateStatus = new QLabel(this);
    placementStatus = new QLabel(this);
    statusBar()->addWidget(seedStatus);
    statusBar()->addWidget(generationStatus);
    statusBar()->addWidget(restartStatus);
    statusBar()->addWidget(rateStatus);
    statusBar()->addWidget(placementStatus, 1);
}

void MainWindow::connectForm()
{
    form->onRunStarted = [this] {
        setRunning(true);
        runStartMs = QDateTime::currentMSecsSinceEpoch();
        runStartCpu = threadCpuSeconds();
        runEvaluations = 0;
    };
    form->onGeneration = [this](const TPopulation &population) {
        fitness.add(population);
        runEvaluations += population.Count();
        const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - runStartMs;
        if (elapsed > 0)
            evaluationsPerSecond = 1000.0 * static_cast<double>(runEvaluations) / static_cast<double>(elapsed);
        chart->update();
        showStatus();
        showSearchInView();
    };
    form->onRestart = [this] { fitness.addRestart(); };
    form->onRunEnded = [this] {
        runs.cpuSeconds += threadCpuSeconds() - runStartCpu;
        runs.wallSeconds += static_cast<double>(QDateTime::currentMSecsSinceEpoch() - runStartMs) / 1000.0;
        runs.lastOutcome = form->lastRunOutcome();
        runs.generations += runs.lastOutcome.generationsRun;
        // The fields as the run read them last.
        runs.setting = {form->searchEngine().population().Count(), form->EditCrossRate->Tag / 100.0,
                        form->EditMutationRate->Tag / 100.0};
        runs.maxGenerations = form->EditLoopSize->Tag;
        setRunning(false);
        showStatus();
        // A finished answer replaces the last population's outlines.
        showSearchInView();
        if (closeWhenRunEnds) {
            closeWhenRunEnds = false;
            close();
        }
    };
    form->onPopulationStarted = [this] {
        runs = WindowRuns{};
        runs.setting.populationSize = form->searchEngine().population().Count();
        fitness.restart(form->searchEngine().population());
        chart->update();
        showStatus();
        showSearchInView();
    };
}

void MainWindow::setRunning(bool running)
{
    for (QAction *action : {openPictureAction, openTemplateAction, saveAnnotatedAction, saveTraceAction,
                            exportResultAction, executeAction, stepAction, resetAction, seedAction, robustAction,
                            searchSettingsAction, resetSettingsAction})
        action->setEnabled(!running);
    stopAction->setEnabled(running);
}

void MainWindow::showStatus()
{
    seedStatus->setText(QStringLiteral("Seed %1").arg(seedText(currentSeed)));
    // Only once a run since the population began has ended: while one runs, the last is stale.
    const bool restartsToShow = runs.generations > 0 && !form->isRunning()
        && form->searchEngine().configuration().restartsAfterStalls();
    // A search that restarts says it on its restarts' label.
    const bool stoppedToShow = runs.generations > 0 && !form->isRunning() && runs.lastOutcome.stopped && !restartsToShow;
    generationStatus->setText(QStringLiteral("Generation %1%2")
                                  .arg(form->generationCount())
                                  .arg(stoppedToShow ? QStringLiteral(", stopped") : QString()));
    restartStatus->setText(restartsToShow ? restartsLabel(runs.lastOutcome, form->searchEngine().configuration())
                                          : QString());
    restartStatus->setVisible(restartsToShow);
    rateStatus->setText(evaluationsPerSecond < 0.0
                            ? QStringLiteral("\u2013 evaluations/s")
                            : QStringLiteral("%1 evaluations/s").arg(qRound64(evaluationsPerSecond)));
    const SearchAnswer answer = form->searchEngine().answer();
    QString placement = QStringLiteral("Best: ") + placementText(answer.placement, templateSize());
    // Judged after a finished correlation search only; the exact search's text stays as it was.
    if (answer.presence)
        placement += QStringLiteral(" \u2013 %1").arg(presenceLabel(*answer.presence));
    placementStatus->setText(placement);
}

QSize MainWindow::templateSize() const
{
    const TEvalFitness &evaluator = form->searchEngine().evaluator();
    return {evaluator.FTemplateWidth, evaluator.FTemplateHeight};
}

void MainWindow::showSearchInView()
{
    const SearchEngine &search = form->searchEngine();
    const std::optional<SearchAnswer> &answer = search.finishedAnswer();
    if (!answer) {
        pictureView->setMarks(SearchMarks(search.population()), templateSize());
        return;
    }
    std::vector<PlacementMark> marks = SearchMarks(search.population(), answer->placement, answer->fitness);
    if (answer->presence)
        marks.back().label += QStringLiteral(", %1").arg(presenceLabel(*answer->presence));
    // The other instances the template is judged present at, numbered after the answer.
    const std::vector<SearchAnswer> instances = search.instances();
    for (std::size_t i = 1; i < instances.size(); ++i) {
        const SearchAnswer &instance = instances[i];
        if (!instance.presence || !instance.presence->present)
            continue;
        const QString name = QStringLiteral("Instance %1").arg(i + 1);
        marks.push_back({instance.placement, instance.fitness, Qt::magenta, false, name,
                         QStringLiteral("%1: %2 %3").arg(i + 1).arg(instance.fitness, 0, 'f', 5)
                             .arg(presenceLabel(*instance.presence))});
    }
    pictureView->setMarks(std::move(marks), templateSize());
}

void MainWindow::reportMark(const PlacementMark &mark)
{
    const QString text = QStringLiteral("%1: %2, fitness %3")
                             .arg(mark.name.isEmpty() ? QStringLiteral("Placement") : mark.name,
                                  placementText(mark.placement, templateSize()), QString::number(mark.fitness, 'f', 5));
    statusBar()->showMessage(text);
    QToolTip::showText(QCursor::pos(), text, pictureView);
}

bool MainWindow::openFiles(const QString &picturePath, const QString &templatePath)
{
    QImage newPicture = picture;
    QImage newTemplate = templ;
    const auto read = [this](const QString &path, ImageRole role, const QString &what, QImage &image) {
        if (path.isEmpty())
            return true;
        const ImageFileResult file = readImageFile(QFile::encodeName(path).toStdString(), role);
        if (file.image.isNull()) {
            showProblem(QStringLiteral("Cannot open the %1 %2:\n%3")
                            .arg(what, fileName(path), QString::fromStdString(file.error)));
            return false;
        }
        image = file.image;
        return true;
    };
    if (!read(picturePath, ImageRole::Picture, QStringLiteral("picture"), newPicture)
        || !read(templatePath, ImageRole::Template, QStringLiteral("template"), newTemplate))
        return false;
    if (picturePath.isEmpty() && templatePath.isEmpty())
        return true;
    return usePictures(newPicture, newTemplate, templatePath.isEmpty() ? picturePath : templatePath);
}

bool MainWindow::openPicture(const QString &path)
{
    const ImageFileResult read = readImageFile(QFile::encodeName(path).toStdString(), ImageRole::Picture);
    if (read.image.isNull()) {
        showProblem(QStringLiteral("Cannot open the picture %1:\n%2").arg(fileName(path), QString::fromStdString(read.error)));
        return false;
    }
    return usePictures(read.image, templ, path);
}

bool MainWindow::openTemplate(const QString &path)
{
    const ImageFileResult read = readImageFile(QFile::encodeName(path).toStdString(), ImageRole::Template);
    if (read.image.isNull()) {
        showProblem(QStringLiteral("Cannot open the template %1:\n%2").arg(fileName(path), QString::fromStdString(read.error)));
        return false;
    }
    return usePictures(picture, read.image, path);
}

bool MainWindow::usePictures(const QImage &newPicture, const QImage &newTemplate, const QString &path)
{
    if (form->isRunning())
        return false;
    // A placement must put the whole template inside the picture.
    if (newTemplate.width() > newPicture.width() || newTemplate.height() > newPicture.height()) {
        showProblem(QStringLiteral("Cannot use %1: the template (%2 \u00d7 %3) is larger than the picture (%4 \u00d7 %5), "
                                   "so it cannot be found in it.")
                        .arg(fileName(path))
                        .arg(newTemplate.width())
                        .arg(newTemplate.height())
                        .arg(newPicture.width())
                        .arg(newPicture.height()));
        return false;
    }
    picture = newPicture;
    templ = newTemplate;
    form->SetPictures(picture, templ);
    pictureView->setPicture(form->searchEngine().evaluator().FGrayPicture);
    return true;
}

bool MainWindow::saveAnnotatedImage(const QString &path)
{
    const SearchEngine &search = form->searchEngine();
    std::optional<ContinuousPlacement> answer;
    if (search.finishedAnswer())
        answer = search.finishedAnswer()->placement;
    const QImage annotated = AnnotatedSearchResult(search.evaluator(), search.population(), answer);

    QSaveFile file(path);
    QImageWriter writer(&file, QFileInfo(path).suffix().isEmpty() ? QByteArray("png") : QFileInfo(path).suffix().toLatin1());
    if (!file.open(QIODevice::WriteOnly) || !writer.write(annotated) || !file.commit()) {
        const QString reason = writer.error() != QImageWriter::UnknownError ? writer.errorString() : file.errorString();
        showProblem(QStringLiteral("Cannot save the annotated image %1:\n%2").arg(fileName(path), reason));
        return false;
    }
    return true;
}

bool MainWindow::saveTrace(const QString &path)
{
    QString error;
    const SearchEngine &search = form->searchEngine();
    const std::optional<SearchAnswer> &answer = search.finishedAnswer();
    const std::string header = traceHeaderFor(search.configuration());
    const bool restartColumn = traceHasRestartColumn(search.configuration());
    std::string answerLine = answer ? answerTraceLine(*answer) : std::string();
    if (answer && restartColumn)
        answerLine = withRestartColumn(answerLine, std::nullopt);
    // As the command line's: a last run that was stopped says so last.
    if (runs.generations > 0 && runs.lastOutcome.stopped) {
        const std::string interrupted = InterruptedTraceLine;
        answerLine += (answerLine.empty() ? "" : "\n")
            + (restartColumn ? withRestartColumn(interrupted, std::nullopt) : interrupted);
    }
    if (!fitness.saveTrace(path, header, restartColumn, answerLine, error)) {
        showProblem(QStringLiteral("Cannot save the trace %1:\n%2").arg(fileName(path), error));
        return false;
    }
    return true;
}

QJsonObject MainWindow::result() const
{
    return exportedResult(form->searchEngine(), runs, currentSeed);
}

bool MainWindow::exportResult(const QString &path)
{
    const QByteArray json = QJsonDocument(result()).toJson(QJsonDocument::Compact) + '\n';
    if (const std::string error = writeWholeFile(QFile::encodeName(path).toStdString(), json); !error.empty()) {
        showProblem(QStringLiteral("Cannot export the result %1:\n%2").arg(fileName(path), QString::fromStdString(error)));
        return false;
    }
    return true;
}

void MainWindow::useSeed(ClockSeed seed)
{
    currentSeed = seed;
    form->Reseed(seed.tickCount, seed.dayNumber);
    form->ResetPopulation();
}

void MainWindow::startFromSeed(ClockSeed seed)
{
    currentSeed = seed;
    form->ReseedAsNew(seed.tickCount, seed.dayNumber);
    form->ResetPopulation();
}

void MainWindow::chooseSeed()
{
    const FocusReturn focusBack(this);
    SeedDialog dialog(currentSeed, this);
    if (dialog.exec() == QDialog::Accepted && !form->isRunning())
        useSeed(dialog.seed());
}

void MainWindow::chooseSearchSettings()
{
    const FocusReturn focusBack(this);
    SearchSettingsDialog dialog(robustSettings, this);
    if (dialog.exec() == QDialog::Accepted && !form->isRunning())
        useRobustSettings(dialog.settings());
}

void MainWindow::useRobustSettings(const RobustSettings &settings)
{
    if (settings == robustSettings)
        return;
    robustSettings = settings;
    if (form->isRobust())
        form->SetRobust(true);
}

void MainWindow::showProblem(const QString &text)
{
    const FocusReturn focusBack(this);
    QMessageBox::warning(this, ProgramName, text);
}

QString MainWindow::askForFile(bool save, const QString &title, const QString &filter, const QString &suffix,
                              QString &folder)
{
    const FocusReturn focusBack(this);
    // Qt's own dialog: the same on every desktop, and one a test can drive.
    QFileDialog dialog(this, title, folder, filter.isEmpty() ? QStringLiteral("Images (*.png *.bmp *.jpg *.jpeg *.gif *.pbm *.pgm *.ppm);;All files (*)") : filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    folder = dialog.directory().absolutePath();
    return dialog.selectedFiles().front();
}

void MainWindow::showShortcuts()
{
    const FocusReturn focusBack(this);
    QMessageBox::information(this, QStringLiteral("Keyboard Shortcuts"),
                             QStringLiteral("F5\tExecute a run\n"
                                            "F10\tStep one generation\n"
                                            "Esc\tStop the run after its current generation\n"
                                            "Ctrl+R\tReset the population\n"
                                            "Ctrl+O\tOpen a picture\n"
                                            "Ctrl+T\tOpen a template\n"
                                            "Ctrl+S\tSave the annotated image\n"
                                            "Ctrl+Shift+S\tSave the trace (CSV)\n"
                                            "Ctrl+Shift+E\tExport the result (JSON)\n"
                                            "Ctrl+0, Ctrl+1\tFit the large picture, show it at actual size\n"
                                            "Ctrl+2\tZoom onto the best placement (in Robust Mode the answer)\n"
                                            "Ctrl++, Ctrl+-\tZoom in, zoom out (or the wheel over the picture)\n"
                                            "Ctrl+Q\tQuit\n"
                                            "F1\tThis list\n\n"
                                            "Image files dropped on the picture or the template open there."));
}

void MainWindow::showAbout()
{
    const FocusReturn focusBack(this);
    QMessageBox::about(this, QStringLiteral("About gamatch"),
                       QStringLiteral("gamatch finds a template picture inside a larger picture with a genetic "
                                      "algorithm, and shows the search as it goes.\n\n"
                                      "Outlines: red, green and yellow for placements with a fitness of at least "
                                      "0.95, 0.85 and 0.75; blue for the best one."));
}

void MainWindow::nativeWindowLost()
{
    if (form->isRunning()) {
        closeWhenRunEnds = true;
        form->RequestStop();
        return;
    }
    // Not from inside the native event filter that noticed the loss.
    QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // As the form does alone: a close during a run is carried out when the run ends.
    if (form->isRunning()) {
        closeWhenRunEnds = true;
        event->ignore();
        return;
    }
    saveSettings();
    QMainWindow::closeEvent(event);
}

MainWindow::DropTarget MainWindow::dropTargetAt(QPoint position) const
{
    if (form->isRunning())
        return DropTarget::None;
    const auto inWindow = [this](const QWidget *control) {
        return QRect(control->mapTo(this, QPoint(0, 0)), control->size());
    };
    if (inWindow(form->PaintBox1).contains(position))
        return DropTarget::Picture;
    if (inWindow(form->Image2).united(inWindow(form->Label8)).contains(position))
        return DropTarget::Template;
    return DropTarget::None;
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty() && dropTargetAt(event->position().toPoint()) != DropTarget::None)
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString path = droppedFile(event->mimeData());
    const DropTarget target = dropTargetAt(event->position().toPoint());
    if (path.isEmpty() || target == DropTarget::None) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (target == DropTarget::Picture)
        openPicture(path);
    else
        openTemplate(path);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == form && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeLegend();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::placeLegend()
{
    legend->placeOver(QRect(form->PaintBox1->mapTo(this, QPoint(0, 0)), form->PaintBox1->size()));
}

void MainWindow::setRobustMode(bool on)
{
    robustAction->setChecked(on);
    // Only a change makes a new population: a seeded start stays as seeded.
    if (form->isRobust() != on)
        form->SetRobust(on);
    showStatus();
}

void MainWindow::setLegendShown(bool shown)
{
    legendAction->setChecked(shown);
    legend->setVisible(shown);
    pictureView->setLegendVisible(shown);
}

WindowSettings MainWindow::currentSettings() const
{
    WindowSettings values;
    values.pictureFolder = pictureFolder;
    values.templateFolder = templateFolder;
    values.outputFolder = outputFolder;
    values.robust = form->isRobust();
    values.search = robustSettings;
    values.chartVisible = chartAction->isChecked();
    values.legendVisible = legendAction->isChecked();
    values.pictureViewVisible = pictureViewAction->isChecked();
    values.geometry = saveGeometry();
    values.dockState = saveState();
    return values;
}

void MainWindow::applySettings(const WindowSettings &values)
{
    pictureFolder = values.pictureFolder;
    templateFolder = values.templateFolder;
    outputFolder = values.outputFolder;
    if (!form->isRunning()) {
        // One new population at most, whatever changes.
        const bool componentsChanged = values.search != robustSettings;
        robustSettings = values.search;
        if (componentsChanged && form->isRobust() && values.robust)
            form->SetRobust(true);
        else
            setRobustMode(values.robust);
    }
    if (values.geometry.isEmpty() || !restoreGeometry(values.geometry))
        placeByDefault();
    if (values.dockState.isEmpty() || !restoreState(values.dockState))
        placeDocksByDefault();
    chartDock->setVisible(values.chartVisible);
    pictureDock->setVisible(values.pictureViewVisible);
    setLegendShown(values.legendVisible);
}

void MainWindow::restoreSettings()
{
    QSettings settings;
    applySettings(readWindowSettings(settings));
}

void MainWindow::saveSettings() const
{
    QSettings settings;
    writeWindowSettings(settings, currentSettings());
}

void MainWindow::placeDocksByDefault()
{
    for (QDockWidget *dock : {chartDock, pictureDock})
        dock->setFloating(false);
    addDockWidget(Qt::BottomDockWidgetArea, chartDock);
    addDockWidget(Qt::RightDockWidgetArea, pictureDock);
}

void MainWindow::placeByDefault()
{
    // Room for the large view beside the form, within the screen.
    const QSize wanted(1400, 900);
    const QScreen *shownOn = screen();
    resize(shownOn != nullptr ? wanted.boundedTo(shownOn->availableSize() * 9 / 10) : wanted);
}
