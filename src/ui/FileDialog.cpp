#include "FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

const QString ImageFilter =
    QStringLiteral("Images (*.png *.bmp *.jpg *.jpeg *.gif *.pbm *.pgm *.ppm);;All files (*)");

} // namespace

QString askForFile(QWidget *parent, const FileQuestion &question, QString &folder)
{
    // A remembered name that is no folder (since replaced by a FIFO, say)
    // would be filled in as the file to open.
    const QString start = QFileInfo(folder).isDir() ? folder : QString();
    QFileDialog dialog(parent, question.title, start, question.filter.isEmpty() ? ImageFilter : question.filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(question.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(question.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(question.suffix);
    if (question.save && !question.suggestedName.isEmpty())
        dialog.selectFile(question.suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().front();
    // The folder of the file chosen, also when its path was typed elsewhere.
    folder = QFileInfo(chosen).absolutePath();
    return chosen;
}
