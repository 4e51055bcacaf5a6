// The desktop program around the main form: menus, shortcuts, opening and
// saving files, dropped files, a status bar, the fitness chart below the
// form and the legend over its picture. The form itself is left exactly as
// it is; the shell drives it through its buttons and its few hooks.
#pragma once

#include "ExportedResult.h"
#include "FitnessHistory.h"
#include "RobustSettings.h"
#include "SeedText.h"

#include <QImage>
#include <QMainWindow>

#include <memory>
#include <optional>

class FitnessChart;
class LegendOverlay;
class NativeWindowWatch;
class PictureView;
struct PlacementMark;
class QAction;
class QDockWidget;
class QLabel;
class TForm1;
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
    // Either path may be empty, keeping what is searched now; both are read
    // before either is used.
    bool openFiles(const QString &picturePath, const QString &templatePath);
    bool openTemplate(const QString &path);
    bool saveAnnotatedImage(const QString &path);
    bool saveTrace(const QString &path);
    // The answer and how the runs since the last reset went, as the JSON
    // object gamatch-cli --json prints (exportedResult), on one line.
    bool exportResult(const QString &path);
    QJsonObject result() const;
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
    void saveSettings() const;

    // The native window was destroyed from outside: the process ends, after
    // the current generation when a run is on.
    void nativeWindowLost();

    const FitnessHistory &history() const { return fitness; }

    TForm1 *form;
    FitnessChart *chart;
    QDockWidget *chartDock;
    PictureView *pictureView;
    QDockWidget *pictureDock;
    LegendOverlay *legend;
    QLabel *seedStatus;
    QLabel *generationStatus;
    // After a run that restarts: how many of its restarts it spent, and why it ended.
    QLabel *restartStatus;
    QLabel *rateStatus;
    QLabel *placementStatus;

    QAction *openPictureAction;
    QAction *openTemplateAction;
    QAction *saveAnnotatedAction;
    QAction *saveTraceAction;
    QAction *exportResultAction;
    QAction *quitAction;
    QAction *executeAction;
    QAction *stepAction;
    QAction *stopAction;
    QAction *resetAction;
    QAction *seedAction;
    QAction *robustAction = nullptr;
    QAction *zoomInAction;
    QAction *zoomOutAction;
    QAction *fitAction;
    QAction *actualSizeAction;
    QAction *zoomToBestAction;
    QAction *pictureViewAction;
    QAction *chartAction;
    QAction *legendAction;
    QAction *searchSettingsAction;
    QAction *resetSettingsAction;
    QAction *shortcutsAction;
    QAction *aboutAction;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class DropTarget { None, Picture, Template };

    void buildMenus();
    void buildStatusBar();
    void connectForm();
    bool usePictures(const QImage &picture, const QImage &templ, const QString &path);
    void showProblem(const QString &text);
    // Starts in `folder` and, when a file is chosen, sets it to that file's folder.
    QString askForFile(bool save, const QString &title, const QString &filter, const QString &suffix, QString &folder);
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
    DropTarget dropTargetAt(QPoint position) const;
    void placeLegend();
    void setRunning(bool running);
    void showStatus();
    // The search's outlines in the large view: the finished answer alone, or
    // the population as the form draws it.
    void showSearchInView();
    // A clicked outline's placement and fitness, in the status bar and a tooltip.
    void reportMark(const PlacementMark &mark);
    QSize templateSize() const;

    FitnessHistory fitness;
    QImage picture;
    QImage templ;
    ClockSeed currentSeed;
    QString pictureFolder;
    QString templateFolder;
    QString outputFolder;
    RobustSettings robustSettings;
    bool closeWhenRunEnds = false;
    qint64 runStartMs = 0;
    double runStartCpu = 0.0;
    WindowRuns runs;
    long long runEvaluations = 0;
    double evaluationsPerSecond = -1.0;
    std::unique_ptr<NativeWindowWatch> nativeWatch;
};
