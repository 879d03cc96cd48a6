/*
 * Keeps a local copy of the core's settings and emits changed() only when a new reading differs
 * from it. The timer and the end of load() both go through refresh(), the one place that emits.
 */
#include "app/shell/ShellSettingsMirror.h"

#include "app/shell/GuiDelivery.h"
#include "app/shell/ShellText.h"

namespace brevanto::app {

ShellSettingsMirror::ShellSettingsMirror(CoreFacade& core, QObject* parent) : QObject(parent), core_(core) {
    if (auto s = core_.settingsState()) current_ = *s;
    poll_.setInterval(1000);
    connect(&poll_, &QTimer::timeout, this, &ShellSettingsMirror::refresh);
    poll_.start();
}

QString ShellSettingsMirror::s(std::string_view key) const { return uiText(current_.displayLanguage, key); }

void ShellSettingsMirror::load() {
    deliverOnGui(this, core_.loadSettings(), [this](const palomir::trainer::async::Outcome<void>&) { refresh(); });
}

void ShellSettingsMirror::refresh() {
    std::optional<ShellSettings> s = core_.settingsState();
    // An absent state leaves the last copy in place, so readers of current() keep usable values.
    if (!s || *s == current_) return;
    current_ = *s;
    emit changed();
}

}  // namespace brevanto::app
