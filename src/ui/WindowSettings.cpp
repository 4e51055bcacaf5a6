#include "WindowSettings.h"

#include <QSettings>

#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace {

const QString PictureFolderKey = QStringLiteral("folders/picture");
const QString TemplateFolderKey = QStringLiteral("folders/template");
const QString OutputFolderKey = QStringLiteral("folders/output");
const QString RobustKey = QStringLiteral("search/robust");
const QString MaskKey = QStringLiteral("search/mask");
const QString RefineKey = QStringLiteral("search/refine");
const QString PyramidKey = QStringLiteral("search/pyramid");
const QString CandidatesKey = QStringLiteral("search/candidates");
const QString OcclusionKey = QStringLiteral("search/occlusion");
const QString MatchBlurKey = QStringLiteral("search/matchBlur");
const QString ColourKey = QStringLiteral("search/colour");
const QString EndWhenSureKey = QStringLiteral("search/endWhenSure");
// Absent: by the picture's size.
const QString RestartsKey = QStringLiteral("search/restarts");
const QString StallKey = QStringLiteral("search/stall");
const QString InstancesKey = QStringLiteral("search/instances");
const QString ScaleMinKey = QStringLiteral("search/scaleMin");
const QString ScaleMaxKey = QStringLiteral("search/scaleMax");
const QString AngleMinKey = QStringLiteral("search/angleMin");
const QString AngleMaxKey = QStringLiteral("search/angleMax");
const QString ChartKey = QStringLiteral("view/chart");
const QString LegendKey = QStringLiteral("view/legend");
const QString PictureViewKey = QStringLiteral("view/picture");
const QString GeometryKey = QStringLiteral("window/geometry");
const QString DockStateKey = QStringLiteral("window/docks");

// A real bool is taken as it is, since a store may hand back the type it was given. Text must
// match exactly: "True" or "1" gives the fallback, as does a missing key.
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

// A whole number within [least, most], else nothing.
std::optional<int> readWhole(QSettings &settings, const QString &key, int least, int most)
{
    // A missing key or text that is no number leaves ok false, so it is told apart from a stored
    // 0.
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    if (!ok || value < least || value > most)
        return std::nullopt;
    return value;
}

// A range MIN,MAX within [least, most] with MIN below MAX, else nothing.
std::optional<std::pair<double, double>> readRange(QSettings &settings, const QString &minKey, const QString &maxKey,
                                                   double least, double most)
{
    bool minOk = false;
    bool maxOk = false;
    const double min = settings.value(minKey).toDouble(&minOk);
    const double max = settings.value(maxKey).toDouble(&maxOk);
    // The range test is written as a negated whole so that NaN is refused: every comparison with
    // NaN is false, and the negation turns that into a rejection. Testing min < least or max >
    // most instead would let it through.
    if (!minOk || !maxOk || !(min >= least && max <= most && min < max))
        return std::nullopt;
    return std::pair{min, max};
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
    CorrelationComponents &parts = values.search.parts;
    const CorrelationComponents &preset = defaults.search.parts;
    parts.mask = readBool(settings, MaskKey, preset.mask);
    parts.refine = readBool(settings, RefineKey, preset.refine);
    parts.pyramid = readBool(settings, PyramidKey, preset.pyramid);
    parts.candidates = readWhole(settings, CandidatesKey, 1, MaxRestarts + 1).value_or(preset.candidates);
    parts.cornerOcclusion = readBool(settings, OcclusionKey, preset.cornerOcclusion);
    parts.matchBlur = readBool(settings, MatchBlurKey, preset.matchBlur);
    parts.colour = readBool(settings, ColourKey, preset.colour);
    parts.endWhenSure = readBool(settings, EndWhenSureKey, preset.endWhenSure);
    values.search.restarts = readWhole(settings, RestartsKey, 0, MaxRestarts);
    values.search.stallGenerations =
        readWhole(settings, StallKey, 1, std::numeric_limits<int>::max()).value_or(defaults.search.stallGenerations);
    values.search.instances = readWhole(settings, InstancesKey, 1, MaxInstances).value_or(defaults.search.instances);
    PoseRange &poses = values.search.poses;
    if (const auto scales = readRange(settings, ScaleMinKey, ScaleMaxKey, LowestScale, HighestScale))
        std::tie(poses.scaleMin, poses.scaleMax) = *scales;
    if (const auto angles = readRange(settings, AngleMinKey, AngleMaxKey, LowestAngleDeg, HighestAngleDeg))
        std::tie(poses.angleMinDeg, poses.angleMaxDeg) = *angles;
    values.chartVisible = readBool(settings, ChartKey, defaults.chartVisible);
    values.legendVisible = readBool(settings, LegendKey, defaults.legendVisible);
    values.pictureViewVisible = readBool(settings, PictureViewKey, defaults.pictureViewVisible);
    values.geometry = settings.value(GeometryKey).toByteArray();
    values.dockState = settings.value(DockStateKey).toByteArray();
    return values;
}

QString writeWindowSettings(QSettings &settings, const WindowSettings &values)
{
    settings.setValue(PictureFolderKey, values.pictureFolder);
    settings.setValue(TemplateFolderKey, values.templateFolder);
    settings.setValue(OutputFolderKey, values.outputFolder);
    settings.setValue(RobustKey, values.robust);
    const CorrelationComponents &parts = values.search.parts;
    settings.setValue(MaskKey, parts.mask);
    settings.setValue(RefineKey, parts.refine);
    settings.setValue(PyramidKey, parts.pyramid);
    settings.setValue(CandidatesKey, parts.candidates);
    settings.setValue(OcclusionKey, parts.cornerOcclusion);
    settings.setValue(MatchBlurKey, parts.matchBlur);
    settings.setValue(ColourKey, parts.colour);
    settings.setValue(EndWhenSureKey, parts.endWhenSure);
    if (values.search.restarts)
        settings.setValue(RestartsKey, *values.search.restarts);
    else
        settings.remove(RestartsKey);
    settings.setValue(StallKey, values.search.stallGenerations);
    settings.setValue(InstancesKey, values.search.instances);
    const PoseRange &poses = values.search.poses;
    settings.setValue(ScaleMinKey, poses.scaleMin);
    settings.setValue(ScaleMaxKey, poses.scaleMax);
    settings.setValue(AngleMinKey, poses.angleMinDeg);
    settings.setValue(AngleMaxKey, poses.angleMaxDeg);
    settings.setValue(ChartKey, values.chartVisible);
    settings.setValue(LegendKey, values.legendVisible);
    settings.setValue(PictureViewKey, values.pictureViewVisible);
    settings.setValue(GeometryKey, values.geometry);
    settings.setValue(DockStateKey, values.dockState);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return {};
    return QStringLiteral("Cannot save the window's settings to %1:\nthe file cannot be written").arg(settings.fileName());
}
