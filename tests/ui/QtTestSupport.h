// Shared by the window tests, whose main is QtTestMain.cpp.
#pragma once

#include "FormControls.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// Every Qt warning, critical or fatal message since the program started;
// tests clear it and expect it empty afterwards.
QStringList &qtWarnings();

// The text of the message box that `action` opens, which is closed at once;
// empty when none opens.
inline QString messageBoxDuring(const std::function<void()> &action)
{
    auto text = std::make_shared<QString>();
    QTimer::singleShot(0, [text] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
        }
    });
    action();
    QApplication::processEvents();
    return *text;
}

// Types as a user does: a click into the field, select all, the new text (an
// empty text deletes the selection). The focus stays in the field.
inline void typeInto(EditField *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

// Counts the events of the given types that reach the watched widgets, and
// calls onEvent with the widget for each, before the widget handles it.
class EventWatch : public QObject {
public:
    EventWatch(std::initializer_list<QWidget *> watched, std::initializer_list<QEvent::Type> types,
               std::function<void(QWidget *)> onEvent = {})
        : types(types)
        , onEvent(std::move(onEvent))
    {
        for (QWidget *widget : watched)
            widget->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (std::find(types.begin(), types.end(), event->type()) != types.end()) {
            ++count;
            if (onEvent)
                onEvent(static_cast<QWidget *>(watched));
        }
        return false;
    }

private:
    std::vector<QEvent::Type> types;
    std::function<void(QWidget *)> onEvent;
};
