/*
 * Holds the hooks through which the round screens get their language, motion level, backend
 * address, decorative layers and comments dialog. Each setter stores its hook in a function-local
 * static, and the matching getter calls the hook anew on each request, so a change behind it shows
 * at the next call. Without a hook the getters fall back to "DE", "off", the built-in address, an
 * empty burst function or a null pointer.
 */
#include "app/round/RoundEnvironment.h"

#include "core/i18n/UiStrings.h"

namespace brevanto::app {

namespace {
std::function<std::string()>& languageSource() {
    static std::function<std::string()> source;
    return source;
}
std::function<std::string()>& motionSource() {
    static std::function<std::string()> source;
    return source;
}
// An override counts by being present, so even an empty string in it wins over the source and the
// default.
std::optional<std::string>& backendOverride() {
    static std::optional<std::string> url;
    return url;
}
RoundEnvironment::BurstFactory& burstFactory() {
    static RoundEnvironment::BurstFactory f;
    return f;
}
RoundEnvironment::BackdropFactory& backdropFactory() {
    static RoundEnvironment::BackdropFactory f;
    return f;
}
RoundEnvironment::CommentsOpener& commentsOpener() {
    static RoundEnvironment::CommentsOpener f;
    return f;
}
}  // namespace

void RoundEnvironment::setLanguageSource(std::function<std::string()> source) { languageSource() = std::move(source); }

std::string RoundEnvironment::lang() {
    if (languageSource()) return languageSource()();
    return "DE";
}

void RoundEnvironment::setBackgroundMotionSource(std::function<std::string()> source) {
    motionSource() = std::move(source);
}

std::string RoundEnvironment::backgroundMotion() {
    if (motionSource()) return motionSource()();
    return "off";
}

std::function<std::string()>& backendUrlSource() {
    static std::function<std::string()> source;
    return source;
}

std::string RoundEnvironment::builtInBackendUrl() {
    if (backendOverride()) return *backendOverride();
    if (backendUrlSource()) {
        std::string configured = backendUrlSource()();
        // An empty answer counts as not configured and falls through to the built-in address.
        if (!configured.empty()) return configured;
    }
    return BREVANTO_DEFAULT_SUPABASE_URL;
}

void RoundEnvironment::setBackendUrlSource(std::function<std::string()> source) {
    backendUrlSource() = std::move(source);
}

void RoundEnvironment::setBuiltInBackendUrlForTesting(std::optional<std::string> url) { backendOverride() = std::move(url); }

void RoundEnvironment::setBurstFactory(BurstFactory factory) { burstFactory() = std::move(factory); }
void RoundEnvironment::setBackdropFactory(BackdropFactory factory) { backdropFactory() = std::move(factory); }

RoundEnvironment::BurstLayer RoundEnvironment::makeBurst(QWidget* overlayParent) {
    if (burstFactory()) return burstFactory()(overlayParent);
    // The result is an empty function here, so test it first: calling it throws
    // std::bad_function_call.
    return {};
}

QWidget* RoundEnvironment::makeBackdrop(QWidget* parent) {
    if (backdropFactory()) return backdropFactory()(parent);
    return nullptr;
}

void RoundEnvironment::setCommentsOpener(CommentsOpener opener) { commentsOpener() = std::move(opener); }

QDialog* RoundEnvironment::openComments(QWidget* host, const std::string& questionId) {
    if (commentsOpener()) return commentsOpener()(host, questionId);
    return nullptr;
}

// The language is read at each call, so text already placed in a widget stays as it is until it is
// looked up again.
QString roundText(const char* key) {
    const std::string lang = RoundEnvironment::lang();
    const auto text = palomir::trainer::i18n::UiStrings::get(lang, key);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace brevanto::app
