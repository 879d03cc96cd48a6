// The study event's iCalendar text through libical, as a module of its own:
// libical is mapped only when an event is first written. Speaks plain C to
// the app (StudyCalendar.cpp).
#include <libical/ical.h>

#include <ctime>

namespace {

using Sink = void (*)(void* ctx, const char* text);

// What the app hands over; the layout is the module's contract.
struct WallTime {
    int year, month, day, hour, minute;
};

icaltimetype floating(const WallTime& t) {
    icaltimetype v = icaltime_null_time();
    v.year = t.year;
    v.month = t.month;
    v.day = t.day;
    v.hour = t.hour;
    v.minute = t.minute;
    v.second = 0;
    v.is_date = 0;
    return v;  // no zone: the same wall-clock time wherever the student is
}

}  // namespace

extern "C" {

// The event from `start` to `end`, repeated daily, to `out`.
__attribute__((visibility("default"))) void brevanto_ical_study_event(const char* uid, const char* title,
                                                                      const WallTime* start, const WallTime* end,
                                                                      Sink out, void* ctx) {
    icalcomponent* cal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_prodid("-//Brevanto//Study plan//EN"));
    icalcomponent_add_property(cal, icalproperty_new_method(ICAL_METHOD_PUBLISH));
    icalcomponent* ev = icalcomponent_new_vevent();
    icalcomponent_set_uid(ev, uid);
    icalcomponent_add_property(
        ev, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(std::time(nullptr), 0, icaltimezone_get_utc_timezone())));
    icalcomponent_set_dtstart(ev, floating(*start));
    icalcomponent_set_dtend(ev, floating(*end));
    icalcomponent_set_summary(ev, title);
    icalcomponent_add_property(ev, icalproperty_new_rrule(icalrecurrencetype_from_string("FREQ=DAILY;INTERVAL=1")));
    icalcomponent_add_component(cal, ev);
    char* text = icalcomponent_as_ical_string_r(cal);
    out(ctx, text ? text : "");
    if (text) icalmemory_free_buffer(text);
    icalcomponent_free(cal);
}

}  // extern "C"
