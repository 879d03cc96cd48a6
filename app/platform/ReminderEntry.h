#pragma once
// The app's notify entry, which the reminder timer units run while the app
// may be closed: `brevanto --notify ID [--store FILE]`.
#include <QString>

#include <functional>
#include <string>

#include "app/platform/NotificationCenter.h"
#include "core/util/Clock.h"

namespace brevanto::app {

bool isNotifyEntry(int argc, char** argv);
// Runs the entry on its own event loop (no window); the process exit code.
int runNotifyEntry(int argc, char** argv);

enum class ReminderOutcome { shown, notPending, standsForNewer, failed };

// Shows the pending request `identifier` of the file at `storePath` and takes
// it out. After a time away several may be due at once: only the newest is
// shown, and it takes the older due ones with it.
ReminderOutcome deliverReminder(const QString& storePath, const std::string& identifier,
                                const palomir::trainer::Clock& clock, const DesktopNotificationCenter::Poster& poster);

}  // namespace brevanto::app
