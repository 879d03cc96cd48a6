#pragma once
#include <QApplication>

#include <functional>
#include <optional>

namespace brevanto::app {

class MacApp;

// Called before the GUI application is made: a second start hands its
// sign-in callbacks to the running instance and gets its exit code back;
// otherwise the core starts on a thread of its own while the caller makes
// the application, and runBrevanto takes it over.
std::optional<int> startBrevanto(int argc, char** argv);

// The program from the core's start to its ordered end: builds the core
// (or shows why it cannot), opens the main window, runs the event loop,
// closes the screens and then shuts the core down while everything it uses
// is alive. `shown` runs once the window is up (the quit checks drive it).
// Without startBrevanto before it, it hands over and starts the core itself.
int runBrevanto(QApplication& qapp, const std::function<void(MacApp&)>& shown = {});

}  // namespace brevanto::app
