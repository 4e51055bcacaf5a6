#include "ProgramModules.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The modules start before the application object and finish after the
    // window is gone, so the evaluator outlives everything that uses it.
    ProgramModules modules;
    QApplication app(argc, argv);
    TForm1 form;
    form.show();
    return app.exec();
}
