/*
 * Edits a seed as text. A change to the field, typed or made by the clock button, goes through
 * textChanged, which enables OK only while parseSeedText can read the text. The chosen seed is
 * replaced only on OK, so after Cancel it is still the one the dialog was opened with.
 */
#include "SeedDialog.h"

#include "SimpleGaCore.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SeedDialog::SeedDialog(ClockSeed current, QWidget *parent)
    : QDialog(parent)
    , chosen(current)
{
    setWindowTitle(QStringLiteral("Seed"));
    auto *explanation = new QLabel(
        QStringLiteral("The seed of the next population. The same seed gives the same run.\n"
                       "A number, or a clock key written tick/day."),
        this);
    // Filled before textChanged is connected, so this first text does not run the check.
    seedField = new QLineEdit(seedText(current), this);
    clockButton = new QPushButton(QStringLiteral("Use the &Clock"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);

    auto *row = new QHBoxLayout;
    row->addWidget(seedField, 1);
    row->addWidget(clockButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // The clock's milliseconds, as a number that can be typed again.
    connect(clockButton, &QPushButton::clicked, this,
            [this] { seedField->setText(seedText(ClockSeed{TickCount(), 0})); });
    connect(seedField, &QLineEdit::textChanged, this,
            [this](const QString &text) { okButton->setEnabled(parseSeedText(text).has_value()); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Parsed again because the check on each change keeps no seed. A text that cannot be read
        // leaves the dialog open and the chosen seed as it was.
        if (const std::optional<ClockSeed> seed = parseSeedText(seedField->text())) {
            chosen = *seed;
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
