#pragma once
#include <QApplication>

#include <functional>

namespace brevanto::app {

class MacApp;

// The program from the core's start to its ordered end: builds the core
// (or shows why it cannot), opens the main window, runs the event loop,
// closes the screens and then shuts the core down while everything it uses
// is alive. `shown` runs once the window is up (the quit checks drive it).
int runBrevanto(QApplication& qapp, const std::function<void(MacApp&)>& shown = {});

}  // namespace brevanto::app
