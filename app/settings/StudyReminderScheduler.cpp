/*
 * Turns the study time into a run of single dated notifications and swaps them for the ones
 * already pending. Nothing is stored here: a call finds its earlier requests again by their
 * identifier prefix, so requests of others stay untouched. reschedule reads the clock once and
 * derives each day's date, identifier and fire time from that one moment.
 */
#include "app/settings/StudyReminderScheduler.h"

#include <algorithm>
#include <cstdio>

#include "core/i18n/UiStrings.h"

namespace brevanto::app::StudyReminderScheduler {

using palomir::trainer::i18n::UiStrings;

namespace {
std::vector<std::string> ours(NotificationCenter& center) {
    std::vector<std::string> ids;
    for (const auto& r : center.pendingRequests())
        if (std::string_view(r.identifier).starts_with(kPrefix)) ids.push_back(r.identifier);
    return ids;
}
}  // namespace

void cancelAll(NotificationCenter& center) { center.removePendingRequests(ours(center)); }

NotificationAuthorization authorizationStatus(NotificationCenter& center) { return center.authorizationStatus(); }

std::pair<int, int> hourAndMinute(int minuteOfDay) {
    // 1439 gives 23:59. 1500 gives 25 hours, limited to 23, and minute 0; -30 gives hour 0 and a
    // remainder of -30, raised to 0.
    const int hour = std::clamp(minuteOfDay / 60, 0, 23);
    const int minute = std::max(minuteOfDay % 60, 0);
    return {hour, minute};
}

std::string tagesKennung(const LocalDateTime& date) {
    char md[16];
    std::snprintf(md, sizeof md, "%02d-%02d", date.month, date.day);
    return std::to_string(date.year) + "-" + md;
}

void reschedule(NotificationCenter& center, const palomir::trainer::Clock& clock, std::string_view lang,
                int minuteOfDay, bool goalReachedToday) {
    // Collected before the authorization check because both ways out need it, one to remove, the
    // other to replace.
    const auto old = ours(center);
    if (authorizationStatus(center) != NotificationAuthorization::authorized) {
        center.removePendingRequests(old);
        return;
    }
    const LocalDateTime now = LocalDateTime::now(clock);
    const auto [hour, minute] = hourAndMinute(minuteOfDay);
    NotificationRequest base;
    base.title = std::string(UiStrings::get(lang, "reminder.title"));
    base.body = std::string(UiStrings::get(lang, "reminder.body"));
    base.sound = true;
    std::vector<NotificationRequest> days;
    for (int d = 0; d < kHorizonDays; ++d) {
        LocalDateTime fire = now.plusDays(d);
        fire.hour = hour;
        fire.minute = minute;
        // Today drops out when the goal is reached or its time is not still ahead; a time equal to
        // now counts as past. The goal has no say over the later days.
        if (d == 0 && (goalReachedToday || !(fire > now))) continue;
        NotificationRequest r = base;
        r.identifier = std::string(kPrefix) + tagesKennung(fire);
        r.fire = fire;
        days.push_back(std::move(r));
    }
    // The old days out and the new ones in as one write; a refused day is
    // missing, the others still go in.
    center.replacePending(old, days);
}

}  // namespace brevanto::app::StudyReminderScheduler
