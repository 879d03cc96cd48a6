#include "app/shell/AuthStateObserver.h"

#include "app/shell/GuiDelivery.h"

namespace brevanto::app {

AuthStateObserver::AuthStateObserver(CoreFacade& core, QObject* parent) : QObject(parent), core_(core) {
    sleep_.setSingleShot(true);
    sleep_.setInterval(500);
    connect(&sleep_, &QTimer::timeout, this, &AuthStateObserver::pass);
    start();
}

void AuthStateObserver::start() {
    if (!core_.hasAuthRepository()) return;
    polling_ = true;
    pass();
}

// One pass: the profile query, then the name; the sleep starts once both are
// read, so passes never overlap. Releasing the observer drops a pending reply.
void AuthStateObserver::pass() {
    deliverOnGui(this, core_.hasCurrentProfile(), [this](const palomir::trainer::async::Outcome<bool>& o) {
        bool signedIn = false;
        if (o.ok()) signedIn = o.value();
        SimpleState next = signedIn ? SimpleState::authenticated : SimpleState::unauthenticated;
        std::optional<std::string> name = core_.anzeigeName();
        if (next != state_) {
            state_ = next;
            emit stateChanged();
        }
        if (name != anzeigeName_) {
            anzeigeName_ = std::move(name);
            emit anzeigeNameChanged();
        }
        sleep_.start();
    });
}

}  // namespace brevanto::app
