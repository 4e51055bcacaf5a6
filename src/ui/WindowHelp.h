// The texts of the Help menu.
#pragma once

#include <QString>

QString shortcutsText();
QString aboutText();
