/*
 * Answers the core's calls without a database or network. Settings live in one value guarded by a
 * mutex, and the load calls return futures that are already complete, so callers need no special
 * offline path.
 */
#include "app/shell/OfflineCoreFacade.h"

#include "core/i18n/UiStrings.h"

namespace brevanto::app {
namespace async = palomir::trainer::async;

namespace {
std::string languageCode(const std::optional<std::string>& tag) {
    std::optional<std::string_view> view;
    // The view borrows the characters of tag, which outlives the call; the result is copied into
    // an owned string before returning.
    if (tag) view = *tag;
    return std::string(palomir::trainer::i18n::UiStrings::deviceDefault(view));
}
}  // namespace

OfflineCoreFacade::OfflineCoreFacade(const std::optional<std::string>& deviceLanguage) {
    settings_.displayLanguage = languageCode(deviceLanguage);
}

std::optional<ShellSettings> OfflineCoreFacade::settingsState() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void OfflineCoreFacade::setSettings(const ShellSettings& s) {
    std::lock_guard lock(mutex_);
    settings_ = s;
}

async::Future<void> OfflineCoreFacade::loadSettings() { return async::readyFuture(); }
async::Future<int> OfflineCoreFacade::loadQuestions(bool) { return async::readyFuture(0); }
async::Future<void> OfflineCoreFacade::touchDailyStreakNow() { return async::readyFuture(); }
async::Future<bool> OfflineCoreFacade::hasCurrentProfile() { return async::readyFuture(false); }

}  // namespace brevanto::app
