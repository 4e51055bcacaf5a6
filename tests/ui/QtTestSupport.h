// Shared by the window tests, whose main is QtTestMain.cpp.
#pragma once

#include <QStringList>

// Every Qt warning, critical or fatal message since the program started;
// tests clear it and expect it empty afterwards.
QStringList &qtWarnings();
