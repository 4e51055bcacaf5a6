// Search → Search Settings: the components of Robust Mode, each on or off,
// with the candidates, restarts and stall as numbers.
#pragma once

#include "RobustSettings.h"

#include <QDialog>

class QCheckBox;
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
    QCheckBox *restartsBySizeBox;
    QSpinBox *restartsField;
    QSpinBox *stallField;
    QSpinBox *instancesField;

private:
    // Candidates count only with the pyramid and restarts, instances only
    // with restarts: the fields that would change nothing are disabled.
    void enableWhatCounts();
};
