/*
 * Builds the app's fonts from shipped faces and falls back to system ones when a face is absent.
 * mono() and display() ask probe(), which caches what lookUp() finds in Qt's font database, and
 * then take named() or a fallback; all paths end in sized(). registerFonts() adds the font files
 * and clears the cached answers, so fonts asked for before it may be fallbacks.
 * readSystemFontsAhead() can start fontconfig's loading earlier on another thread, and
 * registerFonts() waits for it.
 */
#include "app/design/QVFont.h"

#include "app/design/FontMatch.h"
#include "app/platform/ResourceDir.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QSet>
#include <cmath>
#include <future>
#include <mutex>

#include <fontconfig/fontconfig.h>

namespace brevanto::app {
namespace {

// The web builds of these fonts carry shortened PostScript names, so faces are recognised by
// family and weight, which is what the names stand for.
struct Face {
    const char* postScriptName;
    const char* family;
    int weight;
};

// The first entry must stay the regular mono face: face() returns it for an unknown name, and
// fixedPitchFamily() takes the shipped family from it.
constexpr Face kFaces[] = {
    {"IBMPlexMono-Regular", "IBM Plex Mono", QFont::Normal},
    {"IBMPlexMono-SemiBold", "IBM Plex Mono", QFont::DemiBold},
    {"Anton-Regular", "Anton", QFont::Normal},
};

QHash<QString, bool>& probes() {
    static QHash<QString, bool> cache;
    return cache;
}

std::function<std::string()>& languageSource() {
    static std::function<std::string()> source;
    return source;
}

QSet<QString>& missingForTests() {
    static QSet<QString> set;
    return set;
}

bool lookUp(const QString& postScriptName) {
    for (const Face& f : kFaces) {
        if (postScriptName != QLatin1String(f.postScriptName)) continue;
        const QString family = QString::fromLatin1(f.family);
        if (!QFontDatabase::hasFamily(family)) return false;
        for (const QString& style : QFontDatabase::styles(family)) {
            // An italic of the right weight does not count as the face.
            if (QFontDatabase::italic(family, style)) continue;
            if (QFontDatabase::weight(family, style) == f.weight) return true;
        }
        return false;
    }
    return false;
}

QFont sized(QFont f, qreal size) {
    // Pixel sizes are whole and at least 1: 12.5 becomes 13, 0.3 becomes 1.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    return f;
}

const Face& face(const char* postScriptName) {
    for (const Face& f : kFaces)
        if (qstrcmp(f.postScriptName, postScriptName) == 0) return f;
    return kFaces[0];
}

QFont named(const char* postScriptName, qreal size) {
    const Face& f = face(postScriptName);
    QFont font(QString::fromLatin1(f.family));
    font.setWeight(QFont::Weight(f.weight));
    font.setStyleStrategy(QFont::PreferDefault);
    return sized(font, size);
}

// The system's "monospace" match is not always a fixed-pitch face (fontconfig
// may resolve it to one Qt does not treat as fixed pitch), so the fallback
// takes a real family whose resolved face is fixed pitch: a known one first.
bool resolvesFixedPitch(const QString& family) {
    if (!QFontDatabase::hasFamily(family)) return false;
    const QFontInfo info{QFont(family)};
    // QFontInfo describes the face Qt really chose; another family name there means a substitute.
    return info.family() == family && info.fixedPitch();
}

QString fixedPitchFamily() {
    // Worked out once per process, so families added later do not change it.
    static const QString family = [] {
        const QString shipped = QString::fromLatin1(kFaces[0].family);
        for (const char* known : {"DejaVu Sans Mono", "Liberation Mono", "Noto Mono", "Noto Sans Mono"}) {
            const QString name = QString::fromLatin1(known);
            if (resolvesFixedPitch(name)) return name;
        }
        const QString system = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
        // The shipped family is passed over, as this is the fallback for when one of its faces is
        // missing.
        if (system != shipped && resolvesFixedPitch(system)) return system;
        for (const QString& name : QFontDatabase::families()) {
            if (name == shipped || QFontDatabase::isPrivateFamily(name) || !QFontDatabase::isFixedPitch(name)) continue;
            // Symbol and emoji faces call themselves fixed pitch too.
            if (!QFontDatabase::writingSystems(name).contains(QFontDatabase::Latin)) continue;
            if (resolvesFixedPitch(name)) return name;
        }
        // No family passed the test, so the system's answer is taken unchecked.
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

}  // namespace

bool QVFont::probe(const QString& postScriptName) {
    // Comes before the cache, so a change of the test set works at once without resetProbes().
    if (missingForTests().contains(postScriptName)) return false;
    auto& cache = probes();
    const auto it = cache.constFind(postScriptName);
    if (it != cache.constEnd()) return *it;
    const bool found = lookUp(postScriptName);
    cache.insert(postScriptName, found);
    return found;
}

void QVFont::resetProbes() { probes().clear(); }

void QVFont::setMissingFacesForTesting(const QStringList& names) {
    missingForTests() = QSet<QString>(names.begin(), names.end());
}

QFont QVFont::mono(qreal size, QFont::Weight weight) {
    // Two weights are shipped, so each request maps to one of them: Medium gives Regular, Bold
    // gives SemiBold. The fallback below keeps the weight asked for.
    const char* name = weight >= QFont::DemiBold ? "IBMPlexMono-SemiBold" : "IBMPlexMono-Regular";
    if (probe(QString::fromLatin1(name))) return named(name, size);
    QFont f(fixedPitchFamily());
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setWeight(weight);
    return sized(f, size);
}

QFont QVFont::display(qreal size) {
    if (probe(QStringLiteral("Anton-Regular"))) return named("Anton-Regular", size);
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setWeight(QFont::Black);
    f.setStretch(QFont::ExtraCondensed);
    return sized(f, size);
}

QFont QVFont::tracked(QFont f, qreal points) {
    // Of the display languages only Arabic writes its letters joined.
    const auto& source = languageSource();
    // Space between the letters would break the joins. The source is asked on each call, so a font
    // made earlier keeps its spacing after a language change.
    if (source && source() == "AR") points = 0;
    f.setLetterSpacing(QFont::AbsoluteSpacing, points);
    return f;
}

void QVFont::setLanguageSource(std::function<std::string()> source) { languageSource() = std::move(source); }

namespace {
QFont systemStyle(qreal size, QFont::Weight weight) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setWeight(weight);
    return sized(f, size);
}
}  // namespace

QFont QVTextStyle::largeTitle(QFont::Weight w) { return systemStyle(26, w); }
QFont QVTextStyle::title(QFont::Weight w) { return systemStyle(22, w); }
QFont QVTextStyle::title2(QFont::Weight w) { return systemStyle(17, w); }
QFont QVTextStyle::title3(QFont::Weight w) { return systemStyle(15, w); }
QFont QVTextStyle::headline(QFont::Weight w) { return systemStyle(13, w); }
QFont QVTextStyle::body(QFont::Weight w) { return systemStyle(13, w); }
QFont QVTextStyle::callout(QFont::Weight w) { return systemStyle(12, w); }
QFont QVTextStyle::subheadline(QFont::Weight w) { return systemStyle(11, w); }
QFont QVTextStyle::footnote(QFont::Weight w) { return systemStyle(10, w); }
QFont QVTextStyle::caption(QFont::Weight w) { return systemStyle(10, w); }
QFont QVTextStyle::caption2(QFont::Weight w) { return systemStyle(10, w); }

namespace {
// Fontconfig loads its configuration once per process; two threads that
// start it at the same time each read it all.
std::mutex aheadMutex;
// Read and written only under aheadMutex.
std::shared_future<void>& systemFontsAhead() {
    static std::shared_future<void> ahead;
    return ahead;
}
void waitForSystemFonts() {
    std::shared_future<void> ahead;
    {
        std::lock_guard lock(aheadMutex);
        // Copied under the lock and waited on outside it, so a long load does not hold up
        // readSystemFontsAhead(). If no load was started, the copy is not valid and there is
        // nothing to wait for.
        ahead = systemFontsAhead();
    }
    if (ahead.valid()) ahead.wait();
}
}  // namespace

void MacFonts::readSystemFontsAhead() {
    std::lock_guard lock(aheadMutex);
    if (systemFontsAhead().valid()) return;
    // Storing the future keeps this call from blocking: the destructor of the last future from
    // std::async waits for its task.
    systemFontsAhead() = std::async(std::launch::async, [] { FcInit(); }).share();
}

QString MacFonts::defaultFolder() { return QString::fromStdString(resourceRoot() + "/fonts"); }

int MacFonts::registerFonts(const QString& folder) {
    font_match::link();
    // Lets a load started ahead finish before Qt's font database turns to fontconfig itself.
    waitForSystemFonts();
    int registered = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        // addApplicationFont() returns -1 for a file it cannot load, which is then not counted. A
        // folder that does not exist lists no files and gives 0.
        if (QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0) ++registered;
    }
    // A face probed before its file was added is cached as missing; without this it would stay so.
    QVFont::resetProbes();
    return registered;
}

}  // namespace brevanto::app
