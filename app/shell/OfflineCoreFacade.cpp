#include "app/shell/OfflineCoreFacade.h"

#include <cctype>

namespace brevanto::app {
namespace async = palomir::trainer::async;

namespace {
// "de_DE.UTF-8" or "de-DE" gives "DE"; the core's own rule replaces this.
std::string languageCode(const std::optional<std::string>& tag) {
    if (!tag || tag->size() < 2) return "DE";
    std::string code = tag->substr(0, 2);
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (code == "IS") return "IC";
    return code;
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
