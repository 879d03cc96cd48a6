#pragma once
#include <string>

namespace brevanto::app {

// The folder of the application's resources (questions.json, fonts, …).
std::string resourceDir();

}  // namespace brevanto::app
