#include "MainWindow.h"

#include "FinePlacementGenome.h"
#include "FitnessChart.h"
#include "Legend.h"
#include "PictureView.h"
#include "PlacementMarks.h"
#include "LegendOverlay.h"
#include "PopulationReplay.h"
#include "QtTestSupport.h"
#include "ResultDisplay.h"
#include "SeededWindowTest.h"
#include "SearchSettingsDialog.h"
#include "SeedDialog.h"
#include "SearchEngine.h"
#include "StoredPictures.h"
#include "TraceWriter.h"
#include "Unit1.h"
#include "WindowSettings.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// When the next modal dialog of type D opens, calls act with it.
template <typename D>
void whenDialogOpens(std::function<void(D *)> act)
{
    QTimer::singleShot(0, [act] {
        auto *dialog = dynamic_cast<D *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no dialog of the expected kind is open";
        act(dialog);
    });
}

// The text of the message box that `action` opens, which is closed at once;
// empty when none opens.
QString messageBoxDuring(const std::function<void()> &action)
{
    auto text = std::make_shared<QString>();
    QTimer::singleShot(0, [text] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
        }
    });
    action();
    QApplication::processEvents();
    return *text;
}

QImage patterned(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 5 + seed) % 256, ((x ^ y) + seed) % 256));
    }
    return image;
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override { startWindow(SeedSlowSearch); }

    void TearDown() override
    {
        window.reset();
        // The offscreen platform says so whenever a dock widget lays out.
        qtWarnings().removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        // And whenever a tooltip comes up.
        qtWarnings().removeAll(QStringLiteral("This plugin does not support raise()"));
        EXPECT_TRUE(qtWarnings().isEmpty()) << qtWarnings().join(QLatin1Char('\n')).toStdString();
    }

public:
    void startWindow(std::uint32_t seed) { StartSeededWindow(window, seed); }

    QString writeImage(const QString &name, const QImage &image)
    {
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

protected:
    TForm1 &form() { return *window->form; }
    void setLoopSize(int generations) { form().EditLoopSize->Tag = generations; }

    // Sends a whole drag and drop of `path` at `position` in the window.
    bool drop(const QString &path, QPoint position)
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(position, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDragMoveEvent move(position, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &move);
        if (!move.isAccepted())
            return false;
        QDropEvent dropped(QPointF(position), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        return dropped.isAccepted();
    }

    QPoint centreOf(QWidget *control) const
    {
        return control->mapTo(window.get(), control->rect().center());
    }

    QTemporaryDir files;
    std::unique_ptr<MainWindow> window;
};

// ---------------------------------------------------------------- the form inside

TEST_F(Shell, HoldsTheFormUnchangedWithTheLegendAndChartOutsideIt)
{
    EXPECT_EQ(window->centralWidget(), &form());
    EXPECT_EQ(form().size(), QSize(731, 258));
    EXPECT_EQ(window->legend->parentWidget(), window.get());
    EXPECT_FALSE(form().isAncestorOf(window->legend));
    EXPECT_EQ(window->dockWidgetArea(window->chartDock), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(window->chartDock->isVisible());
    EXPECT_EQ(window->windowTitle(), form().windowTitle());
}

// ---------------------------------------------------------------- files

// What `gamatch PICTURE TEMPLATE` opens: both read before either is used, so
// a template larger than the stored picture is no problem with its own.
TEST_F(Shell, FilesFromTheCommandLineAreOpenedTogether)
{
    const QImage picture = patterned({900, 700}, 3);
    const QImage templ = patterned({200, 190}, 9);
    ASSERT_TRUE(window->openFiles(writeImage("picture.png", picture), writeImage("template.png", templ)));
    const TEvalFitness &evaluator = form().searchEngine().evaluator();
    EXPECT_EQ(evaluator.FGrayPicture.size(), picture.size());
    EXPECT_EQ(evaluator.Templates(0).size(), templ.size());

    // Nothing given keeps what is searched; a file that cannot be read changes nothing.
    EXPECT_TRUE(window->openFiles({}, {}));
    const QString message = messageBoxDuring(
        [&] { EXPECT_FALSE(window->openFiles(files.filePath("missing.png"), writeImage("t2.png", picture))); });
    EXPECT_TRUE(message.contains("missing.png")) << message.toStdString();
    EXPECT_EQ(form().searchEngine().evaluator().Templates(0).size(), templ.size());
}

TEST_F(Shell, OpeningAPictureAndATemplateSearchesThemWithANewPopulation)
{
    const QImage picture = patterned({300, 120}, 3);
    const QImage templ = patterned({24, 20}, 9);
    form().Button1->click(); // a counter and a history to be reset
    ASSERT_TRUE(window->openPicture(writeImage("picture.png", picture)));
    ASSERT_TRUE(window->openTemplate(writeImage("template.png", templ)));

    const TEvalFitness &evaluator = form().searchEngine().evaluator();
    EXPECT_EQ(evaluator.FGrayPicture.size(), picture.size());
    EXPECT_EQ(evaluator.Templates(0).size(), templ.size());
    EXPECT_EQ(form().Image1->picture(), evaluator.FGrayPicture);
    // The designed boxes hold any size.
    EXPECT_EQ(form().Image1->size(), QSize(721, 175));
    EXPECT_EQ(form().Image2->size(), QSize(32, 32));
    EXPECT_EQ(form().LblGeneration->Tag, 0);
    EXPECT_EQ(window->history().records().size(), 1u);

    // Searching the new pair works and draws the picture shrunk into the surface.
    setLoopSize(3);
    form().Button1->click();
    EXPECT_EQ(form().LblGeneration->Tag, 3);
    const QImage surface = form().PaintBox1->grab().toImage();
    EXPECT_EQ(surface.size(), QSize(721, 175));
}

TEST_F(Shell, LargePicturesAreShownWholeInTheDesignedBox)
{
    ASSERT_TRUE(window->openPicture(writeImage("wide.png", patterned({1442, 175}, 1))));
    const QImage surface = form().PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Half the size: the lower half of the box is background.
    const QRgb background = form().palette().window().color().rgb();
    EXPECT_EQ(surface.pixel(10, 170), background);
    EXPECT_NE(surface.pixel(10, 40), background);
}

struct BadFile {
    const char *name;
    std::function<QString(Shell &)> write; // returns the path
    bool asTemplate;
    const char *reasonPart;
};

class BadFiles : public Shell, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, GiveAMessageNamingTheFileAndChangeNothing)
{
    const BadFile &c = GetParam();
    const QString path = c.write(*this);
    const PopulationState before = stateOf(form().searchEngine());
    const QImage shownBefore = form().Image1->picture();
    const std::size_t recordsBefore = window->history().records().size();

    bool opened = true;
    const QString message = messageBoxDuring(
        [&] { opened = c.asTemplate ? window->openTemplate(path) : window->openPicture(path); });
    EXPECT_FALSE(opened);
    EXPECT_TRUE(message.contains(QFileInfo(path).fileName())) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLatin1(c.reasonPart), Qt::CaseInsensitive)) << message.toStdString();
    EXPECT_EQ(stateOf(form().searchEngine()), before);
    EXPECT_EQ(form().Image1->picture(), shownBefore);
    EXPECT_EQ(window->history().records().size(), recordsBefore);
    qtWarnings().clear(); // the image plugins may warn about the broken files
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    ::testing::Values(
        BadFile{"Missing", [](Shell &) { return QStringLiteral("/nonexistent/picture.png"); }, false, ""},
        BadFile{"NotAnImage", [](Shell &s) { return s.writeBytes("notes.png", "these are not pixels"); }, false, ""},
        BadFile{"EmptyTemplate", [](Shell &s) { return s.writeBytes("empty.bmp", ""); }, true, ""},
        BadFile{"TemplateLargerThanThePicture",
                [](Shell &s) { return s.writeImage("big.png", patterned({800, 40}, 2)); }, true, "larger than the picture"}),
    [](const ::testing::TestParamInfo<BadFile> &info) { return std::string(info.param.name); });

TEST_F(Shell, DroppedFilesOpenWhereTheyAreDropped)
{
    const QString picturePath = writeImage("dropped.png", patterned({400, 150}, 5));
    const QString templatePath = writeImage("dropped-template.png", patterned({16, 16}, 7));

    EXPECT_FALSE(drop(picturePath, centreOf(form().Button1))) << "a button takes no files";
    EXPECT_EQ(form().searchEngine().evaluator().FGrayPicture.size(), QSize(721, 175));

    EXPECT_TRUE(drop(picturePath, centreOf(form().PaintBox1)));
    EXPECT_EQ(form().searchEngine().evaluator().FGrayPicture.size(), QSize(400, 150));
    EXPECT_TRUE(drop(templatePath, centreOf(form().Image2)));
    EXPECT_EQ(form().searchEngine().evaluator().Templates(0).size(), QSize(16, 16));
}

// A stopped run says so in the status bar and as the trace's last line,
// until a run that goes on from it ends by itself.
TEST_F(Shell, AStoppedRunSaysSoInTheStatusBarAndTheTrace)
{
    setLoopSize(12);
    const QString tracePath = files.filePath("stopped.csv");
    const auto lastTraceLine = [&] {
        QFile trace(tracePath);
        EXPECT_TRUE(trace.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = trace.readAll().trimmed().split('\n');
        return lines.back();
    };
    int shown = 0;
    form().onGeneration = [&, chain = form().onGeneration](const TPopulation &population) {
        chain(population);
        if (++shown == 4)
            window->stopAction->trigger();
    };
    window->executeAction->trigger();
    EXPECT_EQ(window->generationStatus->text(), QStringLiteral("Generation 4, stopped"));
    ASSERT_TRUE(window->saveTrace(tracePath));
    EXPECT_EQ(lastTraceLine(), "interrupted,,,,,,");

    setLoopSize(2);
    window->executeAction->trigger();
    EXPECT_EQ(window->generationStatus->text(), QStringLiteral("Generation 6"));
    ASSERT_TRUE(window->saveTrace(tracePath));
    EXPECT_TRUE(lastTraceLine().startsWith("6,"));
}

TEST_F(Shell, SavedImageAndTraceHoldTheSearchAsItStands)
{
    setLoopSize(4);
    form().Button1->click();
    const QString imagePath = files.filePath("annotated.png");
    const QString tracePath = files.filePath("trace.csv");
    ASSERT_TRUE(window->saveAnnotatedImage(imagePath));
    ASSERT_TRUE(window->saveTrace(tracePath));

    const TEvalFitness &evaluator = form().searchEngine().evaluator();
    QImage expected = RenderSearchResult(evaluator.FGrayPicture, form().searchEngine().population(), TRect{0, 0, 32, 32});
    AddLegend(expected);
    EXPECT_EQ(QImage(imagePath).convertToFormat(QImage::Format_RGB32), expected);

    QFile trace(tracePath);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = trace.readAll().split('\n');
    ASSERT_EQ(lines.size(), 1 + 5 + 1); // header, generations 0 to 4, the empty end
    EXPECT_EQ(lines[0], "generation,best_fitness,mean_fitness,x,y,scale,angle");
    EXPECT_TRUE(lines[5].startsWith("4,"));

    const QString message = messageBoxDuring([&] { window->saveTrace(QStringLiteral("/nonexistent/dir/t.csv")); });
    EXPECT_TRUE(message.contains("t.csv")) << message.toStdString();
}

// After a run that restarts the status bar says how many restarts it spent
// and why it ended, as the command line does; a run that the LoopSize
// field cut short says so, and the exact search shows nothing of restarts.
TEST_F(Shell, TheStatusBarSaysHowARobustRunSpentItsRestarts)
{
    form().Execute();
    EXPECT_FALSE(window->restartStatus->isVisibleTo(window.get()));
    window->setRobustMode(true);
    const int restarts = form().searchEngine().configuration().restarts;
    EXPECT_FALSE(window->restartStatus->isVisibleTo(window.get())) << "nothing ran since the population began";
    setLoopSize(30);
    form().Execute();
    EXPECT_TRUE(window->restartStatus->isVisibleTo(window.get()));
    EXPECT_EQ(window->restartStatus->text(),
              QStringLiteral("Restarts %1 of at most %2, LoopSize reached")
                  .arg(form().lastRunOutcome().restartsRun)
                  .arg(restarts));

    setLoopSize(100000);
    form().Execute();
    const SearchOutcome &outcome = form().lastRunOutcome();
    ASSERT_TRUE(outcome.stalled);
    EXPECT_EQ(window->restartStatus->text(),
              QStringLiteral("Restarts %1 of at most %2%3")
                  .arg(outcome.restartsRun)
                  .arg(restarts)
                  .arg(outcome.answerSettled ? QStringLiteral(", then the answer was sure") : QString()));
}

// In Robust Mode the answer is finished from every restart: the blue
// outline, "Max Fitness", the status bar and the saved trace's last line all
// show that answer, not the last restart's elite.
TEST_F(Shell, RobustModeShowsTheAnswerEverywhere)
{
    window->useSeed(ClockSeed{3, 0});
    window->robustAction->trigger();
    form().Execute();
    const SearchEngine &search = form().searchEngine();
    ASSERT_TRUE(search.finishedAnswer());
    const SearchAnswer answer = *search.finishedAnswer();
    EXPECT_EQ(answer.measure, FitnessMeasure::Correlation);
    // The full-resolution correlation of the answer (the preset's, tolerant
    // of an occluded corner), not the shrunk picture's; the search's own
    // correlation keeps its template in another form, so only nearly equal.
    InvariantFitness fullResolution(StoredPicture(), StoredTemplate(), true);
    EXPECT_NEAR(answer.fitness, InvariantFitness::fitnessOf(fullResolution.correlation(answer.placement)), 1e-7);
    EXPECT_EQ(form().LblFitness->text(), QString::number(answer.fitness, 'f', 5));

    const double centreX = answer.placement.x + 16.0;
    const double centreY = answer.placement.y + 16.0;
    EXPECT_TRUE(window->placementStatus->text().startsWith(
        QStringLiteral("Best: centre (%1, %2)").arg(centreX, 0, 'f', 1).arg(centreY, 0, 'f', 1)))
        << window->placementStatus->text().toStdString();

    const QString tracePath = files.filePath("robust.csv");
    ASSERT_TRUE(window->saveTrace(tracePath));
    QFile trace(tracePath);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = trace.readAll().trimmed().split('\n');
    EXPECT_TRUE(lines.front().startsWith("generation,best_fitness_shrunk_half_corner_tolerant_ncc_plus_half"));
    // The populations numbered as the command line numbers them, the answer's restart empty.
    EXPECT_TRUE(lines.front().endsWith(",restart"));
    EXPECT_EQ(lines.back().toStdString(), withRestartColumn(answerTraceLine(answer), std::nullopt));
    const int restartsMade = form().lastRunOutcome().restartsRun;
    ASSERT_GT(restartsMade, 0);
    EXPECT_TRUE(lines[1].endsWith(",0")) << lines[1].toStdString();
    EXPECT_TRUE(lines[lines.size() - 2].endsWith("," + QByteArray::number(restartsMade)))
        << lines[lines.size() - 2].toStdString();

    // The stored picture fills the drawing surface, pixel for pixel: every
    // blue pixel lies on the answer's outline, within the template's half
    // diagonal at its scale (and the 2-pixel pen) of its centre.
    const QImage surface = form().PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double reach = std::hypot(16.0, 16.0) * answer.placement.scale + 3.0;
    int blueOnOutline = 0;
    int blueElsewhere = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            if (surface.pixel(x, y) != qRgb(0, 0, 255))
                continue;
            const double distance = std::hypot(x - centreX, y - centreY);
            const bool onOutline = distance <= reach && distance >= 16.0 * answer.placement.scale - 4.0;
            (onOutline ? blueOnOutline : blueElsewhere)++;
            EXPECT_TRUE(onOutline) << x << "," << y << " is " << distance << " from the centre";
        }
    EXPECT_GT(blueOnOutline, 4 * 32) << "a 2-pixel outline of a template 32 pixels wide";
    EXPECT_EQ(blueElsewhere, 0);
}

// ---------------------------------------------------------------- the large view

// A photograph far larger than the form's box is shown whole beside it; a
// click on the blue outline there reports that placement.
TEST_F(Shell, LargeViewShowsThePictureWholeAndReportsAClickedOutline)
{
    window->resize(1500, 900);
    ASSERT_TRUE(window->openPicture(writeImage("photo.png", patterned({1100, 800}, 4))));
    PictureView *view = window->pictureView;
    EXPECT_TRUE(window->pictureDock->isVisible());
    EXPECT_EQ(window->dockWidgetArea(window->pictureDock), Qt::RightDockWidgetArea);
    const QRectF shown(view->viewTransform().toView({0, 0}), view->viewTransform().toView({1100, 800}));
    EXPECT_TRUE(QRectF(view->rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(shown)) << "the whole picture";
    EXPECT_GT(shown.width(), 500.0) << "far larger than in the form";

    setLoopSize(5);
    form().Button1->click();
    const PlacementMark &best = view->marks().back();
    EXPECT_EQ(best.name, "Best");
    const ContinuousPlacement answer = form().searchEngine().answer().placement;
    const QPolygonF outline = view->viewTransform().transform().map(MarkOutline(best.placement, QSize(32, 32)));
    const QPoint onEdge = ((outline[1] + outline[2]) / 2.0).toPoint();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, onEdge);
    const QString report = window->statusBar()->currentMessage();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Best: centre (%1, %2), scale %3")
                                      .arg(answer.x + 16.0, 0, 'f', 1)
                                      .arg(answer.y + 16.0, 0, 'f', 1)
                                      .arg(answer.scale, 0, 'f', 3)))
        << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral(", fitness %1").arg(form().searchEngine().answer().fitness, 0, 'f', 5)))
        << report.toStdString();
}

// ---------------------------------------------------------------- export

struct ExportCase {
    const char *name;
    bool robust;
    QStringList cliArguments; // besides the seed and --json
};

class ExportedResult : public Shell, public ::testing::WithParamInterface<ExportCase> {};

// The window's run of a seed exports what the command line prints for it;
// only the times differ. Robust Mode's loop is the LoopSize field's 300.
TEST_P(ExportedResult, EqualsTheCommandLinesJsonForTheSameSeed)
{
    const ExportCase &c = GetParam();
    constexpr std::uint32_t Seed = 7;
    // As `gamatch [--robust] --seed 7` starts.
    startWindow(Seed);
    window->setRobustMode(c.robust);
    window->startFromSeed(ClockSeed{Seed, 0});
    window->executeAction->trigger();
    const QString path = files.filePath("result.json");
    ASSERT_TRUE(window->exportResult(path));
    QFile exported(path);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray windowJson = exported.readAll();

    QProcess cli;
    cli.start(QStringLiteral(GAMATCH_CLI_PATH),
              QStringList{"--seed", QString::number(Seed), "--json", "--quiet"} + c.cliArguments);
    ASSERT_TRUE(cli.waitForFinished(120000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QByteArray cliJson = cli.readAllStandardOutput();

    QJsonObject fromWindow = QJsonDocument::fromJson(windowJson).object();
    QJsonObject fromCli = QJsonDocument::fromJson(cliJson).object();
    for (const char *time : {"cpu_s", "wall_s"}) {
        EXPECT_GE(fromWindow.take(QLatin1String(time)).toDouble(-1.0), 0.0) << time;
        fromCli.remove(QLatin1String(time));
    }
    EXPECT_FALSE(fromCli.isEmpty());
    EXPECT_EQ(fromWindow, fromCli) << windowJson.toStdString() << "\n" << cliJson.toStdString();
    EXPECT_TRUE(windowJson.endsWith("}\n")) << "one line, as the command line prints it";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ExportedResult,
    ::testing::Values(ExportCase{"Exact", false, {}}, ExportCase{"Robust", true, {"--robust", "--generations", "300"}}),
    [](const ::testing::TestParamInfo<ExportCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- settings

// The tests' settings never reach the user's: they go to a folder of the
// test run's own (QtTestMain.cpp).
TEST(ShellSettings, LiveOutsideTheUsersConfiguration)
{
    const QString file = QSettings().fileName();
    EXPECT_FALSE(file.startsWith(QDir::homePath() + QStringLiteral("/.config"))) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("gamatch-tests"))) << file.toStdString();
    EXPECT_TRUE(file.startsWith(QDir::tempPath())) << file.toStdString();
}

TEST_F(Shell, SettingsComeBackAtTheNextStartButTheFormsFieldsDoNot)
{
    QSettings().clear();
    window->setRobustMode(true);
    window->chartAction->trigger();
    window->legendAction->trigger();
    window->resize(1234, 777);
    typeInto(form().EditPopSize, QStringLiteral("20"));
    typeInto(form().EditCrossRate, QStringLiteral("0.5"));
    QTest::keyClick(form().EditCrossRate, Qt::Key_Tab);
    // A folder is remembered from the file chosen in it.
    const QString picturePath = writeImage("in-a-folder.png", patterned({300, 120}, 1));
    whenDialogOpens<QFileDialog>([&](QFileDialog *dialog) {
        dialog->selectFile(picturePath);
        static_cast<QDialog *>(dialog)->accept();
    });
    window->openPictureAction->trigger();
    ASSERT_TRUE(window->close());

    startWindow(SeedSlowSearch);
    window->restoreSettings();
    const WindowSettings restored = window->currentSettings();
    EXPECT_TRUE(window->robustAction->isChecked());
    EXPECT_TRUE(form().isRobust());
    EXPECT_FALSE(window->chartDock->isVisible());
    EXPECT_FALSE(window->legend->isVisible());
    EXPECT_TRUE(window->pictureDock->isVisible());
    EXPECT_EQ(window->size(), QSize(1234, 777));
    EXPECT_EQ(QDir(restored.pictureFolder), QDir(files.path()));
    whenDialogOpens<QFileDialog>([&](QFileDialog *dialog) {
        EXPECT_EQ(dialog->directory(), QDir(files.path())) << "the open dialog starts where the last one ended";
        dialog->reject();
    });
    window->openPictureAction->trigger();
    // The form's fields start as designed.
    const std::pair<EditField *, const char *> fields[] = {
        {form().EditPopSize, "50"}, {form().EditLoopSize, "300"}, {form().EditCrossRate, "0.8"}, {form().EditMutationRate, "0.01"}};
    for (const auto &[field, text] : fields)
        EXPECT_EQ(field->text(), QLatin1String(text));
    EXPECT_EQ(form().EditPopSize->Tag, 50);
    EXPECT_EQ(form().EditCrossRate->Tag, 80);

    window->resetSettingsAction->trigger();
    const WindowSettings reset = window->currentSettings();
    EXPECT_FALSE(reset.robust);
    EXPECT_FALSE(form().isRobust());
    EXPECT_TRUE(reset.chartVisible && reset.legendVisible && reset.pictureViewVisible);
    EXPECT_TRUE(window->chartDock->isVisible());
    EXPECT_TRUE(reset.pictureFolder.isEmpty());
}

TEST(ShellSettings, ReadWhatWasWrittenAndDefaultWhatIsMissingOrForeign)
{
    QTemporaryDir folder;
    QSettings settings(folder.filePath("settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(readWindowSettings(settings).robust, WindowSettings{}.robust);

    WindowSettings written;
    written.pictureFolder = QStringLiteral("/pictures/h\u00e9re");
    written.outputFolder = QStringLiteral("/out");
    written.robust = true;
    written.chartVisible = false;
    written.geometry = QByteArray("\x01\x02\x00\xff", 4);
    written.search.parts.cornerOcclusion = false;
    written.search.parts.endWhenSure = false;
    written.search.parts.candidates = 5;
    written.search.restarts = 0;
    written.search.stallGenerations = 40;
    written.search.instances = 4;
    written.search.poses = {0.25, 3.5, -180.0, 180.0};
    writeWindowSettings(settings, written);
    settings.sync();
    QSettings again(folder.filePath("settings.ini"), QSettings::IniFormat);
    const WindowSettings read = readWindowSettings(again);
    EXPECT_EQ(read.pictureFolder, written.pictureFolder);
    EXPECT_EQ(read.templateFolder, QString());
    EXPECT_EQ(read.outputFolder, written.outputFolder);
    EXPECT_TRUE(read.robust);
    EXPECT_FALSE(read.chartVisible);
    EXPECT_TRUE(read.legendVisible);
    EXPECT_EQ(read.geometry, written.geometry);
    EXPECT_EQ(read.search, written.search);

    again.setValue(QStringLiteral("search/robust"), QStringLiteral("perhaps"));
    again.setValue(QStringLiteral("search/candidates"), 0);
    again.setValue(QStringLiteral("search/stall"), QStringLiteral("soon"));
    again.setValue(QStringLiteral("search/instances"), 0);
    again.setValue(QStringLiteral("search/scaleMin"), QStringLiteral("small"));
    again.setValue(QStringLiteral("search/angleMin"), 20.0);
    again.setValue(QStringLiteral("search/angleMax"), -20.0);
    const WindowSettings foreign = readWindowSettings(again);
    EXPECT_FALSE(foreign.robust) << "a value that is not ours is the default";
    EXPECT_EQ(foreign.search.parts.candidates, RobustSettings{}.parts.candidates);
    EXPECT_EQ(foreign.search.stallGenerations, RobustSettings{}.stallGenerations);
    EXPECT_EQ(foreign.search.instances, 1);
    EXPECT_EQ(foreign.search.poses, SearchedPoses) << "a range read only whole, MIN below MAX";
}

// Robust Mode searches with the components chosen in the dialog, until the
// defaults come back.
TEST_F(Shell, SearchSettingsDialogChoosesRobustModesComponents)
{
    window->setRobustMode(true);
    const SearchConfiguration preset = RobustSearch(721, 175);
    EXPECT_EQ(form().searchEngine().configuration().correlation, preset.correlation);
    whenDialogOpens<SearchSettingsDialog>([](SearchSettingsDialog *dialog) {
        dialog->occlusionBox->setChecked(false);
        dialog->pyramidBox->setChecked(false);
        EXPECT_FALSE(dialog->candidatesField->isEnabled()) << "candidates need the pyramid";
        dialog->pyramidBox->setChecked(true);
        dialog->restartsBySizeBox->setChecked(false);
        dialog->restartsField->setValue(0);
        // One population gives one candidate: more need restarts.
        EXPECT_FALSE(dialog->candidatesField->isEnabled());
        EXPECT_FALSE(dialog->instancesField->isEnabled());
        dialog->restartsField->setValue(1);
        EXPECT_TRUE(dialog->candidatesField->isEnabled());
        EXPECT_TRUE(dialog->instancesField->isEnabled());
        dialog->pyramidBox->setChecked(false);
        dialog->restartsField->setValue(3);
        dialog->stallField->setValue(9);
        dialog->instancesField->setValue(2);
        // A range backwards is named and cannot be taken.
        QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        dialog->angleMinField->setValue(30.0);
        EXPECT_FALSE(ok->isEnabled());
        dialog->angleMinField->setValue(-180.0);
        dialog->angleMaxField->setValue(180.0);
        dialog->scaleMinField->setValue(0.5);
        dialog->scaleMaxField->setValue(0.25);
        EXPECT_FALSE(ok->isEnabled());
        dialog->scaleMaxField->setValue(1.5);
        EXPECT_TRUE(ok->isEnabled());
        dialog->accept();
    });
    window->searchSettingsAction->trigger();
    const SearchConfiguration &chosen = form().searchEngine().configuration();
    EXPECT_FALSE(chosen.correlation.cornerOcclusion);
    EXPECT_FALSE(chosen.correlation.pyramid);
    EXPECT_EQ(chosen.correlation.candidates, 1);
    EXPECT_TRUE(chosen.correlation.mask && chosen.correlation.refine && chosen.correlation.matchBlur);
    EXPECT_EQ(chosen.instances, 2);
    EXPECT_EQ(chosen.restarts, 6) << "other copies are looked for with twice the restarts, as on the command line";
    EXPECT_EQ(chosen.run.stallGenerations, 9);
    EXPECT_EQ(chosen.poses, (PoseRange{0.5, 1.5, -180.0, 180.0}));
    // A run with them works and finishes an answer, labelled with its
    // presence in the large view; other instances are drawn only where present.
    setLoopSize(30);
    window->executeAction->trigger();
    EXPECT_TRUE(form().searchEngine().finishedAnswer());
    const std::vector<PlacementMark> &marks = window->pictureView->marks();
    ASSERT_FALSE(marks.empty());
    EXPECT_TRUE(marks.front().label.contains(QStringLiteral("confidence"))) << marks.front().label.toStdString();
    for (const PlacementMark &mark : marks) {
        if (mark.name.startsWith(QStringLiteral("Instance"))) {
            EXPECT_TRUE(mark.label.contains(QStringLiteral("present,"))) << mark.label.toStdString();
        }
    }

    // Cancel changes nothing; the exact search never changes.
    whenDialogOpens<SearchSettingsDialog>([](SearchSettingsDialog *dialog) {
        dialog->maskBox->setChecked(false);
        dialog->reject();
    });
    window->searchSettingsAction->trigger();
    EXPECT_TRUE(form().searchEngine().configuration().correlation.mask);
    window->setRobustMode(false);
    EXPECT_TRUE(form().searchEngine().configuration().isExact());

    window->resetSettingsAction->trigger();
    window->setRobustMode(true);
    EXPECT_EQ(form().searchEngine().configuration().correlation, preset.correlation);
    SearchRequest commandLine;
    commandLine.robust = true;
    EXPECT_EQ(form().searchEngine().configuration().restarts,
              resolveSearch(commandLine, 721, 175).configuration.restarts);
    EXPECT_EQ(form().searchEngine().configuration().poses, SearchedPoses);
}

// Every label with a shortcut takes its field as its buddy: without one the
// "&" shows as it is, and the shortcut goes nowhere.
TEST_F(Shell, EverySearchSettingsShortcutReachesAField)
{
    SearchSettingsDialog dialog{RobustSettings{}, nullptr};
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    for (const QLabel *label : labels) {
        if (label->text().contains(QLatin1Char('&'))) {
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
    }
}

// After any dialog the window has the keyboard again: F10 steps at once.
TEST_F(Shell, TheKeyboardComesBackToTheWindowAfterEveryDialog)
{
    const std::pair<const char *, std::function<void()>> dialogs[] = {
        {"seed", [] { whenDialogOpens<SeedDialog>([](SeedDialog *d) { d->reject(); }); }},
        {"search settings", [] { whenDialogOpens<SearchSettingsDialog>([](SearchSettingsDialog *d) { d->reject(); }); }},
        {"open picture", [] { whenDialogOpens<QFileDialog>([](QFileDialog *d) { d->reject(); }); }},
        {"export", [] { whenDialogOpens<QFileDialog>([](QFileDialog *d) { d->reject(); }); }},
        {"shortcuts", [] { whenDialogOpens<QMessageBox>([](QMessageBox *d) { d->accept(); }); }},
    };
    QAction *const actions[] = {window->seedAction, window->searchSettingsAction, window->openPictureAction,
                                window->exportResultAction, window->shortcutsAction};
    for (std::size_t i = 0; i < std::size(dialogs); ++i) {
        dialogs[i].second();
        actions[i]->trigger();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get())) << dialogs[i].first;
        const int before = form().generationCount();
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.get(), Qt::Key_F10);
        EXPECT_EQ(form().generationCount(), before + 1) << dialogs[i].first;
    }
}

// ---------------------------------------------------------------- search actions

TEST_F(Shell, StepMakesOneGenerationAndShowsItAsARunWould)
{
    auto replay = replayedSearch(SeedSlowSearch);
    for (int generation = 1; generation <= 3; ++generation) {
        window->stepAction->trigger();
        runGenerations(*replay, 1);
        EXPECT_EQ(stateOf(form().searchEngine()), stateOf(*replay));
        EXPECT_EQ(form().LblGeneration->text(), QString::asprintf("generation%03d", generation));
        EXPECT_EQ(window->generationStatus->text(), QStringLiteral("Generation %1").arg(generation));
    }
    EXPECT_EQ(window->history().records().size(), 4u);
    EXPECT_TRUE(window->executeAction->isEnabled());
    EXPECT_FALSE(window->stopAction->isEnabled());
}

TEST_F(Shell, RobustModeSearchesWithTheFineGenomeUntilItIsTurnedOff)
{
    const auto isFine = [this] {
        return dynamic_cast<const FinePlacementGenome *>(&form().searchEngine().population().Elite()) != nullptr;
    };
    window->robustAction->trigger();
    ASSERT_TRUE(window->robustAction->isChecked());
    EXPECT_TRUE(isFine());
    EXPECT_EQ(form().LblGeneration->Tag, 0);
    setLoopSize(40);
    form().Button1->click();
    EXPECT_TRUE(isFine());
    EXPECT_GT(form().LblGeneration->Tag, 0);
    EXPECT_TRUE(window->placementStatus->text().startsWith(QStringLiteral("Best: centre (")));

    window->robustAction->trigger();
    EXPECT_FALSE(isFine());
    EXPECT_EQ(form().searchEngine().population().Count(), 50);
}

TEST_F(Shell, StopEndsTheRunAfterTheCurrentGeneration)
{
    setLoopSize(300);
    int shown = 0;
    bool stopEnabledDuringRun = false;
    form().onGeneration = [&, chain = form().onGeneration](const TPopulation &population) {
        chain(population);
        if (++shown == 7) {
            stopEnabledDuringRun = window->stopAction->isEnabled();
            QTest::keyClick(window.get(), Qt::Key_Escape);
        }
    };
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_TRUE(stopEnabledDuringRun);
    EXPECT_FALSE(form().isRunning());
    EXPECT_EQ(form().LblGeneration->Tag, 7);
    EXPECT_EQ(form().LblGeneration->text(), "generation007");
    EXPECT_TRUE(form().Button1->isEnabled());
    // The next run starts afresh, not stopped at once.
    setLoopSize(2);
    form().onGeneration = nullptr;
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_EQ(form().LblGeneration->Tag, 9);
}

struct CloseCase {
    const char *name;
    bool stopAfterClose;
    bool windowLost; // the native window destroyed instead of a close request
    int expectedGenerations;
};

class CloseDuringARun : public Shell, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDuringARun, EndsTheWindowWhenTheRunEnds)
{
    const CloseCase &c = GetParam();
    setLoopSize(12);
    int shown = 0;
    bool visibleAfterRequest = false;
    form().onGeneration = [&, chain = form().onGeneration](const TPopulation &population) {
        chain(population);
        if (++shown != 4)
            return;
        if (c.windowLost)
            window->nativeWindowLost();
        else
            window->close();
        visibleAfterRequest = window->isVisible();
        if (c.stopAfterClose)
            window->stopAction->trigger();
    };
    window->executeAction->trigger();
    EXPECT_TRUE(visibleAfterRequest);
    EXPECT_EQ(form().LblGeneration->Tag, c.expectedGenerations);
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CloseDuringARun,
    ::testing::Values(CloseCase{"CloseWaitsForTheRun", false, false, 12},
                      CloseCase{"StopMakesTheEndComeNow", true, false, 4},
                      CloseCase{"LostWindowStopsAfterTheCurrentGeneration", false, true, 4}),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

TEST_F(Shell, LostWindowWhileIdleClosesAtOnce)
{
    window->nativeWindowLost();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

// ---------------------------------------------------------------- seeds

// Without a given seed the window's search starts as the program always has:
// from the clock's tick count and today's day number, shown so that the run
// can be repeated.
TEST(ShellStart, AWindowWithoutASeedIsSeededFromTheClock)
{
    const std::uint32_t ticksBefore = TickCount();
    MainWindow window;
    const std::array<std::uint32_t, 4> key = window.form->searchEngine().clockKey();
    EXPECT_EQ(key[1], LocalDayNumber());
    EXPECT_LT(key[0] - ticksBefore, 600000u) << "ticks of the window's start";
    EXPECT_EQ(key[2], key[0]);
    EXPECT_EQ(key[3], key[1]);
    EXPECT_EQ(window.seed(), (ClockSeed{key[0], key[1]}));

    // The same key gives the same first population as a search seeded with it.
    SearchEngine replay;
    replay.setPictures(StoredPicture(), StoredTemplate());
    replay.reseedWithClockKey(key[0], key[1]);
    replay.start(50);
    EXPECT_EQ(stateOf(window.form->searchEngine()), stateOf(replay));
}

TEST_F(Shell, SeedDialogSetsTheSeedShownAndTheClockButtonOffersANumber)
{
    EXPECT_EQ(window->seedStatus->text(), QStringLiteral("Seed %1").arg(SeedSlowSearch));
    whenDialogOpens<SeedDialog>([](SeedDialog *dialog) {
        dialog->clockButton->click();
        EXPECT_TRUE(parseSeedText(dialog->seedField->text()).has_value());
        dialog->seedField->setText(QStringLiteral("12x"));
        EXPECT_FALSE(dialog->okButton->isEnabled());
        dialog->seedField->setText(QStringLiteral("4000000000/45000"));
        dialog->okButton->click();
    });
    window->seedAction->trigger();
    EXPECT_EQ(window->seed(), (ClockSeed{4000000000u, 45000u}));
    EXPECT_EQ(window->seedStatus->text(), QStringLiteral("Seed 4000000000/45000"));
    EXPECT_EQ(form().searchEngine().clockKey(), (std::array<std::uint32_t, 4>{4000000000u, 45000u, 4000000000u, 45000u}));

    whenDialogOpens<SeedDialog>([](SeedDialog *dialog) { dialog->reject(); });
    window->seedAction->trigger();
    EXPECT_EQ(window->seed(), (ClockSeed{4000000000u, 45000u}));
}

TEST_F(Shell, TheSameSeedChosenTwiceGivesTheSameRun)
{
    setLoopSize(25);
    std::vector<std::vector<GenerationRecord>> runs;
    for (int attempt = 0; attempt < 2; ++attempt) {
        whenDialogOpens<SeedDialog>([](SeedDialog *dialog) {
            dialog->seedField->setText(QStringLiteral("777"));
            dialog->okButton->click();
        });
        window->seedAction->trigger();
        window->executeAction->trigger();
        runs.push_back(window->history().records());
        // Something else in between, so the second seed has work to do.
        window->stepAction->trigger();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_EQ(runs[0][i].traceLine, runs[1][i].traceLine) << "generation " << i;
}

TEST(SeedText, ReadsWhatItWritesAndRefusesTheRest)
{
    for (const ClockSeed seed : {ClockSeed{0, 0}, ClockSeed{26, 0}, ClockSeed{4294967295u, 0}, ClockSeed{1800000, 46372}}) {
        EXPECT_EQ(parseSeedText(seedText(seed)), seed);
        EXPECT_EQ(parseSeedText(QStringLiteral("  %1 ").arg(seedText(seed))), seed);
    }
    EXPECT_EQ(seedText(ClockSeed{26, 0}), "26");
    for (const char *bad : {"", "-1", "4294967296", "1/2/3", "12a", "1.5", "/4", "+7"})
        EXPECT_FALSE(parseSeedText(QString::fromLatin1(bad)).has_value()) << bad;
}

// ---------------------------------------------------------------- chart and status

TEST_F(Shell, ChartHoldsBestAndMeanOfEveryGenerationOfASeededRunAndClearsOnReset)
{
    setLoopSize(20);
    auto replay = replayedSearch(SeedSlowSearch);
    window->executeAction->trigger();
    const std::vector<GenerationRecord> &records = window->history().records();
    ASSERT_EQ(records.size(), 21u);
    for (int generation = 0; generation <= 20; ++generation) {
        const TPopulation &population = replay->population();
        double sum = 0.0;
        for (int i = 0; i < population.Count(); ++i)
            sum += population.Items(i).Fitness();
        EXPECT_EQ(records[generation].generation, generation);
        EXPECT_EQ(records[generation].best, population.Elite().Fitness()) << generation;
        EXPECT_EQ(records[generation].mean, sum / population.Count()) << generation;
        runGenerations(*replay, 1);
    }
    EXPECT_TRUE(window->rateStatus->text().contains(QRegularExpression("^[0-9]+ evaluations/s$")))
        << window->rateStatus->text().toStdString();

    // The chart draws both lines in their colours.
    const QImage chart = window->chart->grab().toImage();
    int best = 0;
    int mean = 0;
    for (int y = 0; y < chart.height(); ++y) {
        for (int x = 0; x < chart.width(); ++x) {
            best += chart.pixel(x, y) == ChartBestColour.rgb();
            mean += chart.pixel(x, y) == ChartMeanColour.rgb();
        }
    }
    EXPECT_GT(best, 100);
    EXPECT_GT(mean, 100);

    window->resetAction->trigger();
    EXPECT_EQ(window->history().records().size(), 1u);
}

TEST_F(Shell, StatusShowsTheBestPlacementByItsCentreScaleAndSignedAngle)
{
    auto &elite = const_cast<TGenoTypeMatch &>(
        static_cast<const TGenoTypeMatch &>(form().searchEngine().population().Elite()));
    for (const auto &[angle, shown] : {std::pair{350.5, "-9.5"}, std::pair{4.3, "+4.3"}}) {
        elite.FPosX = 100;
        elite.FPosY = 20;
        elite.FScale = 1.5;
        elite.FAngle = angle;
        window->form->onPopulationStarted(); // shows the status anew
        EXPECT_EQ(window->placementStatus->text().toStdString(),
                  QStringLiteral("Best: centre (116.0, 36.0), scale 1.500, angle %1\u00b0").arg(QLatin1String(shown)).toStdString());
    }
}

// ---------------------------------------------------------------- legend

TEST_F(Shell, LegendLiesOverThePictureCornerWithoutTouchingTheFormsPixels)
{
    const QRect surface(form().PaintBox1->mapTo(window.get(), QPoint(0, 0)), form().PaintBox1->size());
    const QRect expected = LegendRect(surface.size()).translated(surface.topLeft());
    EXPECT_EQ(window->legend->geometry(), expected);
    EXPECT_EQ(QApplication::widgetAt(window->mapToGlobal(expected.center())), form().PaintBox1)
        << "the legend lets the mouse through";

    QImage legendAlone(LegendSize(), QImage::Format_RGB32);
    {
        QPainter canvas(&legendAlone);
        DrawLegend(canvas, QPoint(0, 0));
    }
    // Over the picture after a generation repainted the surface at once.
    window->stepAction->trigger();
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(expected), legendAlone);
    // The surface itself still draws only the search.
    const QImage drawn = form().PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const TEvalFitness &evaluator = form().searchEngine().evaluator();
    EXPECT_EQ(drawn, RenderSearchResult(evaluator.FGrayPicture, form().searchEngine().population(), TRect{0, 0, 32, 32}));

    window->legendAction->trigger();
    EXPECT_FALSE(window->legend->isVisible());
}

} // namespace
