/*
 * Passes activation, deactivation and quitting on to the core's sync hooks, which run only when a
 * sync manager exists. Activation and deactivation are posted to the event loop, while quitting
 * calls the background hook directly and answers later through a timer.
 */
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
        // The second zero timer places the streak touch one turn after the sync hook; it runs
        // without a sync manager too.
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
    // A precise timer: a coarse one may end the grace up to 5 % early.
    auto* grace = new QTimer(this);
    grace->setObjectName(QStringLiteral("quitGrace"));
    grace->setSingleShot(true);
    grace->setTimerType(Qt::PreciseTimer);
    // The reply needs a running event loop. The timer is the sender here, hence deleteLater
    // instead of delete.
    connect(grace, &QTimer::timeout, this, [grace, reply = std::move(reply)] {
        grace->deleteLater();
        if (reply) reply(true);
    });
    grace->start(kQuitGraceMs);
    return TerminateReply::later;
}

}  // namespace brevanto::app
