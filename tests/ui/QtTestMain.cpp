// The main of the window tests: one QApplication on the offscreen platform serves every test.
#include "QtTestSupport.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void recordMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        qtWarnings().append(message);
}

} // namespace

QStringList &qtWarnings()
{
    static QStringList messages;
    return messages;
}

int main(int argc, char **argv)
{
    // Set here, not by the test's environment: test discovery at build time
    // runs this binary without it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // What windows remember goes to a folder of this run's own, never to the
    // user's settings, under a name of the tests' own besides.
    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    QCoreApplication::setOrganizationName(QStringLiteral("gamatch-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("window-tests"));
    // Tests close windows; that must not end the application.
    app.setQuitOnLastWindowClosed(false);
    qInstallMessageHandler(recordMessage);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
