#pragma once
// The daily study reminders: one pending notification a day at the study
// time, for today and the next 29 days. The pending requests of the centre
// are the only state; ours carry the prefix "zentavo.study.".
#include <string>
#include <string_view>

#include "app/platform/NotificationCenter.h"
#include "core/util/Clock.h"

namespace brevanto::app::StudyReminderScheduler {

inline constexpr std::string_view kPrefix = "zentavo.study.";
inline constexpr int kHorizonDays = 30;

// Removes every pending request with the prefix; others stay.
void cancelAll(NotificationCenter& center);
NotificationAuthorization authorizationStatus(NotificationCenter& center);
// Rebuilds the reminders with texts in `lang`. Without authorization none is
// left pending.
void reschedule(NotificationCenter& center, const palomir::trainer::Clock& clock, std::string_view lang,
                int minuteOfDay, bool goalReachedToday);
// "2027-03-07"
std::string tagesKennung(const LocalDateTime& date);
// Hour and minute of a minute of the day: hour limited to 0..23, a negative
// remainder counts as 0.
std::pair<int, int> hourAndMinute(int minuteOfDay);

}  // namespace brevanto::app::StudyReminderScheduler
