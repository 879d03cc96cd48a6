/*
 * Holds the hooks through which the surrounding application supplies language, motion level and
 * link handling, plus a region override for tests. Each is a function-local static behind an
 * accessor that returns a reference, so it is constructed on first use and setters assign straight
 * into it. Getters call the stored function every time and fall back to a default while none is
 * set, so schoolsText follows a language change at its next lookup.
 */
#include "app/schools/SchoolsEnvironment.h"

#include <QDesktopServices>
#include <QLocale>

#include "core/i18n/UiStrings.h"

#ifndef BREVANTO_MAPS_URL
// Used only if the build defines no address; a replacement must be a string literal too.
#define BREVANTO_MAPS_URL "https://maps.google.com/"
#endif

namespace brevanto::app {
namespace {
std::function<std::string()>& languageSource() {
    static std::function<std::string()> f;
    return f;
}
std::function<std::string()>& motionSource() {
    static std::function<std::string()> f;
    return f;
}
std::function<void(const QUrl&)>& opener() {
    static std::function<void(const QUrl&)> f;
    return f;
}
// The outer optional says whether an override is active, the inner one which region it reports. An
// active override with an empty inner value stands for a device without a region.
std::optional<std::optional<std::string>>& regionOverride() {
    static std::optional<std::optional<std::string>> r;
    return r;
}
}  // namespace

void SchoolsEnvironment::setLanguageSource(std::function<std::string()> source) { languageSource() = std::move(source); }
std::string SchoolsEnvironment::lang() { return languageSource() ? languageSource()() : std::string("DE"); }

void SchoolsEnvironment::setBackgroundMotionSource(std::function<std::string()> source) {
    motionSource() = std::move(source);
}
std::string SchoolsEnvironment::backgroundMotion() { return motionSource() ? motionSource()() : std::string("off"); }

void SchoolsEnvironment::setLinkOpener(std::function<void(const QUrl&)> o) { opener() = std::move(o); }
void SchoolsEnvironment::openUrl(const QUrl& url) {
    if (opener()) opener()(url);
    else QDesktopServices::openUrl(url);
}

std::string SchoolsEnvironment::mapsBaseUrl() { return BREVANTO_MAPS_URL; }

std::optional<std::string> SchoolsEnvironment::deviceRegion() {
    if (regionOverride()) return *regionOverride();
    const QLocale::Territory t = QLocale::system().territory();
    if (t == QLocale::AnyTerritory) return std::nullopt;
    const QString code = QLocale::territoryToCode(t);
    if (code.isEmpty()) return std::nullopt;
    return code.toStdString();
}
// Passing std::nullopt removes the override and brings the system locale back; passing an empty
// std::optional<std::string> simulates an unknown region.
void SchoolsEnvironment::setDeviceRegionForTesting(std::optional<std::optional<std::string>> region) {
    regionOverride() = std::move(region);
}

QString schoolsText(const char* key) {
    const std::string lang = SchoolsEnvironment::lang();
    const std::string_view t = palomir::trainer::i18n::UiStrings::get(lang, key);
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

QString fillPlaceholder(QString text, const QString& name, const QString& value) {
    // `name` comes without braces: "count" with value "3" turns "{count} schools" into "3
    // schools". Inserted values are not scanned again.
    return text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
}

}  // namespace brevanto::app
