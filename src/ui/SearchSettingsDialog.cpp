#include "SearchSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// As on the command line.
constexpr int MostCandidates = MaxRestarts + 1;
constexpr int MostStall = 100000;

QDoubleSpinBox *rangeEnd(double least, double most, int decimals, double step, QWidget *parent)
{
    auto *field = new QDoubleSpinBox(parent);
    field->setRange(least, most);
    // A value is rounded to this many decimals when it is set: with 3, a scale of 0.8004 is held
    // as 0.8 and read back so.
    field->setDecimals(decimals);
    field->setSingleStep(step);
    return field;
}

// A row "TEXT  MIN to MAX". Its label takes MIN as its buddy, as a field's
// label does: without one its shortcut's "&" would show as it is.
void addRangeRow(QFormLayout *form, const QString &text, QDoubleSpinBox *min, QDoubleSpinBox *max)
{
    auto *label = new QLabel(text);
    label->setBuddy(min);
    // The row and its labels are made without a parent; they come to belong to the dialog once the
    // form is part of its layout.
    auto *row = new QHBoxLayout;
    row->addWidget(min);
    row->addWidget(new QLabel(QStringLiteral("to")));
    row->addWidget(max);
    form->addRow(label, row);
}

} // namespace

SearchSettingsDialog::SearchSettingsDialog(const RobustSettings &current, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Search Settings"));
    auto *explanation = new QLabel(QStringLiteral("What Robust Mode searches with. The exact search is not changed."), this);
    maskBox = new QCheckBox(QStringLiteral("&Mask: template pixels with alpha below 128 take no part"), this);
    refineBox = new QCheckBox(QStringLiteral("&Refine each population's best to sub-pixel position, scale and angle"), this);
    pyramidBox = new QCheckBox(QStringLiteral("&Pyramid: score on the pictures shrunk together"), this);
    candidatesField = new QSpinBox(this);
    candidatesField->setRange(1, MostCandidates);
    occlusionBox = new QCheckBox(QStringLiteral("&Occlusion: something may cover one corner of the template"), this);
    matchBlurBox = new QCheckBox(QStringLiteral("Match the template's &blur"), this);
    colourBox = new QCheckBox(QStringLiteral("Co&lour: correlate the red, green and blue channels, not the gray"), this);
    endWhenSureBox = new QCheckBox(QStringLiteral("&End the restarts once the answer is 0.99 sure"), this);
    restartsBySizeBox = new QCheckBox(QStringLiteral("Restarts by the picture's si&ze and the poses searched"), this);
    restartsField = new QSpinBox(this);
    restartsField->setRange(0, MaxRestarts);
    // A restart happens after a stall, so a stall of 0 would make none.
    stallField = new QSpinBox(this);
    stallField->setRange(1, MostStall);
    instancesField = new QSpinBox(this);
    instancesField->setRange(1, MaxInstances);
    scaleMinField = rangeEnd(LowestScale, HighestScale, 3, 0.05, this);
    scaleMaxField = rangeEnd(LowestScale, HighestScale, 3, 0.05, this);
    angleMinField = rangeEnd(LowestAngleDeg, HighestAngleDeg, 1, 5.0, this);
    angleMaxField = rangeEnd(LowestAngleDeg, HighestAngleDeg, 1, 5.0, this);
    rangeProblem = new QLabel(this);
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);

    auto *numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("&Candidates followed down the pyramid:"), candidatesField);
    numbers->addRow(restartsBySizeBox);
    numbers->addRow(endWhenSureBox);
    numbers->addRow(QStringLiteral("Res&tarts:"), restartsField);
    numbers->addRow(QStringLiteral("&Stall: generations without a better best before a restart:"), stallField);
    numbers->addRow(QStringLiteral("&Instances: distinct placements to find:"), instancesField);
    addRangeRow(numbers, QStringLiteral("Sc&ales searched (0.25 to 4):"), scaleMinField, scaleMaxField);
    addRangeRow(numbers, QStringLiteral("An&gles searched, degrees (-180 to 180 is every turn):"), angleMinField,
                angleMaxField);
    numbers->addRow(rangeProblem);
    okButton = buttons->button(QDialogButtonBox::Ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    for (QCheckBox *box : {maskBox, refineBox, pyramidBox, occlusionBox, matchBlurBox, colourBox})
        layout->addWidget(box);
    layout->addLayout(numbers);
    layout->addWidget(buttons);

    connect(pyramidBox, &QCheckBox::toggled, this, &SearchSettingsDialog::enableWhatCounts);
    connect(restartsBySizeBox, &QCheckBox::toggled, this, &SearchSettingsDialog::enableWhatCounts);
    connect(restartsField, &QSpinBox::valueChanged, this, &SearchSettingsDialog::enableWhatCounts);
    for (QDoubleSpinBox *end : {scaleMinField, scaleMaxField, angleMinField, angleMaxField})
        connect(end, &QDoubleSpinBox::valueChanged, this, &SearchSettingsDialog::checkRanges);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] { showSettings(RobustSettings{}); });
    showSettings(current);
}

void SearchSettingsDialog::showSettings(const RobustSettings &values)
{
    maskBox->setChecked(values.parts.mask);
    refineBox->setChecked(values.parts.refine);
    pyramidBox->setChecked(values.parts.pyramid);
    candidatesField->setValue(values.parts.candidates);
    occlusionBox->setChecked(values.parts.cornerOcclusion);
    matchBlurBox->setChecked(values.parts.matchBlur);
    colourBox->setChecked(values.parts.colour);
    endWhenSureBox->setChecked(values.parts.endWhenSure);
    restartsBySizeBox->setChecked(!values.restarts);
    restartsField->setValue(values.restarts.value_or(0));
    stallField->setValue(values.stallGenerations);
    instancesField->setValue(values.instances);
    scaleMinField->setValue(values.poses.scaleMin);
    scaleMaxField->setValue(values.poses.scaleMax);
    angleMinField->setValue(values.poses.angleMinDeg);
    angleMaxField->setValue(values.poses.angleMaxDeg);
    enableWhatCounts();
    checkRanges();
}

void SearchSettingsDialog::checkRanges()
{
    QString problem;
    if (scaleMinField->value() >= scaleMaxField->value())
        problem = QStringLiteral("The smallest scale must be below the largest.");
    else if (angleMinField->value() >= angleMaxField->value())
        problem = QStringLiteral("The first angle must be below the last.");
    else if (const std::optional<SearchRefusal> refused = resolveSearch(robustRequest(settings()), 1, 1).refusal)
        problem = settingsWords(*refused);
    rangeProblem->setText(problem);
    rangeProblem->setVisible(!problem.isEmpty());
    okButton->setEnabled(problem.isEmpty());
}

void SearchSettingsDialog::enableWhatCounts()
{
    const bool bySize = restartsBySizeBox->isChecked();
    restartsField->setEnabled(!bySize);
    // The stall is at least 1, so restarts happen unless there are none;
    // each population gives one candidate, and more than one needs them.
    const bool restarts = bySize || restartsField->value() > 0;
    candidatesField->setEnabled(pyramidBox->isChecked() && restarts);
    instancesField->setEnabled(restarts);
    endWhenSureBox->setEnabled(restarts);
    checkRanges();
}

RobustSettings SearchSettingsDialog::settings() const
{
    RobustSettings values;
    values.parts.mask = maskBox->isChecked();
    values.parts.refine = refineBox->isChecked();
    values.parts.pyramid = pyramidBox->isChecked();
    values.parts.candidates = candidatesField->value();
    values.parts.cornerOcclusion = occlusionBox->isChecked();
    values.parts.matchBlur = matchBlurBox->isChecked();
    values.parts.colour = colourBox->isChecked();
    values.parts.endWhenSure = endWhenSureBox->isChecked();
    if (!restartsBySizeBox->isChecked())
        values.restarts = restartsField->value();
    values.stallGenerations = stallField->value();
    values.instances = instancesField->value();
    values.poses = {scaleMinField->value(), scaleMaxField->value(), angleMinField->value(), angleMaxField->value()};
    return values;
}
