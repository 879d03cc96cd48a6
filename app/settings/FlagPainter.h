#pragma once
// Flags of the UI languages, drawn: regional-indicator emoji need a colour
// emoji font that a desktop often lacks.
#include <QPainter>
#include <QRectF>
#include <string>

namespace brevanto::app {

// Draws the flag of the language `code` into `r` (simplified art, 3:2 box);
// codes without one get a white flag.
void paintLanguageFlag(QPainter& p, const QRectF& r, const std::string& code);

}  // namespace brevanto::app
