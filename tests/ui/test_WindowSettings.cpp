// What the window remembers, and the dialogs that change it.
#include "ShellTest.h"

namespace {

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
    window->actions().chart->trigger();
    window->actions().legend->trigger();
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
    window->actions().openPicture->trigger();
    ASSERT_TRUE(window->close());

    startWindow(SeedSlowSearch);
    window->restoreSettings();
    const WindowSettings restored = window->currentSettings();
    EXPECT_TRUE(window->actions().robust->isChecked());
    EXPECT_TRUE(form().isRobust());
    EXPECT_FALSE(window->chartDock()->isVisible());
    EXPECT_FALSE(window->legend()->isVisible());
    EXPECT_TRUE(window->pictureDock()->isVisible());
    EXPECT_EQ(window->size(), QSize(1234, 777));
    EXPECT_EQ(QDir(restored.pictureFolder), QDir(files.path()));
    whenDialogOpens<QFileDialog>([&](QFileDialog *dialog) {
        EXPECT_EQ(dialog->directory(), QDir(files.path())) << "the open dialog starts where the last one ended";
        dialog->reject();
    });
    window->actions().openPicture->trigger();
    // The form's fields start as designed.
    const std::pair<EditField *, const char *> fields[] = {
        {form().EditPopSize, "50"}, {form().EditLoopSize, "300"}, {form().EditCrossRate, "0.8"}, {form().EditMutationRate, "0.01"}};
    for (const auto &[field, text] : fields)
        EXPECT_EQ(field->text(), QLatin1String(text));
    EXPECT_EQ(form().EditPopSize->Tag, 50);
    EXPECT_EQ(form().EditCrossRate->Tag, 80);

    window->actions().resetSettings->trigger();
    const WindowSettings reset = window->currentSettings();
    EXPECT_FALSE(reset.robust);
    EXPECT_FALSE(form().isRobust());
    EXPECT_TRUE(reset.chartVisible && reset.legendVisible && reset.pictureViewVisible);
    EXPECT_TRUE(window->chartDock()->isVisible());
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
    written.search.parts.colour = true;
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
        dialog->colourBox->setChecked(true);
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
    window->actions().searchSettings->trigger();
    const SearchConfiguration &chosen = form().searchEngine().configuration();
    EXPECT_FALSE(chosen.correlation.cornerOcclusion);
    EXPECT_FALSE(chosen.correlation.pyramid);
    EXPECT_EQ(chosen.correlation.candidates, 1);
    EXPECT_TRUE(chosen.correlation.mask && chosen.correlation.refine && chosen.correlation.matchBlur);
    EXPECT_FALSE(chosen.correlation.colour) << "the stored template is gray, so the search reads gray";
    EXPECT_EQ(chosen.instances, 2);
    EXPECT_EQ(chosen.restarts, 6) << "other copies are looked for with twice the restarts, as on the command line";
    EXPECT_EQ(chosen.run.stallGenerations, 9);
    EXPECT_EQ(chosen.poses, (PoseRange{0.5, 1.5, -180.0, 180.0}));
    // A run with them works and finishes an answer, labelled with its
    // presence in the large view; other instances are drawn only where present.
    setLoopSize(30);
    window->actions().execute->trigger();
    EXPECT_TRUE(form().searchEngine().finishedAnswer());
    const std::vector<PlacementMark> &marks = window->pictureView()->marks();
    ASSERT_FALSE(marks.empty());
    EXPECT_TRUE(marks.front().label.contains(QStringLiteral("confidence"))) << marks.front().label.toStdString();
    for (const PlacementMark &mark : marks) {
        if (mark.name.startsWith(QStringLiteral("Instance"))) {
            EXPECT_TRUE(mark.label.contains(QStringLiteral(" present "))) << mark.label.toStdString();
        }
    }

    // Cancel changes nothing; the exact search never changes.
    whenDialogOpens<SearchSettingsDialog>([](SearchSettingsDialog *dialog) {
        dialog->maskBox->setChecked(false);
        dialog->reject();
    });
    window->actions().searchSettings->trigger();
    EXPECT_TRUE(form().searchEngine().configuration().correlation.mask);
    window->setRobustMode(false);
    EXPECT_TRUE(form().searchEngine().configuration().isExact());

    window->actions().resetSettings->trigger();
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
    QAction *const actions[] = {window->actions().seed, window->actions().searchSettings, window->actions().openPicture,
                                window->actions().exportResult, window->actions().shortcuts};
    for (std::size_t i = 0; i < std::size(dialogs); ++i) {
        dialogs[i].second();
        actions[i]->trigger();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get())) << dialogs[i].first;
        const int before = form().generationCount();
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.get(), Qt::Key_F10);
        EXPECT_EQ(form().generationCount(), before + 1) << dialogs[i].first;
    }
}

} // namespace
