// The window and the files it is given: nothing blocks its thread, a path
// typed into the dialog teaches it that path's folder, and a settings file
// it cannot write is said.
#include "ShellTest.h"

#include <sys/stat.h>

namespace {

class WindowFiles : public Shell {
protected:
    QString fifo(const QString &name)
    {
        const QString path = files.filePath(name);
        EXPECT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }
};

// Opening a FIFO would wait for a writer on the window's own thread.
TEST_F(WindowFiles, AFifoIsRefusedWithoutBeingOpenedAndKeepsThePictures)
{
    const QString path = fifo(QStringLiteral("pipe.png"));
    const QImage shown = window->form()->Image1->picture();
    for (const bool asTemplate : {false, true}) {
        bool opened = true;
        const QString message =
            messageBoxDuring([&] { opened = asTemplate ? window->openTemplate(path) : window->openPicture(path); });
        EXPECT_FALSE(opened);
        EXPECT_TRUE(message.contains(QStringLiteral("pipe.png"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("not a regular file"))) << message.toStdString();
        EXPECT_EQ(window->form()->Image1->picture(), shown);
    }
}

// A remembered folder that has since become a FIFO is not filled in as the
// file to open: one Enter would open it.
TEST_F(WindowFiles, TheOpenDialogDoesNotFillInARememberedFifo)
{
    WindowSettings settings = window->currentSettings();
    settings.pictureFolder = fifo(QStringLiteral("was-a-folder"));
    window->applySettings(settings);
    QStringList offered;
    whenDialogOpens<QFileDialog>([&](QFileDialog *dialog) {
        offered = dialog->selectedFiles();
        dialog->reject();
    });
    window->actions().openPicture->trigger();
    for (const QString &file : offered)
        EXPECT_FALSE(file.endsWith(QStringLiteral("was-a-folder"))) << file.toStdString();
}

// The folder remembered is the chosen file's, also when its whole path was
// typed while the dialog showed another folder.
TEST_F(WindowFiles, ATypedPathTeachesItsOwnFolder)
{
    const QString elsewhere = files.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString typed = elsewhere + QStringLiteral("/typed.png");
    ASSERT_TRUE(window->form()->Image1->picture().save(typed));
    WindowSettings settings = window->currentSettings();
    settings.pictureFolder = files.path();
    window->applySettings(settings);
    whenDialogOpens<QFileDialog>([&](QFileDialog *dialog) {
        EXPECT_EQ(QDir(dialog->directory()), QDir(files.path()));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(typed);
        static_cast<QDialog *>(dialog)->accept();
    });
    window->actions().openPicture->trigger();
    EXPECT_EQ(QDir(window->currentSettings().pictureFolder), QDir(elsewhere));
}

TEST_F(WindowFiles, ASettingsFileThatCannotBeWrittenIsSaid)
{
    const QString file = QSettings().fileName();
    QFile::remove(file);
    // A folder where the file should be: no user, root included, can write it.
    ASSERT_TRUE(QDir().mkpath(file));
    bool saved = true;
    const QString message = messageBoxDuring([&] { saved = window->saveSettings(); });
    QDir().rmdir(file);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(message.contains(QFileInfo(file).fileName())) << message.toStdString();
    QSettings().clear();
    EXPECT_TRUE(window->saveSettings());
}

} // namespace
