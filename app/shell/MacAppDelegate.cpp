#include "app/shell/MacAppDelegate.h"

#include <QPointer>
#include <QTimer>

#include "app/shell/CoreFacade.h"

namespace brevanto::app {

MacAppDelegate::MacAppDelegate(std::function<CoreFacade&()> core, QObject* parent)
    : QObject(parent), core_(std::move(core)) {}

void MacAppDelegate::applicationDidBecomeActive() {
    QTimer::singleShot(0, this, [this] {
        CoreFacade& core = core_();
        if (core.hasSyncManager()) core.syncOnAppForeground();
        QTimer::singleShot(0, this, [this] {
            // A failed touch leaves no trace; the next activation tries again.
            core_().touchDailyStreakNow().onComplete([](const palomir::trainer::async::Outcome<void>&) {});
        });
    });
}

void MacAppDelegate::applicationDidResignActive() {
    QTimer::singleShot(0, this, [this] {
        CoreFacade& core = core_();
        if (core.hasSyncManager()) core.syncOnAppBackground();
    });
}

MacAppDelegate::TerminateReply MacAppDelegate::applicationShouldTerminate(std::function<void(bool)> reply) {
    CoreFacade& core = core_();
    if (!core.hasSyncManager()) return TerminateReply::now;
    core.syncOnAppBackground();
    QTimer::singleShot(kQuitGraceMs, this, [reply = std::move(reply)] {
        if (reply) reply(true);
    });
    return TerminateReply::later;
}

}  // namespace brevanto::app
