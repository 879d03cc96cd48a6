#pragma once
#include <QObject>
#include <QTimer>

#include <optional>
#include <string>

#include "app/shell/CoreFacade.h"

namespace brevanto::app {

// Whether an account is signed in and the name the core offers, polled every
// 0.5 s; a value is assigned (and signalled) only when it changed.
class AuthStateObserver : public QObject {
    Q_OBJECT
public:
    enum class SimpleState { unauthenticated, authenticated };

    // Without an account repository nothing is polled, ever.
    explicit AuthStateObserver(CoreFacade& core, QObject* parent = nullptr);

    SimpleState state() const { return state_; }
    const std::optional<std::string>& anzeigeName() const { return anzeigeName_; }
    bool isPolling() const { return polling_; }

signals:
    void stateChanged();
    void anzeigeNameChanged();

private:
    void start();
    void pass();

    CoreFacade& core_;
    SimpleState state_ = SimpleState::unauthenticated;
    std::optional<std::string> anzeigeName_;
    bool polling_ = false;
    QTimer sleep_;
};

}  // namespace brevanto::app
