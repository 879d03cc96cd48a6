#pragma once
// The study time as one recurring daily event: into the desktop calendar
// through Evolution Data Server where it runs, else into an iCalendar file
// that is handed to the desktop's calendar application.
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/platform/NotificationCenter.h"

namespace brevanto::app {

struct DailyStudyEvent {
    std::string title;
    LocalDateTime start;   // local wall-clock time, repeated every day
    int durationMinutes = 30;
};

// Where the study event goes. Write-only: events are added, never read,
// changed or removed. Called off the GUI thread (the calendar may be slow).
class StudyCalendarStore {
public:
    virtual ~StudyCalendarStore() = default;
    // Whether an event can be written at all.
    virtual bool requestAccess() = 0;
    // Adds one more event; its new identifier, or none with the reason in
    // `error`.
    virtual std::optional<std::string> saveDailyEvent(const DailyStudyEvent& event, std::string* error) = 0;
    // The file the last event went into when it went to a file rather than
    // into a calendar; empty otherwise.
    virtual QString savedFile() const { return {}; }
};

// "<random>@palomir.trainer.Brevanto"
std::string newEventUid();

// The event as an iCalendar text with `uid` (VCALENDAR around one VEVENT);
// empty in a build without libical.
QByteArray studyEventIcs(const DailyStudyEvent& event, const std::string& uid);

// The file "study-plan.ics" in the data folder, rewritten with a new event
// (and a new UID) each time, then handed to the desktop's calendar
// application to import.
class IcsStudyCalendar : public StudyCalendarStore {
public:
    static constexpr const char* kFileName = "study-plan.ics";
    // Opens a file with the desktop's application for it; false when none.
    using Opener = std::function<bool(const QString& path)>;

    // `folder`: the data folder; empty means the app's own.
    explicit IcsStudyCalendar(QString folder = {}, Opener opener = xdgOpen());

    const QString& path() const { return path_; }
    bool requestAccess() override;
    std::optional<std::string> saveDailyEvent(const DailyStudyEvent& event, std::string* error) override;
    QString savedFile() const override { return path_; }

    // `xdg-open`, started detached so nothing waits for it.
    static Opener xdgOpen();

private:
    QString folder_;
    QString path_;
    Opener opener_;
};

// The default calendar of Evolution Data Server. Each call reaches the
// server again: it may start or stop between two.
class EdsStudyCalendar : public StudyCalendarStore {
public:
    static constexpr int kConnectSeconds = 10;
    // False in a build without libecal.
    static bool built();
    bool requestAccess() override;
    std::optional<std::string> saveDailyEvent(const DailyStudyEvent& event, std::string* error) override;
};

// The desktop calendar where one answers, the file otherwise.
class DesktopStudyCalendar : public StudyCalendarStore {
public:
    explicit DesktopStudyCalendar(std::shared_ptr<StudyCalendarStore> calendar = std::make_shared<EdsStudyCalendar>(),
                                  std::shared_ptr<StudyCalendarStore> file = std::make_shared<IcsStudyCalendar>());

    bool requestAccess() override;
    std::optional<std::string> saveDailyEvent(const DailyStudyEvent& event, std::string* error) override;
    QString savedFile() const override;

private:
    std::shared_ptr<StudyCalendarStore> calendar_;
    std::shared_ptr<StudyCalendarStore> file_;
    bool usedFile_ = false;
};

}  // namespace brevanto::app
