#pragma once
// The study time as a recurring daily calendar event.
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/StudyCalendar.h"
#include "core/util/Clock.h"

namespace brevanto::app::StudyCalendarService {

bool requestAccess(StudyCalendarStore& store);
// Starts today at the study time, or tomorrow when that has begun; lasts the
// goal's minutes, at least 5. The event's identifier, or none (a failed
// save is logged).
std::optional<std::string> createDailyEvent(StudyCalendarStore& store, const palomir::trainer::Clock& clock,
                                            std::string_view lang, int minuteOfDay, int durationMinutes);

}  // namespace brevanto::app::StudyCalendarService
