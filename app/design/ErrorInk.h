#pragma once

#include <QColor>

#include "app/design/Theme.h"

namespace brevanto::app {

// Error words (wrongBg used as a text colour) on the theme's cards: wrongBg itself where it reads
// at 4.5:1 there, else wrongBg lightened (dark themes) or darkened until it does.
QColor errorInk(const PalomirThemeColors& theme);

}  // namespace brevanto::app
