#pragma once
// The study time as one recurring daily event in an iCalendar file of the
// data folder, which the desktop's calendar can subscribe to.
#include <QString>

#include <optional>
#include <string>

#include "app/platform/NotificationCenter.h"

namespace brevanto::app {

struct DailyStudyEvent {
    std::string title;
    LocalDateTime start;   // local wall-clock time, repeated every day
    int durationMinutes = 30;
};

// Where the study event is kept.
class StudyCalendarStore {
public:
    virtual ~StudyCalendarStore() = default;
    // Whether the event can be written at all.
    virtual bool requestAccess() = 0;
    // Writes the event, replacing the one written before; its identifier, or
    // none with the reason in `error`.
    virtual std::optional<std::string> saveDailyEvent(const DailyStudyEvent& event, std::string* error) = 0;
    // Takes the event out; true when none is left.
    virtual bool removeEvent(std::string* error) = 0;
};

// The file "study-plan.ics": one VEVENT with a fixed UID, so a subscribed
// calendar sees one event that changes rather than a new one each time.
class IcsStudyCalendar : public StudyCalendarStore {
public:
    static constexpr const char* kFileName = "study-plan.ics";
    static constexpr const char* kUid = "study-time@palomir.trainer.Brevanto";

    // `folder`: the data folder; empty means the app's own.
    explicit IcsStudyCalendar(QString folder = {});

    const QString& path() const { return path_; }
    bool requestAccess() override;
    std::optional<std::string> saveDailyEvent(const DailyStudyEvent& event, std::string* error) override;
    bool removeEvent(std::string* error) override;

private:
    QString folder_;
    QString path_;
};

}  // namespace brevanto::app
