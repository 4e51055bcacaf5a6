// Robust Mode as a person exploring photographs uses it and then repeats
// the search from a script: every run of a seed is the command line's run of
// it, whatever came before, and Export Result writes what --json prints.
#include "ShellTest.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What gamatch-cli --json prints for these arguments, without the times.
QJsonObject commandLineRun(const QStringList &arguments)
{
    QProcess cli;
    cli.start(QStringLiteral(GAMATCH_CLI_PATH), QStringList{"--json", "--quiet"} + arguments);
    EXPECT_TRUE(cli.waitForFinished(120000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    QJsonObject summary = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    summary.remove(QStringLiteral("cpu_s"));
    summary.remove(QStringLiteral("wall_s"));
    return summary;
}

QJsonObject withoutTimes(QJsonObject summary)
{
    EXPECT_GE(summary.take(QStringLiteral("cpu_s")).toDouble(-1.0), 0.0);
    EXPECT_GE(summary.take(QStringLiteral("wall_s")).toDouble(-1.0), 0.0);
    return summary;
}

// Search Settings, chosen in the dialog as a person would.
void chooseInTheDialog(MainWindow &window, std::function<void(SearchSettingsDialog *)> choose)
{
    whenDialogOpens<SearchSettingsDialog>([choose](SearchSettingsDialog *dialog) {
        choose(dialog);
        dialog->accept();
    });
    window.actions().searchSettings->trigger();
}

void chooseInstancesInTheDialog(MainWindow &window, int instances)
{
    chooseInTheDialog(window, [instances](SearchSettingsDialog *dialog) { dialog->instancesField->setValue(instances); });
}

QImage colourPattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 11 + y * 3) % 256, (y * 7) % 256, ((x * y) / 5) % 256));
    return image;
}

class RobustMode : public Shell {
protected:
    void SetUp() override
    {
        startWindow(7);
        window->setRobustMode(true);
    }
};

struct Step {
    const char *name;
    std::function<void(MainWindow &)> act;
    QStringList cliArguments;
};

// The first run of a freshly opened window was always the command line's;
// so is every later one, after runs, resets, steps and changes of seed and
// instances (answer, evaluations, restarts and all).
TEST_F(RobustMode, EveryRunEqualsTheCommandLinesRunOfItsSeed)
{
    const QStringList seven{"--robust", "--seed", "7"};
    const QStringList three{"--robust", "--seed", "3"};
    const Step steps[] = {
        {"FirstRun", [](MainWindow &) {}, seven},
        {"RunAgain", [](MainWindow &) {}, seven},
        {"AfterAReset", [](MainWindow &w) { w.form()->ResetPopulation(); }, seven},
        {"AfterAStep", [](MainWindow &w) { w.form()->StepOneGeneration(); }, seven},
        // LoopSize is the exact search's: it cuts nothing short here.
        {"AfterASmallLoopSize", [](MainWindow &w) { w.form()->EditLoopSize->Tag = 3; }, seven},
        {"AfterASeedChange", [](MainWindow &w) { w.useSeed(ClockSeed{3, 0}); }, three},
        {"AfterAnInstancesChange", [](MainWindow &w) { chooseInstancesInTheDialog(w, 3); },
         three + QStringList{"--instances", "3"}},
        {"AfterAPoseChange",
         [](MainWindow &w) {
             chooseInTheDialog(w, [](SearchSettingsDialog *dialog) {
                 dialog->angleMinField->setValue(-90.0);
                 dialog->angleMaxField->setValue(90.0);
             });
         },
         three + QStringList{"--instances", "3", "--angle-range", "-90,90"}},
        {"AfterLeavingRobustModeAndComingBack",
         [](MainWindow &w) {
             w.setRobustMode(false);
             w.form()->Execute();
             w.setRobustMode(true);
         },
         three + QStringList{"--instances", "3", "--angle-range", "-90,90"}},
    };
    for (const Step &step : steps) {
        step.act(*window);
        form().Execute();
        const QJsonObject fromWindow = withoutTimes(window->result());
        EXPECT_EQ(fromWindow, commandLineRun(step.cliArguments))
            << step.name << ": " << QJsonDocument(fromWindow).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(fromWindow[QStringLiteral("evaluations")].toInteger(), form().searchEngine().evaluations()) << step.name;
    }
}

// With colour files and several instances the export holds the instances
// and the gray notes, as --json does, and offers the picture's name.
TEST_F(RobustMode, ExportEqualsTheCommandLinesJsonWithInstancesAndGrayNotes)
{
    const QImage picture = colourPattern({240, 150});
    const QString picturePath = files.filePath("colours.png");
    const QString templatePath = files.filePath("piece.png");
    ASSERT_TRUE(picture.save(picturePath));
    ASSERT_TRUE(picture.copy(60, 40, 28, 24).save(templatePath));
    ASSERT_TRUE(window->openFiles(picturePath, templatePath));
    chooseInstancesInTheDialog(*window, 2);
    window->startFromSeed(ClockSeed{5, 0});
    window->actions().execute->trigger();

    EXPECT_EQ(window->suggestedResultName(), QStringLiteral("colours.json"));
    QStringList offered;
    QTimer::singleShot(0, [&offered] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        offered = dialog->selectedFiles();
        dialog->reject();
    });
    window->actions().exportResult->trigger();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered.front().endsWith(QStringLiteral("/colours.json"))) << offered.front().toStdString();
    const QString exported = files.filePath("colours.json");
    ASSERT_TRUE(window->exportResult(exported));
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject fromWindow = withoutTimes(QJsonDocument::fromJson(file.readAll()).object());
    const QJsonObject fromCli = commandLineRun({"--picture", picturePath, "--template", templatePath, "--robust",
                                                "--seed", "5", "--instances", "2"});
    ASSERT_TRUE(fromCli.contains(QStringLiteral("instances")));
    ASSERT_TRUE(fromCli.contains(QStringLiteral("picture_gray")));
    ASSERT_TRUE(fromCli.contains(QStringLiteral("template_gray")));
    EXPECT_EQ(fromWindow, fromCli) << QJsonDocument(fromWindow).toJson(QJsonDocument::Compact).toStdString();
}

// With Colour chosen, the export words the gray notes as the command line's
// --colour does: the channels were correlated, not made gray.
TEST_F(RobustMode, ExportOfAColourSearchSaysTheChannelsWereCorrelatedAsTheCommandLine)
{
    const QImage picture = colourPattern({240, 150});
    const QString picturePath = files.filePath("colours.png");
    const QString templatePath = files.filePath("piece.png");
    ASSERT_TRUE(picture.save(picturePath));
    ASSERT_TRUE(picture.copy(60, 40, 28, 24).save(templatePath));
    ASSERT_TRUE(window->openFiles(picturePath, templatePath));
    chooseInTheDialog(*window, [](SearchSettingsDialog *dialog) { dialog->colourBox->setChecked(true); });
    window->startFromSeed(ClockSeed{5, 0});
    window->actions().execute->trigger();

    const QString exported = files.filePath("colours.json");
    ASSERT_TRUE(window->exportResult(exported));
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject fromWindow = withoutTimes(QJsonDocument::fromJson(file.readAll()).object());
    const QJsonObject fromCli =
        commandLineRun({"--picture", picturePath, "--template", templatePath, "--robust", "--colour", "--seed", "5"});
    ASSERT_TRUE(fromCli.value(QStringLiteral("colour")).toBool());
    EXPECT_EQ(fromWindow, fromCli) << QJsonDocument(fromWindow).toJson(QJsonDocument::Compact).toStdString();
}

// Esc ends a Robust Mode run after its current generation, and every face
// of the window says the run was stopped.
TEST_F(RobustMode, StopEndsTheRunAndTheExportSaysSo)
{
    int generations = 0;
    form().onGeneration = [&, chain = form().onGeneration](const TPopulation &population) {
        chain(population);
        if (++generations == 40)
            window->actions().stop->trigger();
    };
    window->actions().execute->trigger();
    EXPECT_TRUE(form().lastRunOutcome().stopped);
    EXPECT_EQ(form().lastRunOutcome().generationsRun, 40);
    EXPECT_TRUE(window->result()[QStringLiteral("interrupted")].toBool());
    EXPECT_TRUE(window->status().restarts->text().endsWith(QStringLiteral(", stopped")))
        << window->status().restarts->text().toStdString();
}

// An answer at an end of the angles searched: the status bar says which end
// and what to try in Search Settings, and the export carries the command
// line's note.
TEST_F(RobustMode, AnAnswerAtAnEndOfTheRangeSaysSoInTheStatusAndTheExport)
{
    // The stored template lies at +8.5 degrees, past this range's end.
    chooseInTheDialog(*window, [](SearchSettingsDialog *dialog) { dialog->angleMaxField->setValue(0.0); });
    form().Execute();
    EXPECT_TRUE(window->status().placement->text().endsWith(QStringLiteral(" \u2013 at the range's end")))
        << window->status().placement->text().toStdString();
    const QString tip = window->status().placement->toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("the scale lies at the range's end, 1; the angle lies at the range's "
                                              "end, +0 degrees: try scales 0.5 to 2 and angles -15 to 15")))
        << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral(" in Search Settings"))) << tip.toStdString();
    const QJsonObject exported = withoutTimes(window->result());
    EXPECT_TRUE(exported[QStringLiteral("range_limits")].toArray().contains(QStringLiteral("angle_max")));
    EXPECT_EQ(exported, commandLineRun({"--robust", "--seed", "7", "--angle-range", "-15,0"}));

    // Inside the range again, nothing more than before.
    chooseInTheDialog(*window, [](SearchSettingsDialog *dialog) { dialog->angleMaxField->setValue(15.0); });
    form().Execute();
    EXPECT_FALSE(window->status().placement->text().contains(QStringLiteral("range's end")));
    EXPECT_TRUE(window->status().placement->toolTip().isEmpty());
    EXPECT_FALSE(window->result().contains(QStringLiteral("range_note")));
}

} // namespace
