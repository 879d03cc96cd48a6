#pragma once
#include <string>

namespace brevanto::app {

// The folder of the application's resources (questions.json, fonts, …).
std::string resourceDir();
// $XDG_DATA_HOME (default ~/.local/share) + "/palomir.trainer.Brevanto".
std::string appDataDir();
// The local database file the core opens.
std::string databaseFilePath();

}  // namespace brevanto::app
