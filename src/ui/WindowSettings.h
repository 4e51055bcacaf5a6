// What the window remembers between starts, read from and written to
// QSettings: the last folders, Robust Mode, which views are shown, and the
// window's geometry. The form's four fields are not among them: they start
// with their designed values every time.
#pragma once

#include "RobustSettings.h"

#include <QByteArray>
#include <QString>

class QSettings;

struct WindowSettings {
    // The folders the file dialogs last chose in; empty: the working folder.
    QString pictureFolder;
    QString templateFolder;
    QString outputFolder;
    bool robust = false;
    RobustSettings search;
    bool chartVisible = true;
    bool legendVisible = true;
    bool pictureViewVisible = true;
    // QMainWindow::saveGeometry and saveState; empty: the window's default.
    QByteArray geometry;
    QByteArray dockState;
};

// Values missing from `settings`, or of the wrong type, are the defaults.
WindowSettings readWindowSettings(QSettings &settings);
// Empty, or one message naming the settings file when it cannot be written
// (a read-only file or folder): the user is told, not left to find out.
QString writeWindowSettings(QSettings &settings, const WindowSettings &values);
