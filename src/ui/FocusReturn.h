// Gives the keyboard back to a window when a dialog of it closes: without a
// window manager, or with one that does not pass it back, the keys would
// otherwise go nowhere until the window is clicked.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

class FocusReturn {
public:
    explicit FocusReturn(QWidget *window)
        : window(window)
        , focused(QApplication::focusWidget())
    {
    }
    ~FocusReturn()
    {
        window->activateWindow();
        window->raise();
        if (focused != nullptr && window->isAncestorOf(focused))
            focused->setFocus(Qt::OtherFocusReason);
    }
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QWidget *window;
    QPointer<QWidget> focused;
};
