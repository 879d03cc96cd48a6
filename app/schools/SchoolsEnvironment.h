#pragma once
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

namespace brevanto::app {

// What the directory screens take from the application around them. The
// shell sets the sources when it builds them; the defaults let the screens
// run on their own (tests, benchmarks).
struct SchoolsEnvironment {
    // Display language of every text lookup (the shell passes L::lang).
    static void setLanguageSource(std::function<std::string()> source);
    static std::string lang();

    // Decorative motion level: "off", "calm" or "lively".
    static void setBackgroundMotionSource(std::function<std::string()> source);
    static std::string backgroundMotion();

    // Where telephone, mail, web and map links go (the desktop by default).
    static void setLinkOpener(std::function<void(const QUrl&)> opener);
    static void openUrl(const QUrl& url);

    // The web maps address directions open at (a build setting).
    static std::string mapsBaseUrl();

    // The device's region code ("DE"), moved to the front of the country chips.
    static std::optional<std::string> deviceRegion();
    static void setDeviceRegionForTesting(std::optional<std::optional<std::string>> region);
};

// UiStrings text of `key` in the display language, placeholders untouched.
QString schoolsText(const char* key);
// Every "{name}" in `text` replaced by `value`.
QString fillPlaceholder(QString text, const QString& name, const QString& value);

}  // namespace brevanto::app
