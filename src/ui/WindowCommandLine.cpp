/*
 * Turns the argument list into one WindowCommandLine that says whether to open a window, print a
 * text or refuse. Checks run in a fixed order and the first that applies returns: parse errors,
 * help, version, surplus files, then the seed. It neither prints nor exits itself; the caller acts
 * on the action and text it gets back.
 */
#include "WindowCommandLine.h"

#include <QCommandLineParser>

namespace {

const QString ProgramName = QStringLiteral("gamatch");

QString helpText(const QCommandLineParser &parser)
{
    // QCommandLineParser names the application object's program, which does
    // not exist yet.
    return parser.helpText().replace(QStringLiteral("<executable_name>"), ProgramName);
}

} // namespace

WindowCommandLine parseWindowCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds where the template lies in the picture with a genetic algorithm and shows the\n"
                       "search live. Without files, the stored 721 x 175 picture and 32 x 32 template."));
    // The brackets are split over the two syntax strings, which the usage line joins into
    // "[PICTURE [TEMPLATE]]": a template can be given only after a picture.
    parser.addPositionalArgument(QStringLiteral("PICTURE"), QStringLiteral("picture to search in (PNG, BMP, JPEG...)"),
                                 QStringLiteral("[PICTURE"));
    parser.addPositionalArgument(QStringLiteral("TEMPLATE"), QStringLiteral("template to look for"),
                                 QStringLiteral("[TEMPLATE]]"));
    const QCommandLineOption robust(QStringLiteral("robust"),
                                    QStringLiteral("start in Robust Mode, the search for photographs"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("the first search's seed: S, or TICK/DAY as the status bar shows it"),
                                  QStringLiteral("S"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("show this help and exit"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("show the version and exit"));
    parser.addOptions({robust, seed, help, version});

    WindowCommandLine line;
    // parse() only reports an error, where process() would print it and end the program.
    if (!parser.parse(arguments)) {
        line.action = WindowCommandLine::Action::Refuse;
        line.text = parser.errorText();
        return line;
    }
    // Asked before the files and the seed are checked, so --help still prints when those are
    // wrong, and it wins over --version.
    if (parser.isSet(help)) {
        line.action = WindowCommandLine::Action::PrintHelp;
        line.text = helpText(parser);
        return line;
    }
    if (parser.isSet(version)) {
        line.action = WindowCommandLine::Action::PrintVersion;
        line.text = ProgramName + QStringLiteral(" ") + QStringLiteral(GAMATCH_VERSION) + QLatin1Char('\n');
        return line;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 2) {
        line.action = WindowCommandLine::Action::Refuse;
        line.text = QStringLiteral("unexpected argument '%1'").arg(files[2]);
        return line;
    }
    if (parser.isSet(seed)) {
        line.seed = parseSeedText(parser.value(seed));
        // This tests for a parsed seed, not for a nonzero one: "--seed 0" gives {0, 0} and is
        // accepted.
        if (!line.seed) {
            line.action = WindowCommandLine::Action::Refuse;
            line.text = QStringLiteral("--seed: '%1' is not S or TICK/DAY (unsigned 32-bit numbers)")
                            .arg(parser.value(seed));
            return line;
        }
    }
    // value() gives an empty string past the end of the list, where files[0] would not be allowed;
    // with one file the template path stays empty.
    line.picturePath = files.value(0);
    line.templatePath = files.value(1);
    line.robust = parser.isSet(robust);
    return line;
}
