#include "app/platform/StudyCalendar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <ctime>

#ifdef BREVANTO_HAVE_LIBICAL
#include <libical/ical.h>
#endif

namespace brevanto::app {

IcsStudyCalendar::IcsStudyCalendar(QString folder)
    : folder_(folder.isEmpty() ? DesktopNotificationCenter::defaultFolder() : std::move(folder)),
      path_(folder_ + QLatin1Char('/') + QLatin1String(kFileName)) {}

bool IcsStudyCalendar::requestAccess() {
    if (!QDir().mkpath(folder_)) return false;
    const QFileInfo dir(folder_);
    return dir.isDir() && dir.isWritable();
}

#ifdef BREVANTO_HAVE_LIBICAL
namespace {

icaltimetype floating(const LocalDateTime& t) {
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

// The sequence of the event already in the file, so a subscriber takes the
// new one as a change; -1 when there is none.
int previousSequence(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = f.readAll();
    icalcomponent* cal = icalparser_parse_string(text.constData());
    if (!cal) return -1;
    int seq = -1;
    for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        const char* uid = icalcomponent_get_uid(ev);
        if (uid && std::string(uid) == IcsStudyCalendar::kUid) seq = std::max(seq, icalcomponent_get_sequence(ev));
    }
    icalcomponent_free(cal);
    return seq;
}

}  // namespace
#endif

std::optional<std::string> IcsStudyCalendar::saveDailyEvent(const DailyStudyEvent& event, std::string* error) {
#ifdef BREVANTO_HAVE_LIBICAL
    QDir().mkpath(folder_);
    const int sequence = previousSequence(path_) + 1;
    icalcomponent* cal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_prodid("-//Brevanto//Study plan//EN"));
    icalcomponent* ev = icalcomponent_new_vevent();
    icalcomponent_set_uid(ev, kUid);
    icalcomponent_add_property(
        ev, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(std::time(nullptr), 0, icaltimezone_get_utc_timezone())));
    icalcomponent_set_dtstart(ev, floating(event.start));
    icalcomponent_set_dtend(ev, floating(event.start.plusMinutes(std::max(event.durationMinutes, 5))));
    icalcomponent_set_summary(ev, event.title.c_str());
    icalcomponent_set_sequence(ev, sequence);
    icalcomponent_add_property(ev, icalproperty_new_rrule(icalrecurrencetype_from_string("FREQ=DAILY;INTERVAL=1")));
    icalcomponent_add_component(cal, ev);
    char* text = icalcomponent_as_ical_string_r(cal);
    const QByteArray bytes(text ? text : "");
    if (text) icalmemory_free_buffer(text);
    icalcomponent_free(cal);

    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error) *error = (path_ + QStringLiteral(": ") + f.errorString()).toStdString();
        return std::nullopt;
    }
    return std::string(kUid);
#else
    (void)event;
    if (error) *error = "calendar files are not supported by this build";
    return std::nullopt;
#endif
}

bool IcsStudyCalendar::removeEvent(std::string* error) {
    QFile f(path_);
    if (!f.exists() || f.remove()) return true;
    if (error) *error = (path_ + QStringLiteral(": ") + f.errorString()).toStdString();
    return false;
}

}  // namespace brevanto::app
