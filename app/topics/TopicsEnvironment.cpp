/*
 * Answers what the topic screens ask about their surroundings, with a fallback for whatever nobody
 * has set. The language source, motion source and defaults path share one mutex-guarded struct,
 * while the test store is a separate atomic pointer. The getters for language and motion copy the
 * callback under the lock and call it after release. The shared topic store is configured on the
 * first request that finds no test store.
 */
#include "app/topics/TopicsEnvironment.h"

#include "app/platform/ResourceDir.h"

#include <QUrl>

#include <atomic>
#include <mutex>

#include "app/platform/AppLog.h"
#include "app/platform/BackendConfig.h"

#ifndef BREVANTO_RESOURCE_DIR
#define BREVANTO_RESOURCE_DIR "resources"
#endif
// The articles' web site, when the build or the environment names one; with
// none, an article shows no web link and fetches no hero picture.
#ifndef BREVANTO_TOPICS_SITE
#define BREVANTO_TOPICS_SITE ""
#endif

namespace brevanto::app {
namespace {
struct Sources {
    std::mutex m;
    std::function<std::string()> lang;
    std::function<BackgroundMotion()> motion;
    QString defaults;
};
// Built on first use, so a setter called during another file's static initialisation still finds a
// constructed mutex.
Sources& sources() {
    static Sources s;
    return s;
}
}  // namespace

namespace {
// Not owned: the store set here must outlive the references that store() hands out.
std::atomic<palomir::trainer::data::TopicStore*> testStore{nullptr};
}

void TopicsEnvironment::setStoreForTesting(palomir::trainer::data::TopicStore* store) { testStore = store; }

palomir::trainer::data::TopicStore& TopicsEnvironment::store() {
    if (auto* s = testStore.load()) return *s;
    static std::once_flag once;
    // Configuration has to come before shared() is reached below; threads arriving together wait
    // here until it is done.
    std::call_once(once, [] {
        palomir::trainer::data::TopicStore::configureShared(resourceDir(),
                                                            [](const std::string& line) { logLine(line); });
    });
    return palomir::trainer::data::TopicStore::shared();
}

std::string TopicsEnvironment::resourceDir() { return resourceRoot(); }
std::string TopicsEnvironment::siteAddress() {
    const QByteArray configured = qgetenv("BREVANTO_TOPICS_SITE");
    // Only an unset variable falls back to the build's address; one set to an empty string gives
    // an empty address.
    const std::string site = configured.isNull() ? std::string(BREVANTO_TOPICS_SITE) : configured.toStdString();
    // A name reserved for examples and tests (RFC 2606, 6761) is no site: a
    // link to it could never open.
    const QString host = QUrl(QString::fromStdString(site)).host().toLower();
    // The suffix needs its dot, so "a.test" matches but "latest" does not; reserved + 1 skips the
    // dot to catch the bare name "test".
    for (const char* reserved : {".example", ".test", ".invalid", ".localhost"})
        if (host.endsWith(QLatin1String(reserved)) || host == QLatin1String(reserved + 1)) return {};
    return site;
}

QString TopicsEnvironment::userDefaultsFile() {
    std::lock_guard g(sources().m);
    // An empty path counts as unset, so setting one brings the default back.
    if (!sources().defaults.isEmpty()) return sources().defaults;
    return QString::fromStdString(userConfigDir()) + QStringLiteral("/defaults.ini");
}
void TopicsEnvironment::setUserDefaultsFile(QString path) {
    std::lock_guard g(sources().m);
    sources().defaults = std::move(path);
}

void TopicsEnvironment::setLanguageSource(std::function<std::string()> source) {
    std::lock_guard g(sources().m);
    sources().lang = std::move(source);
}
void TopicsEnvironment::setBackgroundMotionSource(std::function<BackgroundMotion()> source) {
    std::lock_guard g(sources().m);
    sources().motion = std::move(source);
}
std::string TopicsEnvironment::lang() {
    // The mutex is not recursive, so calling the source while holding it would deadlock if the
    // source came back to this class.
    std::function<std::string()> f;
    {
        std::lock_guard g(sources().m);
        f = sources().lang;
    }
    return f ? f() : std::string("DE");
}
BackgroundMotion TopicsEnvironment::backgroundMotion() {
    std::function<BackgroundMotion()> f;
    {
        std::lock_guard g(sources().m);
        f = sources().motion;
    }
    return f ? f() : BackgroundMotion::off;
}

}  // namespace brevanto::app
