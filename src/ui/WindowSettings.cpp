#include "WindowSettings.h"

#include <QSettings>

namespace {

const QString PictureFolderKey = QStringLiteral("folders/picture");
const QString TemplateFolderKey = QStringLiteral("folders/template");
const QString OutputFolderKey = QStringLiteral("folders/output");
const QString RobustKey = QStringLiteral("search/robust");
const QString ChartKey = QStringLiteral("view/chart");
const QString LegendKey = QStringLiteral("view/legend");
const QString PictureViewKey = QStringLiteral("view/picture");
const QString GeometryKey = QStringLiteral("window/geometry");
const QString DockStateKey = QStringLiteral("window/docks");

bool readBool(QSettings &settings, const QString &key, bool fallback)
{
    const QVariant value = settings.value(key);
    // An INI file keeps "true" and "false" as text; anything else is not ours.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}

} // namespace

WindowSettings readWindowSettings(QSettings &settings)
{
    const WindowSettings defaults;
    WindowSettings values;
    values.pictureFolder = settings.value(PictureFolderKey).toString();
    values.templateFolder = settings.value(TemplateFolderKey).toString();
    values.outputFolder = settings.value(OutputFolderKey).toString();
    values.robust = readBool(settings, RobustKey, defaults.robust);
    values.chartVisible = readBool(settings, ChartKey, defaults.chartVisible);
    values.legendVisible = readBool(settings, LegendKey, defaults.legendVisible);
    values.pictureViewVisible = readBool(settings, PictureViewKey, defaults.pictureViewVisible);
    values.geometry = settings.value(GeometryKey).toByteArray();
    values.dockState = settings.value(DockStateKey).toByteArray();
    return values;
}

void writeWindowSettings(QSettings &settings, const WindowSettings &values)
{
    settings.setValue(PictureFolderKey, values.pictureFolder);
    settings.setValue(TemplateFolderKey, values.templateFolder);
    settings.setValue(OutputFolderKey, values.outputFolder);
    settings.setValue(RobustKey, values.robust);
    settings.setValue(ChartKey, values.chartVisible);
    settings.setValue(LegendKey, values.legendVisible);
    settings.setValue(PictureViewKey, values.pictureViewVisible);
    settings.setValue(GeometryKey, values.geometry);
    settings.setValue(DockStateKey, values.dockState);
}
