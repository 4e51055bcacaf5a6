#include "MainWindow.h"

#include "FitnessChart.h"
#include "ImageFile.h"
#include "Legend.h"
#include "LegendOverlay.h"
#include "NativeWindowWatch.h"
#include "PlacementGenome.h"
#include "ResultDisplay.h"
#include "SearchEngine.h"
#include "SeedDialog.h"
#include "SimpleGaCore.h"
#include "StoredPictures.h"
#include "TraceWriter.h"
#include "Unit1.h"

#include <QFile>
#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QStatusBar>
#include <QTimer>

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

// The elite's placement as the user thinks of it: where the template's centre
// lands, how much larger it is, and the turn in degrees, negative anticlockwise.
QString placementText(const ContinuousPlacement &best, const QImage &templ)
{
    TRotatePoints outline;
    outline.SetRect(TRect{0, 0, templ.width(), templ.height()});
    outline.UpdateCenter();
    const double angle = best.angleDeg;
    return QStringLiteral("Best: centre (%1, %2), scale %3, angle %4\u00b0")
        .arg(outline.Center.X + best.x, 0, 'f', 1)
        .arg(outline.Center.Y + best.y, 0, 'f', 1)
        .arg(best.scale, 0, 'f', 3)
        .arg(angle >= 0.0 ? QStringLiteral("+%1").arg(angle, 0, 'f', 1) : QString::number(angle, 'f', 1));
}

} // namespace

MainWindow::MainWindow(QWidget *parent, std::optional<ClockSeed> seed)
    : QMainWindow(parent)
    , picture(StoredPicture())
    , templ(StoredTemplate())
{
    form = new TForm1(this, seed);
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
    addDockWidget(Qt::BottomDockWidgetArea, chartDock);

    // Made after the form, so it lies above it.
    legend = new LegendOverlay(this);
    form->installEventFilter(this);

    buildMenus();
    buildStatusBar();
    connectForm();
    setRunning(false);
    setAcceptDrops(true);
    showStatus();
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
        const QString path = askForFile(false, QStringLiteral("Open Picture"), QString(), QString());
        if (!path.isEmpty())
            openPicture(path);
    });
    openTemplateAction = add(file, QStringLiteral("Open &Template\u2026"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] {
        const QString path = askForFile(false, QStringLiteral("Open Template"), QString(), QString());
        if (!path.isEmpty())
            openTemplate(path);
    });
    file->addSeparator();
    saveAnnotatedAction = add(file, QStringLiteral("Save &Annotated Image\u2026"), QKeySequence(Qt::CTRL | Qt::Key_S),
                              [this] {
                                  const QString path = askForFile(true, QStringLiteral("Save Annotated Image"),
                                                                  QStringLiteral("PNG images (*.png)"),
                                                                  QStringLiteral("png"));
                                  if (!path.isEmpty())
                                      saveAnnotatedImage(path);
                              });
    saveTraceAction = add(file, QStringLiteral("Save T&race (CSV)\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                          [this] {
                              const QString path = askForFile(true, QStringLiteral("Save Trace"),
                                                              QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"));
                              if (!path.isEmpty())
                                  saveTrace(path);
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
    robustAction = add(search, QStringLiteral("Ro&bust Mode"), QKeySequence(), [this](bool on) {
        form->SetRobust(on);
        showStatus();
    });
    robustAction->setCheckable(true);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    chartAction = chartDock->toggleViewAction();
    chartAction->setText(QStringLiteral("&Fitness Chart"));
    view->addAction(chartAction);
    legendAction = add(view, QStringLiteral("&Legend"), QKeySequence(), [this](bool shown) { legend->setVisible(shown); });
    legendAction->setCheckable(true);
    legendAction->setChecked(true);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    shortcutsAction = add(help, QStringLiteral("&Keyboard Shortcuts"), QKeySequence(Qt::Key_F1), [this] { showShortcuts(); });
    aboutAction = add(help, QStringLiteral("&About"), QKeySequence(), [this] { showAbout(); });
}

void MainWindow::buildStatusBar()
{
    seedStatus = new QLabel(this);
    generationStatus = new QLabel(this);
    rateStatus = new QLabel(this);
    placementStatus = new QLabel(this);
    statusBar()->addWidget(seedStatus);
    statusBar()->addWidget(generationStatus);
    statusBar()->addWidget(rateStatus);
    statusBar()->addWidget(placementStatus, 1);
}

void MainWindow::connectForm()
{
    form->onRunStarted = [this] {
        setRunning(true);
        runStartMs = QDateTime::currentMSecsSinceEpoch();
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
    };
    form->onRunEnded = [this] {
        setRunning(false);
        showStatus();
        if (closeWhenRunEnds) {
            closeWhenRunEnds = false;
            close();
        }
    };
    form->onPopulationStarted = [this] {
        fitness.restart(form->searchEngine().population());
        chart->update();
        showStatus();
    };
}

void MainWindow::setRunning(bool running)
{
    for (QAction *action : {openPictureAction, openTemplateAction, saveAnnotatedAction, saveTraceAction, executeAction,
                            stepAction, resetAction, seedAction})
        action->setEnabled(!running);
    stopAction->setEnabled(running);
}

void MainWindow::showStatus()
{
    seedStatus->setText(QStringLiteral("Seed %1").arg(seedText(currentSeed)));
    generationStatus->setText(QStringLiteral("Generation %1").arg(form->generationCount()));
    rateStatus->setText(evaluationsPerSecond < 0.0
                            ? QStringLiteral("\u2013 evaluations/s")
                            : QStringLiteral("%1 evaluations/s").arg(qRound64(evaluationsPerSecond)));
    const SearchAnswer answer = form->searchEngine().answer();
    QString placement = placementText(answer.placement, templ);
    // Judged after a finished correlation search only; the exact search's text stays as it was.
    if (answer.presence)
        placement += QStringLiteral(" \u2013 %1, confidence %2")
                         .arg(answer.presence->present ? QStringLiteral("present") : QStringLiteral("absent"))
                         .arg(answer.presence->confidence, 0, 'f', 2);
    placementStatus->setText(placement);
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
    if (!fitness.saveTrace(path, header, answer ? answerTraceLine(*answer) : std::string(), error)) {
        showProblem(QStringLiteral("Cannot save the trace %1:\n%2").arg(fileName(path), error));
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

void MainWindow::chooseSeed()
{
    SeedDialog dialog(currentSeed, this);
    if (dialog.exec() == QDialog::Accepted && !form->isRunning())
        useSeed(dialog.seed());
}

void MainWindow::showProblem(const QString &text)
{
    QMessageBox::warning(this, ProgramName, text);
}

QString MainWindow::askForFile(bool save, const QString &title, const QString &filter, const QString &suffix)
{
    // Qt's own dialog: the same on every desktop, and one a test can drive.
    QFileDialog dialog(this, title, QString(), filter.isEmpty() ? QStringLiteral("Images (*.png *.bmp *.jpg *.jpeg *.gif *.pbm *.pgm *.ppm);;All files (*)") : filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

void MainWindow::showShortcuts()
{
    QMessageBox::information(this, QStringLiteral("Keyboard Shortcuts"),
                             QStringLiteral("F5\tExecute a run\n"
                                            "F10\tStep one generation\n"
                                            "Esc\tStop the run after its current generation\n"
                                            "Ctrl+R\tReset the population\n"
                                            "Ctrl+O\tOpen a picture\n"
                                            "Ctrl+T\tOpen a template\n"
                                            "Ctrl+S\tSave the annotated image\n"
                                            "Ctrl+Shift+S\tSave the trace (CSV)\n"
                                            "Ctrl+Q\tQuit\n"
                                            "F1\tThis list\n\n"
                                            "Image files dropped on the picture or the template open there."));
}

void MainWindow::showAbout()
{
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
