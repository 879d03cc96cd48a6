#pragma once
#include <QObject>

#include <functional>

namespace brevanto::app {

class CoreFacade;

// Ties the core's sync manager and daily streak to activation and quitting.
class MacAppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { now, later };

    // `core` is asked on each callback, so the core is built on first use.
    explicit MacAppDelegate(std::function<CoreFacade&()> core, QObject* parent = nullptr);

    // Foreground sync hook first, then (on a later turn) the daily-streak touch.
    void applicationDidBecomeActive();
    void applicationDidResignActive();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // Without a sync manager: now. With one: its background hook runs and
    // `reply(true)` follows 1.5 s later, however soon the hook is done.
    TerminateReply applicationShouldTerminate(std::function<void(bool)> reply);

    static constexpr int kQuitGraceMs = 1500;

private:
    std::function<CoreFacade&()> core_;
};

}  // namespace brevanto::app
