// The window's menu commands, made once by MainWindow; they are enabled and
// checked there, and read by whoever drives the window.
#pragma once

class QAction;

struct WindowActions {
    QAction *openPicture = nullptr;
    QAction *openTemplate = nullptr;
    QAction *saveAnnotated = nullptr;
    QAction *saveTrace = nullptr;
    QAction *exportResult = nullptr;
    QAction *quit = nullptr;
    QAction *execute = nullptr;
    QAction *step = nullptr;
    QAction *stop = nullptr;
    QAction *reset = nullptr;
    QAction *seed = nullptr;
    QAction *robust = nullptr;
    QAction *zoomIn = nullptr;
    QAction *zoomOut = nullptr;
    QAction *fit = nullptr;
    QAction *actualSize = nullptr;
    QAction *zoomToBest = nullptr;
    QAction *pictureView = nullptr;
    QAction *chart = nullptr;
    QAction *legend = nullptr;
    QAction *searchSettings = nullptr;
    QAction *resetSettings = nullptr;
    QAction *shortcuts = nullptr;
    QAction *about = nullptr;
};
