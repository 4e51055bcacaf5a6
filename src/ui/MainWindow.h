// The desktop program around the main form: menus, shortcuts, opening and
// saving files, dropped files, a status bar, the fitness chart below the
// form and the legend over its picture. The form itself is left exactly as
// it is; the shell drives it through its buttons and its few hooks.
#pragma once

#include "ExportedResult.h"
#include "FitnessHistory.h"
#include "PictureFiles.h"
#include "RobustSettings.h"
#include "RunClock.h"
#include "SeedText.h"
#include "WindowActions.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class FitnessChart;
class LegendOverlay;
class NativeWindowWatch;
class PictureView;
struct PlacementMark;
class QDockWidget;
class TForm1;
class WindowStatus;
struct WindowSettings;

class MainWindow : public QMainWindow {
public:
    // The form is made inside, its search seeded as TForm1 says; a
    // QApplication must exist.
    explicit MainWindow(QWidget *parent = nullptr, std::optional<ClockSeed> seed = std::nullopt);
    ~MainWindow() override;
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    // Each of these either does all it says or, after a message box that
    // names the file and the reason, changes nothing.
    bool openPicture(const QString &path);
    bool openTemplate(const QString &path);
    // Either path may be empty, keeping what is searched now; both are read
    // before either is used. A file that cannot be read is named and keeps
    // what it would have replaced; the other is still used.
    bool openFiles(const QString &picturePath, const QString &templatePath);
    bool saveAnnotatedImage(const QString &path);
    bool saveTrace(const QString &path);
    // The answer and how the runs since the last reset went, as the JSON
    // object gamatch-cli --json prints for the same run (exportedResult),
    // on one line.
    bool exportResult(const QString &path);
    QJsonObject result() const;
    // The name Export Result offers: the picture's, with .json.
    QString suggestedResultName() const;
    // Reseeds and makes a new population from the seed: the same seed gives
    // the same population and, with the same fields, the same run.
    void useSeed(ClockSeed seed);
    // As useSeed, but the population is the one a new search makes from the
    // seed: what `gamatch --seed S` starts with, so that its run equals
    // `gamatch-cli --seed S` in the same mode.
    void startFromSeed(ClockSeed seed);
    ClockSeed seed() const { return currentSeed; }

    // Robust Mode on or off, as the menu item does; a new population only
    // when the mode changes.
    void setRobustMode(bool on);
    void setLegendShown(bool shown);

    // What the window remembers between starts (WindowSettings); the form's
    // fields are never among them. Settings go to the application's QSettings
    // when the window closes; restoreSettings reads them (the program does so
    // as it starts), and applySettings(WindowSettings{}) is the reset.
    WindowSettings currentSettings() const;
    void applySettings(const WindowSettings &values);
    void restoreSettings();
    // False, after a message box naming the file, when they could not be written.
    bool saveSettings();

    // The native window was destroyed from outside: the process ends, after
    // the current generation when a run is on.
    void nativeWindowLost();

    const FitnessHistory &history() const { return fitness; }
    const WindowActions &actions() const { return commands; }
    const WindowStatus &status() const { return *statusLabels; }
    TForm1 *form() const { return searchForm; }
    FitnessChart *chart() const { return fitnessChart; }
    QDockWidget *chartDock() const { return fitnessDock; }
    PictureView *pictureView() const { return largeView; }
    QDockWidget *pictureDock() const { return largeViewDock; }
    LegendOverlay *legend() const { return legendOverlay; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildDocks();
    void buildFileMenu();
    void buildSearchMenu();
    void buildViewMenu();
    void buildSettingsAndHelpMenus();
    void connectForm();
    void showProblem(const QString &text);
    // True for no problem; otherwise false, after showing it.
    bool saidIfFailed(const QString &problem);
    // A size with room for the large view, within the screen.
    void placeByDefault();
    // The chart below the form, the large view beside both.
    void placeDocksByDefault();
    void chooseSeed();
    void chooseSearchSettings();
    // Robust Mode's components from now on; a new population when they
    // change while it is on.
    void useRobustSettings(const RobustSettings &settings);
    void showShortcuts();
    void showAbout();
    void placeLegend();
    void setRunning(bool running);
    void showStatus();
    // The search's outlines in the large view: the finished answer alone, or
    // the population as the form draws it.
    void showSearchInView();
    // A clicked outline's placement and fitness, in the status bar and a tooltip.
    void reportMark(const PlacementMark &mark);
    // What the command line's summary adds for these inputs and settings.
    ExportNotes exportNotes() const;

    TForm1 *searchForm;
    FitnessChart *fitnessChart = nullptr;
    QDockWidget *fitnessDock = nullptr;
    PictureView *largeView = nullptr;
    QDockWidget *largeViewDock = nullptr;
    LegendOverlay *legendOverlay = nullptr;
    WindowActions commands;
    std::unique_ptr<WindowStatus> statusLabels;

    FitnessHistory fitness;
    SearchedPictures searched;
    ClockSeed currentSeed;
    QString pictureFolder;
    QString templateFolder;
    QString outputFolder;
    RobustSettings robustSettings;
    RunClock runClock;
    int restartsThisRun = 0;
    WindowRuns runs;
    std::unique_ptr<NativeWindowWatch> nativeWatch;
};
