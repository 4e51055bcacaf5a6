// Search → Search Settings: the components of Robust Mode, each on or off,
// with the candidates, restarts and stall as numbers, and the scales and
// angles searched as two ranges.
#pragma once

#include "RobustSettings.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

class SearchSettingsDialog : public QDialog {
public:
    // Starts showing `current`.
    SearchSettingsDialog(const RobustSettings &current, QWidget *parent);

    // What the controls show now.
    RobustSettings settings() const;
    void showSettings(const RobustSettings &values);

    QCheckBox *maskBox;
    QCheckBox *refineBox;
    QCheckBox *pyramidBox;
    QSpinBox *candidatesField;
    QCheckBox *occlusionBox;
    QCheckBox *matchBlurBox;
    QCheckBox *colourBox;
    QCheckBox *endWhenSureBox;
    QCheckBox *restartsBySizeBox;
    QSpinBox *restartsField;
    QSpinBox *stallField;
    QSpinBox *instancesField;
    QDoubleSpinBox *scaleMinField;
    QDoubleSpinBox *scaleMaxField;
    QDoubleSpinBox *angleMinField;
    QDoubleSpinBox *angleMaxField;

private:
    // A range whose MIN is not below its MAX is no range: it is named and
    // OK waits until it is one; so does anything else resolveSearch refuses.
    void checkRanges();
    QLabel *rangeProblem;
    QPushButton *okButton;

    // Candidates count only with the pyramid and restarts, instances only
    // with restarts: the fields that would change nothing are disabled.
    void enableWhatCounts();
};
