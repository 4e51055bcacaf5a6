// The window program's command line: gamatch [PICTURE [TEMPLATE]] with
// --robust, --seed, --help and --version. Parsed before any window or
// display exists, so that help and version print without one.
#pragma once

#include "SeedText.h"

#include <QString>
#include <QStringList>

#include <optional>

struct WindowCommandLine {
    enum class Action { OpenWindow, PrintHelp, PrintVersion, Refuse };
    Action action = Action::OpenWindow;
    // Empty: the stored picture (template).
    QString picturePath;
    QString templatePath;
    bool robust = false;
    // None: from the clock, as the program starts.
    std::optional<ClockSeed> seed;
    // With Refuse: one line naming the problem. With PrintHelp or
    // PrintVersion: the text to print.
    QString text;
};

// `arguments` starts with the program's name, as argv does.
WindowCommandLine parseWindowCommandLine(const QStringList &arguments);
