#pragma once
#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "app/accounts/GuestAccounts.h"
#include "app/community/CommunityCore.h"

namespace brevanto::app::community {

using Done = std::function<void()>;
// One step of a flow: does its work, then calls what comes next.
using Step = std::function<void(Done next)>;

// Runs `steps` one after the other, each once the one before has ended, then `done`.
void inTurn(std::vector<Step> steps, Done done);

// Hands out a ticket per start: only the newest ticket is current, so a
// result that comes back after a newer start is dropped.
class Latest {
public:
    int next() { return ++n_; }
    bool current(int ticket) const { return ticket == n_; }
    void cancel() { ++n_; }

private:
    int n_ = 0;
};

// How a community screen comes to an account on entry.
struct Eintritt {
    // There is a session: the screen loads.
    Done mitSitzung;
    // There is none: the screen says it is preparing and calls `go` to have
    // an account provided, or does something else and never calls it.
    std::function<void(Done go)> vorBereitstellen;
    // The account was provided; the problem left, none when signed in.
    std::function<void(GuestAccounts::Problem)> bereitgestellt;
};

// The entry of a community screen: asks for the session, else provides a
// community account for `quelle`, judged with the hint text of `hinweisKey`.
// Nothing runs once `receiver` is gone.
void eintreten(QObject* receiver, const CommunityCore& core, const std::string& quelle, const char* hinweisKey, Eintritt e);

}  // namespace brevanto::app::community
