// The window around the form: the form inside it, the files it opens and
// saves, the large view and the export.
#include "ShellTest.h"

namespace {

// ---------------------------------------------------------------- the form inside

TEST_F(Shell, HoldsTheFormUnchangedWithTheLegendAndChartOutsideIt)
{
    EXPECT_EQ(window->centralWidget(), &form());
    EXPECT_EQ(form().size(), QSize(731, 258));
    EXPECT_EQ(window->legend()->parentWidget(), window.get());
    EXPECT_FALSE(form().isAncestorOf(window->legend()));
    EXPECT_EQ(window->dockWidgetArea(window->chartDock()), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(window->chartDock()->isVisible());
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

    // Nothing given keeps what is searched; a file that cannot be read keeps
    // what it would have replaced, and the other is still opened.
    EXPECT_TRUE(window->openFiles({}, {}));
    const QImage secondTemplate = patterned({60, 50}, 4);
    const QString message = messageBoxDuring(
        [&] { EXPECT_FALSE(window->openFiles(files.filePath("missing.png"), writeImage("t2.png", secondTemplate))); });
    EXPECT_TRUE(message.contains("missing.png")) << message.toStdString();
    EXPECT_EQ(form().searchEngine().evaluator().FGrayPicture.size(), picture.size());
    EXPECT_EQ(form().searchEngine().evaluator().Templates(0).size(), secondTemplate.size());
}

TEST_F(Shell, OpeningAPictureAndATemplateSearchesThemWithANewPopulation)
{
    const QImage picture = patterned({300, 120}, 3);
    const QImage templ = patterned({24, 20}, 9);
    form().Button1->click(); // a counter and a history to be reset
    ASSERT_TRUE(window->openPicture(writeImage("picture.png", picture)));
    ASSERT_TRUE(window->openTemplate(writeImage("template.png", templ)));

    // The opened template becomes number 0, the one the window searches for.
    const TEvalFitness &evaluator = form().searchEngine().evaluator();
    EXPECT_EQ(evaluator.FGrayPicture.size(), picture.size());
    EXPECT_EQ(evaluator.Templates(0).size(), templ.size());
    // The form shows the gray picture that is searched, not the colours of the file.
    EXPECT_EQ(form().Image1->picture(), evaluator.FGrayPicture);
    // The designed boxes hold any size.
    EXPECT_EQ(form().Image1->size(), QSize(721, 175));
    EXPECT_EQ(form().Image2->size(), QSize(32, 32));
    EXPECT_EQ(form().LblGeneration->Tag, 0);
    // What remains is the record of the new population's generation 0; those of the run made by
    // the first click are gone.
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
    // 1442 is twice the box's width of 721, so the picture is drawn at half size and takes about
    // 88 of the box's 175 rows. Row 40 therefore lies in the picture and row 170 below it.
    ASSERT_TRUE(window->openPicture(writeImage("wide.png", patterned({1442, 175}, 1))));
    const QImage surface = form().PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Half the size: the lower half of the box is background.
    const QRgb background = form().palette().window().color().rgb();
    EXPECT_EQ(surface.pixel(10, 170), background);
    EXPECT_NE(surface.pixel(10, 40), background);
}

// One way a file can be unusable. The message must contain reasonPart, ignoring case; an empty one
// is contained in any text and so asks for no particular reason.
struct BadFile {
    const char *name;
    std::function<QString(Shell &)> write; // returns the path
    bool asTemplate;
    const char *reasonPart;
};

// Shell is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class BadFiles : public Shell, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, GiveAMessageNamingTheFileAndChangeNothing)
{
    const BadFile &c = GetParam();
    const QString path = c.write(*this);
    // State that a half-finished opening could disturb is copied first: every gene and fitness
    // with the elite, the picture shown and the length of the history.
    const PopulationState before = stateOf(form().searchEngine());
    const QImage shownBefore = form().Image1->picture();
    const std::size_t recordsBefore = window->history().records().size();

    // Starts as true, so the check below passes only if the call really ran and returned false.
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

// The first three cases cannot be read as images. The last one is a good image, refused as a
// template because its width of 800 exceeds the stored picture's 721.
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

    // The stored picture, 721 x 175, must still be searched after the refused drop.
    EXPECT_FALSE(drop(picturePath, centreOf(form().Button1))) << "a button takes no files";
    EXPECT_EQ(form().searchEngine().evaluator().FGrayPicture.size(), QSize(721, 175));

    // The place decides what a file becomes: on the drawing surface it is the picture, on the
    // small template image it is the template.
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
            window->actions().stop->trigger();
    };
    window->actions().execute->trigger();
    EXPECT_EQ(window->status().generation->text(), QStringLiteral("Generation 4, stopped"));
    ASSERT_TRUE(window->saveTrace(tracePath));
    EXPECT_EQ(lastTraceLine(), "interrupted,,,,,,");

    setLoopSize(2);
    window->actions().execute->trigger();
    EXPECT_EQ(window->status().generation->text(), QStringLiteral("Generation 6"));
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
    // The expected image is drawn here from the same population, with the 32 x 32 rectangle of the
    // stored template. PNG loses nothing, so the saved pixels must match exactly.
    QImage expected = RenderSearchResult(evaluator.FGrayPicture, form().searchEngine().population(), TRect{0, 0, 32, 32});
    AddLegend(expected);
    EXPECT_EQ(QImage(imagePath).convertToFormat(QImage::Format_RGB32), expected);

    QFile trace(tracePath);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = trace.readAll().split('\n');
    ASSERT_EQ(lines.size(), 1 + 5 + 1); // header, generations 0 to 4, the empty end
    EXPECT_EQ(lines[0], "generation,best_fitness,mean_fitness,x,y,scale,angle");
    // The header takes index 0, which puts generation 4 at index 5.
    EXPECT_TRUE(lines[5].startsWith("4,"));

    // A folder that does not exist makes the writing fail, and the user has to be told which file
    // it was.
    const QString message = messageBoxDuring([&] { window->saveTrace(QStringLiteral("/nonexistent/dir/t.csv")); });
    EXPECT_TRUE(message.contains("t.csv")) << message.toStdString();
}

// After a run that restarts the status bar says how many restarts it spent
// and why it ended, as the command line does; a step cut short says so, and
// the exact search shows nothing of restarts. LoopSize does not cut Robust
// Mode short.
TEST_F(Shell, TheStatusBarSaysHowARobustRunSpentItsRestarts)
{
    form().Execute();
    EXPECT_FALSE(window->status().restarts->isVisibleTo(window.get()));
    window->setRobustMode(true);
    const int restarts = form().searchEngine().configuration().restarts;
    EXPECT_FALSE(window->status().restarts->isVisibleTo(window.get())) << "nothing ran since the population began";
    form().StepOneGeneration();
    EXPECT_TRUE(window->status().restarts->isVisibleTo(window.get()));
    EXPECT_EQ(window->status().restarts->text(), QStringLiteral("Restarts 0 of at most %1, generations reached").arg(restarts));

    setLoopSize(30);
    form().Execute();
    const SearchOutcome &outcome = form().lastRunOutcome();
    ASSERT_TRUE(outcome.stalled);
    EXPECT_EQ(window->status().restarts->text(),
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
    window->actions().robust->trigger();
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
    EXPECT_TRUE(window->status().placement->text().startsWith(
        QStringLiteral("Best: centre (%1, %2)").arg(centreX, 0, 'f', 1).arg(centreY, 0, 'f', 1)))
        << window->status().placement->text().toStdString();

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
    PictureView *view = window->pictureView();
    EXPECT_TRUE(window->pictureDock()->isVisible());
    EXPECT_EQ(window->dockWidgetArea(window->pictureDock()), Qt::RightDockWidgetArea);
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
    // Serves as the test's suffix, so it may hold only letters, digits and underscores and must
    // differ between cases.
    const char *name;
    bool robust;
    QStringList cliArguments; // besides the seed and --json
};

class ExportedResult : public Shell, public ::testing::WithParamInterface<ExportCase> {};

// The window's run of a seed exports what the command line prints for it;
// only the times differ. Robust Mode runs the command line's search to its end.
TEST_P(ExportedResult, EqualsTheCommandLinesJsonForTheSameSeed)
{
    const ExportCase &c = GetParam();
    constexpr std::uint32_t Seed = 7;
    // As `gamatch [--robust] --seed 7` starts.
    startWindow(Seed);
    window->setRobustMode(c.robust);
    window->startFromSeed(ClockSeed{Seed, 0});
    window->actions().execute->trigger();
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
    ::testing::Values(ExportCase{"Exact", false, {}}, ExportCase{"Robust", true, {"--robust"}}),
    [](const ::testing::TestParamInfo<ExportCase> &info) { return std::string(info.param.name); });

} // namespace
