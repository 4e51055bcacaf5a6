#include "MainWindow.h"
#include "ProgramModules.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The modules start before the application object and finish after the
    // window is gone, so the evaluator outlives everything that uses it.
    ProgramModules modules;
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
