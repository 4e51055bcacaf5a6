// The window's menus and their shortcuts: what each item asks for and which
// of the window's commands it calls.
#include "MainWindow.h"

#include "FileDialog.h"
#include "FocusReturn.h"
#include "PictureView.h"
#include "Unit1.h"
#include "WindowSettings.h"

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>

#include <functional>

namespace {

// A menu item whose shortcut works wherever the focus is in the window, a
// parameter field included.
template <typename Handler>
QAction *addItem(QMenu *menu, QObject *owner, const QString &text, QKeySequence shortcut, Handler handler)
{
    QAction *action = menu->addAction(text);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, owner, handler);
    return action;
}

} // namespace

void MainWindow::buildFileMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    // Asks for a file as `question` says, then does `act` with it.
    const auto item = [this, file](const QString &text, QKeySequence shortcut, std::function<FileQuestion()> question,
                                   QString *folder, bool (MainWindow::*act)(const QString &)) {
        return addItem(file, this, text, shortcut, [this, question, folder, act] {
            const FocusReturn focusBack(this);
            if (const QString path = askForFile(this, question(), *folder); !path.isEmpty())
                (this->*act)(path);
        });
    };
    const auto opening = [](const QString &title) { return [title] { return FileQuestion{false, title, {}, {}, {}}; }; };
    const auto saving = [](const QString &title, const QString &filter, const QString &suffix) {
        return [=] { return FileQuestion{true, title, filter, suffix, {}}; };
    };
    commands.openPicture = item(QStringLiteral("Open &Picture\u2026"), QKeySequence(Qt::CTRL | Qt::Key_O),
                                opening(QStringLiteral("Open Picture")), &pictureFolder, &MainWindow::openPicture);
    commands.openTemplate = item(QStringLiteral("Open &Template\u2026"), QKeySequence(Qt::CTRL | Qt::Key_T),
                                 opening(QStringLiteral("Open Template")), &templateFolder, &MainWindow::openTemplate);
    file->addSeparator();
    commands.saveAnnotated = item(QStringLiteral("Save &Annotated Image\u2026"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                  saving(QStringLiteral("Save Annotated Image"), QStringLiteral("PNG images (*.png)"),
                                         QStringLiteral("png")),
                                  &outputFolder, &MainWindow::saveAnnotatedImage);
    commands.saveTrace = item(QStringLiteral("Save T&race (CSV)\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                              saving(QStringLiteral("Save Trace"), QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv")),
                              &outputFolder, &MainWindow::saveTrace);
    commands.exportResult = item(QStringLiteral("&Export Result\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                                 [this] {
                                     return FileQuestion{true, QStringLiteral("Export Result"),
                                                         QStringLiteral("JSON files (*.json)"), QStringLiteral("json"),
                                                         suggestedResultName()};
                                 },
                                 &outputFolder, &MainWindow::exportResult);
    file->addSeparator();
    commands.quit = addItem(file, this, QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
}

void MainWindow::buildSearchMenu()
{
    QMenu *search = menuBar()->addMenu(QStringLiteral("&Search"));
    commands.execute = addItem(search, this, QStringLiteral("&Execute"), QKeySequence(Qt::Key_F5), [this] { searchForm->Execute(); });
    commands.step = addItem(search, this, QStringLiteral("S&tep One Generation"), QKeySequence(Qt::Key_F10),
                            [this] { searchForm->StepOneGeneration(); });
    commands.stop = addItem(search, this, QStringLiteral("St&op"), QKeySequence(Qt::Key_Escape), [this] { searchForm->RequestStop(); });
    commands.reset = addItem(search, this, QStringLiteral("&Reset"), QKeySequence(Qt::CTRL | Qt::Key_R),
                             [this] { searchForm->ResetPopulation(); });
    search->addSeparator();
    commands.seed = addItem(search, this, QStringLiteral("See&d\u2026"), QKeySequence(), [this] { chooseSeed(); });
    commands.robust = addItem(search, this, QStringLiteral("Ro&bust Mode"), QKeySequence(), [this](bool on) { setRobustMode(on); });
    commands.robust->setCheckable(true);
}

void MainWindow::buildViewMenu()
{
    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    commands.zoomIn = addItem(view, this, QStringLiteral("Zoom &In"), QKeySequence(QKeySequence::ZoomIn), [this] { largeView->zoomIn(); });
    commands.zoomOut = addItem(view, this, QStringLiteral("Zoom &Out"), QKeySequence(QKeySequence::ZoomOut), [this] { largeView->zoomOut(); });
    commands.fit = addItem(view, this, QStringLiteral("&Fit Picture"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { largeView->fitPicture(); });
    commands.actualSize = addItem(view, this, QStringLiteral("&Actual Size"), QKeySequence(Qt::CTRL | Qt::Key_1),
                                  [this] { largeView->showActualSize(); });
    commands.zoomToBest = addItem(view, this, QStringLiteral("Zoom to &Best"), QKeySequence(Qt::CTRL | Qt::Key_2),
                                  [this] { largeView->zoomToEmphasised(); });
    view->addSeparator();
    commands.pictureView = largeViewDock->toggleViewAction();
    commands.pictureView->setText(QStringLiteral("Large &Picture"));
    view->addAction(commands.pictureView);
    commands.chart = fitnessDock->toggleViewAction();
    commands.chart->setText(QStringLiteral("Fitness &Chart"));
    view->addAction(commands.chart);
    commands.legend = addItem(view, this, QStringLiteral("&Legend"), QKeySequence(), [this](bool shown) { setLegendShown(shown); });
    commands.legend->setCheckable(true);
    commands.legend->setChecked(true);
}

void MainWindow::buildSettingsAndHelpMenus()
{
    QMenu *settings = menuBar()->addMenu(QStringLiteral("Se&ttings"));
    commands.searchSettings = addItem(settings, this, QStringLiteral("&Search Settings\u2026"), QKeySequence(),
                                      [this] { chooseSearchSettings(); });
    commands.resetSettings = addItem(settings, this, QStringLiteral("&Reset to Defaults"), QKeySequence(),
                                     [this] { applySettings(WindowSettings{}); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    commands.shortcuts = addItem(help, this, QStringLiteral("&Keyboard Shortcuts"), QKeySequence(Qt::Key_F1), [this] { showShortcuts(); });
    commands.about = addItem(help, this, QStringLiteral("&About"), QKeySequence(), [this] { showAbout(); });
}
