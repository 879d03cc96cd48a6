#pragma once

class QWidget;

namespace brevanto::app {

// Gives `w` the heading role for assistive technology, its accessible name
// being its text.
void markAccessibleHeading(QWidget* w);

}  // namespace brevanto::app
