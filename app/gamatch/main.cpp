#include "MainWindow.h"
#include "OutOfMemory.h"
#include "WindowCommandLine.h"

#include <QApplication>

#include <cstdio>

namespace {

// False when the text could not be written whole (a full disk, a closed pipe).
bool print(std::FILE *out, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out)
               == static_cast<std::size_t>(bytes.size())
        && std::fflush(out) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    endOnOutOfMemory("gamatch");
    // Parsed before the application object, which needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const WindowCommandLine line = parseWindowCommandLine(arguments);
    switch (line.action) {
    case WindowCommandLine::Action::PrintHelp:
    case WindowCommandLine::Action::PrintVersion:
        return print(stdout, line.text) ? 0 : 1;
    case WindowCommandLine::Action::Refuse:
        print(stderr, QStringLiteral("gamatch: %1 (try --help)\n").arg(line.text));
        return 2;
    case WindowCommandLine::Action::OpenWindow:
        break;
    }

    QApplication app(argc, argv);
    // Where QSettings keeps what the window remembers.
    QCoreApplication::setOrganizationName(QStringLiteral("gamatch"));
    QCoreApplication::setApplicationName(QStringLiteral("gamatch"));
    MainWindow window(nullptr, line.seed);
    window.restoreSettings();
    window.show();
    window.openFiles(line.picturePath, line.templatePath);
    if (line.robust)
        window.setRobustMode(true);
    // The search of the opened files and mode starts from the seed asked for.
    if (line.seed)
        window.startFromSeed(*line.seed);
    return app.exec();
}
