/*
 * Builds the daily study event from a minute of the day, a language and a duration, and hands it
 * to the calendar store the caller passes in; nothing is kept between calls.
 */
#include "app/settings/StudyCalendarService.h"

#include <algorithm>

#include "app/platform/AppLog.h"
#include "app/settings/StudyReminderScheduler.h"
#include "core/i18n/UiStrings.h"

namespace brevanto::app::StudyCalendarService {

bool requestAccess(StudyCalendarStore& store) { return store.requestAccess(); }

std::optional<std::string> createDailyEvent(StudyCalendarStore& store, const palomir::trainer::Clock& clock,
                                            std::string_view lang, int minuteOfDay, int durationMinutes) {
    const auto [hour, minute] = StudyReminderScheduler::hourAndMinute(minuteOfDay);
    LocalDateTime start = LocalDateTime::now(clock);
    start.hour = hour;
    start.minute = minute;
    // For a study time of 18:30, a clock at 17:00 keeps today's date. At 18:30 or 19:00 the start
    // is no longer ahead of now, so it moves to tomorrow.
    if (!(start > LocalDateTime::now(clock))) start = start.plusDays(1);
    DailyStudyEvent event;
    event.title = std::string(palomir::trainer::i18n::UiStrings::get(lang, "calendar.eventTitle"));
    event.start = start;
    event.durationMinutes = std::max(durationMinutes, 5);
    std::string error;
    auto id = store.saveDailyEvent(event, &error);
    if (!id) logLine("[StudyCalendar] save failed: " + error);
    return id;
}

}  // namespace brevanto::app::StudyCalendarService
