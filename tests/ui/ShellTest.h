// The fixture of the tests of the window around the form: the real main
// window, started from a known seed, with a scratch folder for files; any
// Qt warning but the offscreen platform's own fails a test.
#pragma once

#include "MainWindow.h"
#include "FinePlacementGenome.h"
#include "FitnessChart.h"
#include "Legend.h"
#include "PictureView.h"
#include "PlacementMarks.h"
#include "LegendOverlay.h"
#include "PopulationReplay.h"
#include "QtTestSupport.h"
#include "ResultDisplay.h"
#include "SeededWindowTest.h"
#include "SearchSettingsDialog.h"
#include "SeedDialog.h"
#include "SearchEngine.h"
#include "StoredPictures.h"
#include "TraceWriter.h"
#include "Unit1.h"
#include "WindowSettings.h"
#include "WindowStatus.h"
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// When the next modal dialog of type D opens, calls act with it.
template <typename D>
inline void whenDialogOpens(std::function<void(D *)> act)
{
    QTimer::singleShot(0, [act] {
        auto *dialog = dynamic_cast<D *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no dialog of the expected kind is open";
        act(dialog);
    });
}

inline QImage patterned(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 5 + seed) % 256, ((x ^ y) + seed) % 256));
    }
    return image;
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override { startWindow(SeedSlowSearch); }

    void TearDown() override
    {
        window.reset();
        // The offscreen platform says so whenever a dock widget lays out.
        qtWarnings().removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        // And whenever a tooltip comes up.
        qtWarnings().removeAll(QStringLiteral("This plugin does not support raise()"));
        EXPECT_TRUE(qtWarnings().isEmpty()) << qtWarnings().join(QLatin1Char('\n')).toStdString();
    }

public:
    void startWindow(std::uint32_t seed) { StartSeededWindow(window, seed); }

    QString writeImage(const QString &name, const QImage &image)
    {
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

protected:
    TForm1 &form() { return *window->form(); }
    void setLoopSize(int generations) { form().EditLoopSize->Tag = generations; }

    // Sends a whole drag and drop of `path` at `position` in the window.
    bool drop(const QString &path, QPoint position)
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(position, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDragMoveEvent move(position, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &move);
        if (!move.isAccepted())
            return false;
        QDropEvent dropped(QPointF(position), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        return dropped.isAccepted();
    }

    QPoint centreOf(QWidget *control) const
    {
        return control->mapTo(window.get(), control->rect().center());
    }

    QTemporaryDir files;
    std::unique_ptr<MainWindow> window;
};
