#include "app/platform/StudyCalendar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <ctime>

#ifdef BREVANTO_HAVE_LIBICAL
#include <libical/ical.h>
#endif

namespace brevanto::app {

std::string newEventUid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + "@palomir.trainer.Brevanto";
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
}  // namespace
#endif

QByteArray studyEventIcs(const DailyStudyEvent& event, const std::string& uid) {
#ifdef BREVANTO_HAVE_LIBICAL
    icalcomponent* cal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_prodid("-//Brevanto//Study plan//EN"));
    icalcomponent_add_property(cal, icalproperty_new_method(ICAL_METHOD_PUBLISH));
    icalcomponent* ev = icalcomponent_new_vevent();
    icalcomponent_set_uid(ev, uid.c_str());
    icalcomponent_add_property(
        ev, icalproperty_new_dtstamp(icaltime_from_timet_with_zone(std::time(nullptr), 0, icaltimezone_get_utc_timezone())));
    icalcomponent_set_dtstart(ev, floating(event.start));
    icalcomponent_set_dtend(ev, floating(event.start.plusMinutes(std::max(event.durationMinutes, 5))));
    icalcomponent_set_summary(ev, event.title.c_str());
    icalcomponent_add_property(ev, icalproperty_new_rrule(icalrecurrencetype_from_string("FREQ=DAILY;INTERVAL=1")));
    icalcomponent_add_component(cal, ev);
    char* text = icalcomponent_as_ical_string_r(cal);
    const QByteArray bytes(text ? text : "");
    if (text) icalmemory_free_buffer(text);
    icalcomponent_free(cal);
    return bytes;
#else
    (void)event;
    (void)uid;
    return {};
#endif
}

// ---------------------------------------------------------------- file

IcsStudyCalendar::IcsStudyCalendar(QString folder, Opener opener)
    : folder_(folder.isEmpty() ? DesktopNotificationCenter::defaultFolder() : std::move(folder)),
      path_(folder_ + QLatin1Char('/') + QLatin1String(kFileName)),
      opener_(std::move(opener)) {}

bool IcsStudyCalendar::requestAccess() {
    if (!QDir().mkpath(folder_)) return false;
    const QFileInfo dir(folder_);
    return dir.isDir() && dir.isWritable();
}

std::optional<std::string> IcsStudyCalendar::saveDailyEvent(const DailyStudyEvent& event, std::string* error) {
    const std::string uid = newEventUid();
    const QByteArray bytes = studyEventIcs(event, uid);
    if (bytes.isEmpty()) {
        if (error) *error = "calendar files are not supported by this build";
        return std::nullopt;
    }
    QDir().mkpath(folder_);
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error) *error = (path_ + QStringLiteral(": ") + f.errorString()).toStdString();
        return std::nullopt;
    }
    // The file is written either way; the screen names it for a calendar
    // that was not opened.
    if (opener_) opener_(path_);
    return uid;
}

IcsStudyCalendar::Opener IcsStudyCalendar::xdgOpen() {
    return [](const QString& path) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        return !program.isEmpty() && QProcess::startDetached(program, {path});
    };
}

// ---------------------------------------------------------------- either

DesktopStudyCalendar::DesktopStudyCalendar(std::shared_ptr<StudyCalendarStore> calendar,
                                           std::shared_ptr<StudyCalendarStore> file)
    : calendar_(std::move(calendar)), file_(std::move(file)) {}

bool DesktopStudyCalendar::requestAccess() {
    return (calendar_ && calendar_->requestAccess()) || (file_ && file_->requestAccess());
}

std::optional<std::string> DesktopStudyCalendar::saveDailyEvent(const DailyStudyEvent& event, std::string* error) {
    std::string why;
    if (calendar_ && calendar_->requestAccess()) {
        if (auto id = calendar_->saveDailyEvent(event, &why)) {
            usedFile_ = false;
            return id;
        }
    }
    if (!file_) {
        if (error) *error = why;
        return std::nullopt;
    }
    auto id = file_->saveDailyEvent(event, error);
    if (id) usedFile_ = true;
    return id;
}

QString DesktopStudyCalendar::savedFile() const { return usedFile_ && file_ ? file_->savedFile() : QString(); }

}  // namespace brevanto::app
