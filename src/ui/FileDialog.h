// The window's one way to ask for a file to open or to save: Qt's own
// dialog (the same on every desktop, and one a test can drive), started in
// the folder remembered for that kind of file.
#pragma once

#include <QString>

class QWidget;

struct FileQuestion {
    bool save = false;
    QString title;
    // Empty: the image files the window opens.
    QString filter;
    QString suffix;
    // Saving: the name offered, in the folder.
    QString suggestedName;
};

// The chosen path, or empty. `folder` starts the dialog when it is a
// folder (anything else, a FIFO's name included, is never filled in) and
// becomes the chosen file's folder, typed or browsed to.
QString askForFile(QWidget *parent, const FileQuestion &question, QString &folder);
