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

// The items of one menu. Each shortcut works wherever the focus is in the
// window, a parameter field included.
class MenuItems {
public:
    MenuItems(QMenu *menu, QObject *owner)
        : menu(menu)
        , owner(owner)
    {
    }

    template <typename Handler>
    QAction *add(const char *text, QKeySequence shortcut, Handler handler)
    {
        QAction *action = menu->addAction(QString::fromUtf8(text));
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, owner, handler);
        return action;
    }

    QMenu *const menu;

private:
    QObject *owner;
};

FileQuestion opening(const char *title)
{
    return {false, QString::fromUtf8(title), {}, {}, {}};
}

FileQuestion saving(const char *title, const char *filter, const char *suffix)
{
    return {true, QString::fromUtf8(title), QString::fromUtf8(filter), QString::fromUtf8(suffix), {}};
}

} // namespace

void MainWindow::buildFileMenu()
{
    MenuItems file(menuBar()->addMenu(QStringLiteral("&File")), this);
    // Asks for a file as `question` says, then does `act` with it.
    const auto item = [this, &file](const char *text, QKeySequence shortcut, std::function<FileQuestion()> question,
                                    QString *folder, bool (MainWindow::*act)(const QString &)) {
        return file.add(text, shortcut, [this, question, folder, act] {
            const FocusReturn focusBack(this);
            if (const QString path = askForFile(this, question(), *folder); !path.isEmpty())
                (this->*act)(path);
        });
    };
    commands.openPicture = item("Open &Picture\u2026", QKeySequence(Qt::CTRL | Qt::Key_O),
                                [] { return opening("Open Picture"); }, &pictureFolder, &MainWindow::openPicture);
    commands.openTemplate = item("Open &Template\u2026", QKeySequence(Qt::CTRL | Qt::Key_T),
                                 [] { return opening("Open Template"); }, &templateFolder, &MainWindow::openTemplate);
    file.menu->addSeparator();
    commands.saveAnnotated = item("Save &Annotated Image\u2026", QKeySequence(Qt::CTRL | Qt::Key_S),
                                  [] { return saving("Save Annotated Image", "PNG images (*.png)", "png"); },
                                  &outputFolder, &MainWindow::saveAnnotatedImage);
    commands.saveTrace = item("Save T&race (CSV)\u2026", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                              [] { return saving("Save Trace", "CSV files (*.csv)", "csv"); }, &outputFolder,
                              &MainWindow::saveTrace);
    commands.exportResult = item("&Export Result\u2026", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                                 [this] {
                                     FileQuestion question = saving("Export Result", "JSON files (*.json)", "json");
                                     question.suggestedName = suggestedResultName();
                                     return question;
                                 },
                                 &outputFolder, &MainWindow::exportResult);
    file.menu->addSeparator();
    commands.quit = file.add("&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
}

void MainWindow::buildSearchMenu()
{
    MenuItems search(menuBar()->addMenu(QStringLiteral("&Search")), this);
    commands.execute = search.add("&Execute", QKeySequence(Qt::Key_F5), [this] { searchForm->Execute(); });
    commands.step = search.add("S&tep One Generation", QKeySequence(Qt::Key_F10),
                               [this] { searchForm->StepOneGeneration(); });
    commands.stop = search.add("St&op", QKeySequence(Qt::Key_Escape), [this] { searchForm->RequestStop(); });
    commands.reset = search.add("&Reset", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { searchForm->ResetPopulation(); });
    search.menu->addSeparator();
    commands.seed = search.add("See&d\u2026", QKeySequence(), [this] { chooseSeed(); });
    commands.robust = search.add("Ro&bust Mode", QKeySequence(), [this](bool on) { setRobustMode(on); });
    commands.robust->setCheckable(true);
}

void MainWindow::buildViewMenu()
{
    MenuItems view(menuBar()->addMenu(QStringLiteral("&View")), this);
    commands.zoomIn = view.add("Zoom &In", QKeySequence(QKeySequence::ZoomIn), [this] { largeView->zoomIn(); });
    commands.zoomOut = view.add("Zoom &Out", QKeySequence(QKeySequence::ZoomOut), [this] { largeView->zoomOut(); });
    commands.fit = view.add("&Fit Picture", QKeySequence(Qt::CTRL | Qt::Key_0), [this] { largeView->fitPicture(); });
    commands.actualSize = view.add("&Actual Size", QKeySequence(Qt::CTRL | Qt::Key_1),
                                   [this] { largeView->showActualSize(); });
    commands.zoomToBest = view.add("Zoom to &Best", QKeySequence(Qt::CTRL | Qt::Key_2),
                                   [this] { largeView->zoomToEmphasised(); });
    view.menu->addSeparator();
    commands.pictureView = largeViewDock->toggleViewAction();
    commands.pictureView->setText(QStringLiteral("Large &Picture"));
    view.menu->addAction(commands.pictureView);
    commands.chart = fitnessDock->toggleViewAction();
    commands.chart->setText(QStringLiteral("Fitness &Chart"));
    view.menu->addAction(commands.chart);
    commands.legend = view.add("&Legend", QKeySequence(), [this](bool shown) { setLegendShown(shown); });
    commands.legend->setCheckable(true);
    commands.legend->setChecked(true);
}

void MainWindow::buildSettingsAndHelpMenus()
{
    MenuItems settings(menuBar()->addMenu(QStringLiteral("Se&ttings")), this);
    commands.searchSettings = settings.add("&Search Settings\u2026", QKeySequence(), [this] { chooseSearchSettings(); });
    commands.resetSettings = settings.add("&Reset to Defaults", QKeySequence(), [this] { applySettings(WindowSettings{}); });

    MenuItems help(menuBar()->addMenu(QStringLiteral("&Help")), this);
    commands.shortcuts = help.add("&Keyboard Shortcuts", QKeySequence(Qt::Key_F1), [this] { showShortcuts(); });
    commands.about = help.add("&About", QKeySequence(), [this] { showAbout(); });
}
