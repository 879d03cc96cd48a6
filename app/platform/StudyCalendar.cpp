/*
 * Writes the daily study time as a calendar event, to the desktop calendar if it accepts one and
 * to an iCalendar file otherwise. The combined store tries its calendar first and turns to the
 * file store, which has the ical module build the text, replaces the file and hands it to an
 * opener. It also remembers which of the two took the last event, so that savedFile names a file
 * only when one was used.
 */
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

#include "app/platform/PlatformModule.h"

namespace brevanto::app {

std::string newEventUid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + "@palomir.trainer.Brevanto";
}

#ifdef BREVANTO_HAVE_LIBICAL
// libical is reached through its module (app/modules), loaded the first
// time an event is written.
namespace {
// Passed to the module by pointer, so the order and types of the fields must match its own
// declaration.
struct WallTime {
    int year, month, day, hour, minute;
};
using IcsFn = void (*)(const char* uid, const char* title, const WallTime* start, const WallTime* end,
                       void (*out)(void* ctx, const char* text), void* ctx);
WallTime wall(const LocalDateTime& t) { return {t.year, t.month, t.day, t.hour, t.minute}; }
}  // namespace
#endif

QByteArray studyEventIcs(const DailyStudyEvent& event, const std::string& uid) {
#ifdef BREVANTO_HAVE_LIBICAL
    auto ics = reinterpret_cast<IcsFn>(platformModuleSymbol("ical", "brevanto_ical_study_event"));
    // An empty result is the failure signal that saveDailyEvent checks for.
    if (!ics) return {};
    const WallTime start = wall(event.start);
    // An event lasts at least 5 minutes: a start at 18:00 with a duration of 0 ends at 18:05.
    const WallTime end = wall(event.start.plusMinutes(std::max(event.durationMinutes, 5)));
    QByteArray bytes;
    // The lambda captures nothing, as it must to become a plain function pointer; the result
    // travels through the context instead. The text is copied, so the module may free it after the
    // callback.
    ics(uid.c_str(), event.title.c_str(), &start, &end,
        [](void* ctx, const char* text) { *static_cast<QByteArray*>(ctx) = QByteArray(text); }, &bytes);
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

// Creates the folder if needed, so asking already has an effect on disk.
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
    // The bytes go to a temporary file that commit renames into place, so a failed write leaves
    // the previous file as it was.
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
        // True means that the program was started, not that a calendar application took the file.
        return !program.isEmpty() && QProcess::startDetached(program, {path});
    };
}

// ---------------------------------------------------------------- either

DesktopStudyCalendar::DesktopStudyCalendar(std::shared_ptr<StudyCalendarStore> calendar,
                                           std::shared_ptr<StudyCalendarStore> file)
    : calendar_(std::move(calendar)), file_(std::move(file)) {}

bool DesktopStudyCalendar::requestAccess() {
    // The file store is asked only if the calendar is absent or refuses.
    return (calendar_ && calendar_->requestAccess()) || (file_ && file_->requestAccess());
}

std::optional<std::string> DesktopStudyCalendar::saveDailyEvent(const DailyStudyEvent& event, std::string* error) {
    // Kept apart from the caller's error, so a calendar failure is not reported when the file then
    // succeeds. It stays empty if the calendar refused access.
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
    // If the file fails as well, the flag keeps describing the last event that was saved.
    if (id) usedFile_ = true;
    return id;
}

QString DesktopStudyCalendar::savedFile() const { return usedFile_ && file_ ? file_->savedFile() : QString(); }

}  // namespace brevanto::app
