// Image files dropped on the form: on its picture they open as the
// picture, on its template (or the template's label) as the template.
// Watches the window's drag and drop events, which it takes; a drag of
// anything but one local file, elsewhere or during a run, is refused.
#pragma once

#include <QObject>

#include <functional>

class QString;
class QWidget;
class TForm1;

class FileDrops : public QObject {
public:
    enum class Target { None, Picture, Template };

    FileDrops(QWidget &window, const TForm1 &form, std::function<void(Target, const QString &)> open);

    // Where a drop at `position` in the window goes.
    Target targetAt(QPoint position) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &window;
    const TForm1 &form;
    std::function<void(Target, const QString &)> open;
};
