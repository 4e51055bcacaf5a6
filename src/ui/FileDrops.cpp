#include "FileDrops.h"

#include "Unit1.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

// The single local file a drag carries, or nothing.
QString droppedFile(const QMimeData *mime)
{
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().front().isLocalFile())
        return {};
    return mime->urls().front().toLocalFile();
}

} // namespace

FileDrops::FileDrops(QWidget &window, const TForm1 &form, std::function<void(Target, const QString &)> open)
    : QObject(&window)
    , window(window)
    , form(form)
    , open(std::move(open))
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

FileDrops::Target FileDrops::targetAt(QPoint position) const
{
    if (form.isRunning())
        return Target::None;
    const auto inWindow = [this](const QWidget *control) {
        return QRect(control->mapTo(&window, QPoint(0, 0)), control->size());
    };
    if (inWindow(form.PaintBox1).contains(position))
        return Target::Picture;
    if (inWindow(form.Image2).united(inWindow(form.Label8)).contains(position))
        return Target::Template;
    return Target::None;
}

bool FileDrops::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &window)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        if (!droppedFile(enter->mimeData()).isEmpty())
            enter->acceptProposedAction();
        return true;
    }
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        if (!droppedFile(move->mimeData()).isEmpty() && targetAt(move->position().toPoint()) != Target::None)
            move->acceptProposedAction();
        else
            move->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = droppedFile(drop->mimeData());
        const Target target = targetAt(drop->position().toPoint());
        if (path.isEmpty() || target == Target::None) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        open(target, path);
        return true;
    }
    default:
        return false;
    }
}
