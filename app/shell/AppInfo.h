#pragma once

namespace brevanto::app {
// Version keys compiled in from the build.
inline constexpr const char* kAppVersion = BREVANTO_VERSION;
inline constexpr const char* kBuildNumber = BREVANTO_BUILD_NUMBER;
}
