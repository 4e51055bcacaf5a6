// Asks for the seed of the next population: typed, or the clock's.
#pragma once

#include "SeedText.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class SeedDialog : public QDialog {
public:
    // Starts with `current` in the field.
    SeedDialog(ClockSeed current, QWidget *parent);

    // The seed in the field; only after the dialog was accepted.
    ClockSeed seed() const { return chosen; }

    QLineEdit *seedField;
    QPushButton *clockButton;
    QPushButton *okButton;

private:
    ClockSeed chosen;
};
