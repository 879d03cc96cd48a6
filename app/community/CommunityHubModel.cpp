/*
 * Runs the community hub's entry, loading, opt-in, search and row actions as chains of
 * asynchronous calls that write into one set of fields. Entry either finds a session or has an
 * account provided, then loads profile, boards and feed in that order, because the board load
 * depends on the user id the profile load has set. Profile, board, feed and search runs each draw
 * a ticket, and a result whose ticket is no longer current is not written. The continuations of
 * the three loads still run in that case, so a chain waiting on them does not stall.
 */
#include "app/community/CommunityHubModel.h"

#include <QTimer>

#include "app/platform/GuiDelivery.h"
#include "core/data/community/CommunityText.h"
#include "core/domain/FlightTime.h"

namespace brevanto::app {

using namespace community;
namespace cm = palomir::trainer::data::community;
using palomir::trainer::async::Outcome;
using palomir::trainer::domain::UserProfile;

namespace {
// Used for the blank test and for the search itself, so both agree on what counts as an empty
// query.
std::string trimmed(const QString& text) { return cm::trimUnicodeSpace(text.toStdString()); }
}  // namespace

CommunityHubModel::CommunityHubModel(CommunityCore core, QObject* parent) : QObject(parent), core_(std::move(core)) {}

// ---- derived ----

bool CommunityHubModel::hasUsername() const { return profile_ && profile_->username && !profile_->username->empty(); }

// False as long as no user id is known, and for the user's own row.
bool CommunityHubModel::kannHandeln(const std::string& userId) const { return myUserId_ && *myUserId_ != userId; }

bool CommunityHubModel::secretsForgotten() const {
    return core_.accounts.secretsForgotten();
}

bool CommunityHubModel::searchBlank() const { return trimmed(query_).empty(); }

// The first match wins, so the order matters. After a failed provisioning both the account problem
// and the missing user hold, and the problem must come before the plain sign-in. A provisioning
// under way hides whatever the earlier state was.
CommunityHubModel::Slot CommunityHubModel::slot() const {
    if (bereitstellen_) return Slot::preparing;
    if (kontoProblem_ && !myUserId_) return Slot::kontoProblem;
    if (loadedProfile_ && !myUserId_) return Slot::signIn;
    if (loadFailed_) return Slot::loadFailed;
    if (profile_) return Slot::identity;
    return Slot::none;
}

// Blocked players are filtered out at reading time and the loaded rows stay whole, so a block
// takes effect without a new load. Tab 0 shows the mistakes, for instance a row with 7 as "7 "
// plus the localized word; any other tab shows the XP total as a flight time label.
std::vector<LeaderboardEntry> CommunityHubModel::boardEntries() const {
    std::vector<LeaderboardEntry> out;
    const std::string mistakes = core_.text("community.metric.wrong");
    if (tab_ == 0) {
        for (const auto& r : wrongRows_)
            if (!blockiert_.count(r.userId))
                out.push_back({r.userId, r.username, r.avatarUrl, std::to_string(r.wrong) + " " + mistakes});
    } else {
        for (const auto& r : xpRows_)
            if (!blockiert_.count(r.userId))
                out.push_back({r.userId, r.username, r.avatarUrl, palomir::trainer::domain::FlightTime::label(r.totalXp)});
    }
    return out;
}

std::vector<CommunityHubModel::PlayerRow> CommunityHubModel::shownResults() const {
    std::vector<PlayerRow> out;
    for (const auto& r : searchResults_)
        if (!blockiert_.count(r.userId)) out.push_back(r);
    return out;
}

// ---- entry ----

void CommunityHubModel::betreten(Done done) {
    if (!done) done = [] {};
    if (!core_.repo()) {
        // Without a repository loadAll only marks the profile as loaded and the board as idle, so
        // the hub leaves its waiting state.
        loadAll(std::move(done));
        return;
    }
    Eintritt e;
    // The name completion comes last because it reads the guest flag and the profile that loadAll
    // has set.
    e.mitSitzung = [this, done] { inTurn({[this](Done n) { loadAll(n); }, [this](Done n) { pilotNameCompletion(n); }}, done); };
    e.vorBereitstellen = [this, done](Done go) {
        // Without a keyring a new guest lasts only for this run: the student
        // hears so first and makes the guest with the button that says it.
        if (secretsForgotten() && !guestForRunWanted_) {
            // `go` is not called here, so nothing is provided; loadAll takes over `done` and ends
            // the entry.
            loadAll(done);
            return;
        }
        // An old problem is cleared and the flag set before `go`, so slot() shows the preparation
        // and session changes reported meanwhile are ignored by sitzungGewechselt.
        kontoProblem_.reset();
        bereitstellen_ = true;
        emit changed();
        go();
    };
    e.bereitgestellt = [this, done](GuestAccounts::Problem p) { provisioned(std::move(p), done); };
    eintreten(this, core_, "community", "community.signInHint", std::move(e));
}

void CommunityHubModel::provisioned(GuestAccounts::Problem problem, Done done) {
    // Stored before the profile load, because applyProfile clears it again if that load finds a
    // user after all.
    kontoProblem_ = std::move(problem);
    inTurn({[this](Done n) { ladeProfil(n); },
            [this](Done n) {
                // Lowered only after the profile load; earlier, slot() could show the sign-in for
                // a moment although an account had just been provided.
                bereitstellen_ = false;
                emit changed();
                reloadBoard(n);
            },
            [this](Done n) { ladeFeed(n); }, [this](Done n) { pilotNameCompletion(n); }},
           std::move(done));
}

// A guest without a pilot name gets one from a second provisioning.
void CommunityHubModel::pilotNameCompletion(Done done) {
    // Applies only to a guest whose profile is loaded and has no name; a profile that failed to
    // load is left alone.
    if (!(istGast_ && profile_ && !hasUsername())) {
        done();
        return;
    }
    // The outcome of this call is not looked at. What counts is whether the profile read
    // afterwards carries a name.
    gui::onGui(this, GuestAccounts::communityBereitstellen(core_.accounts, "community"),
               [this, done](const Outcome<GuestAccounts::GuestAccountResult>&) {
                   auto repo = core_.repo();
                   if (!repo) {
                       done();
                       return;
                   }
                   gui::onGui(this, repo->getMyProfile(), [this, done](const Outcome<std::optional<MyProfile>>& o) {
                       // The account may have changed during the two calls, so the profile is
                       // taken only if it still belongs to the current user.
                       if (!o.error() && o.value() && myUserId_ && o.value()->id == *myUserId_) {
                           profile_ = o.value();
                           emit changed();
                       }
                       done();
                   });
               });
}

void CommunityHubModel::continueAsGuest() {
    // Nothing in this class lowers the flag again, so later entries of the same model provide a
    // guest without stopping at the notice.
    guestForRunWanted_ = true;
    betreten();
}

// ---- loading ----

void CommunityHubModel::loadAll(Done done) {
    if (!done) done = [] {};
    if (!core_.repo()) {
        loadedProfile_ = true;
        loadingBoard_ = false;
        emit changed();
        done();
        return;
    }
    // The profile goes first: reloadBoard needs the user id to decide whether two empty boards
    // call for a check.
    inTurn({[this](Done n) { ladeProfil(n); }, [this](Done n) { reloadBoard(n); }, [this](Done n) { ladeFeed(n); }},
           std::move(done));
}

void CommunityHubModel::ladeProfil(Done done) {
    if (!done) done = [] {};
    auto repo = core_.repo();
    if (!repo) {
        loadedProfile_ = true;
        emit changed();
        done();
        return;
    }
    const int ticket = profileLoad_.next();
    auto apply = [this, ticket, done](std::optional<UserProfile> user, std::optional<MyProfile> profile) {
        // An outdated load leaves the fields alone but still calls `done`, since a chain may be
        // waiting for it.
        if (profileLoad_.current(ticket)) applyProfile(std::move(user), std::move(profile));
        done();
    };
    if (!core_.accounts.authRepositoryPresent()) {
        apply(std::nullopt, std::nullopt);
        return;
    }
    gui::onGui(this, core_.accounts.currentProfile(), [this, repo, apply](const Outcome<std::optional<UserProfile>>& o) {
        // A lookup error is treated like a missing session, so both end in the signed-out state.
        std::optional<UserProfile> user = o.error() ? std::nullopt : o.value();
        if (!user) {
            apply(std::nullopt, std::nullopt);
            return;
        }
        gui::onGui(this, repo->getMyProfile(), [apply, user](const Outcome<std::optional<MyProfile>>& p) {
            apply(user, p.error() ? std::nullopt : p.value());
        });
    });
}

// Replaces the whole account state in one go. A user without a profile means the load failed,
// while no user at all simply means signed out. A user found here also settles an earlier account
// problem, and the opt-in switch and its confirmed value are both set from the profile.
void CommunityHubModel::applyProfile(std::optional<UserProfile> user, std::optional<MyProfile> profile) {
    myUserId_ = user ? std::optional<std::string>(user->id) : std::nullopt;
    istGast_ = user && user->isAnonymous();
    if (user) kontoProblem_.reset();
    loadFailed_ = user && !profile;
    profile_ = std::move(profile);
    optIn_ = profile_ ? profile_->leaderboardOptIn : false;
    optInBestaetigt_ = optIn_;
    loadedProfile_ = true;
    emit changed();
}

void CommunityHubModel::reloadBoard(Done done) {
    if (!done) done = [] {};
    auto repo = core_.repo();
    if (!repo) {
        loadingBoard_ = false;
        emit changed();
        done();
        return;
    }
    const int ticket = boardLoad_.next();
    loadingBoard_ = true;
    emit changed();
    // The two boards one after the other; with both empty, the own profile
    // tells an empty community from a failed load.
    auto wrong = std::make_shared<std::vector<WrongRow>>();
    // Shared pointers, because the steps and the final callback are separate closures that fill
    // and read the same results after this function has returned.
    auto xp = std::make_shared<std::vector<XpRow>>();
    auto probed = std::make_shared<bool>(false);
    auto probe = std::make_shared<std::optional<MyProfile>>();
    inTurn({[this, repo, wrong](Done n) {
                gui::onGui(this, repo->leaderboardWrongToday(), [wrong, n](const Outcome<std::vector<WrongRow>>& o) {
                    // An error leaves the list empty, which looks the same as a board without
                    // entries; the third step is there to tell the two apart.
                    if (!o.error()) *wrong = o.value();
                    n();
                });
            },
            [this, repo, xp](Done n) {
                gui::onGui(this, repo->leaderboardXpAllTime(), [xp, n](const Outcome<std::vector<XpRow>>& o) {
                    if (!o.error()) *xp = o.value();
                    n();
                });
            },
            [this, repo, wrong, xp, probed, probe](Done n) {
                // The check runs only for a signed-in user with both lists empty. With 0 mistake
                // rows and 3 XP rows, for instance, it is skipped, as one filled board shows that
                // the backend answered.
                if (!(myUserId_ && wrong->empty() && xp->empty())) {
                    n();
                    return;
                }
                *probed = true;
                gui::onGui(this, repo->getMyProfile(), [probe, n](const Outcome<std::optional<MyProfile>>& p) {
                    if (!p.error()) *probe = p.value();
                    n();
                });
            }},
           [this, ticket, done, wrong, xp, probed, probe] {
               // The results are moved out only for the newest load; `done` runs in either case.
               if (boardLoad_.current(ticket)) writeBoards(std::move(*wrong), std::move(*xp), *probed, std::move(*probe));
               done();
           });
}

void CommunityHubModel::writeBoards(std::vector<WrongRow> wrong, std::vector<XpRow> xp, bool probed,
                                    std::optional<MyProfile> probe) {
    // The rows are replaced even when the check failed, so the boards are then empty and
    // loadFailed_ carries the reason. A successful check fills in a profile that was missing, with
    // its opt-in value, but leaves one already held as it is.
    wrongRows_ = std::move(wrong);
    xpRows_ = std::move(xp);
    if (probed && !probe) {
        loadFailed_ = true;
    } else if (probed && !profile_) {
        profile_ = probe;
        optIn_ = optInBestaetigt_ = probe->leaderboardOptIn;
        loadFailed_ = false;
    }
    loadingBoard_ = false;
    emit changed();
}

void CommunityHubModel::ladeFeed(Done done) {
    if (!done) done = [] {};
    // Drawn before the early return, so a feed load still under way cannot overwrite the empty
    // feed set below.
    const int ticket = feedLoad_.next();
    if (!core_.profilFeed) {
        feed_ = ProfilFeed{};
        emit changed();
        done();
        return;
    }
    gui::onGui(this, core_.profilFeed(core_.lang(), FEED_LIMIT), [this, ticket, done](const Outcome<ProfilFeed>& o) {
        if (feedLoad_.current(ticket)) {
            // No value stands for a failed load, while a feed without entries is a value. Readers
            // of feed() can tell the two apart.
            feed_ = o.error() ? std::nullopt : std::optional<ProfilFeed>(o.value());
            emit changed();
        }
        done();
    });
}

// ---- session watch and account sheets ----

void CommunityHubModel::sitzungGewechselt(bool angemeldet, Done done) {
    if (!done) done = [] {};
    if (angemeldet) {
        abmeldenGewollt_ = false;
        // Nothing is loaded when the user is already known, or while a provisioning or an account
        // sheet is under way, as those report back through provisioned() or the sheet callbacks.
        if (myUserId_ || bereitstellen_ || sheetUp()) {
            done();
            return;
        }
        loadAll(std::move(done));
        return;
    }
    // During provisioning the session may come and go; the chain in provisioned() loads the result
    // itself.
    if (bereitstellen_ || !core_.repo()) {
        done();
        return;
    }
    // A session lost without the user wanting it, and with no sheet or question open, runs the
    // entry again, which may provide a new account. In the other cases the hub only reloads and
    // stays signed out.
    if (!abmeldenGewollt_ && !sheetUp() && !offeneFrage_) {
        betreten(std::move(done));
        return;
    }
    // With the problem cleared, slot() falls through to the sign-in once the load finds no user.
    kontoProblem_.reset();
    loadAll(std::move(done));
}

void CommunityHubModel::angemeldet(Done done) {
    // A sign-in takes back an earlier wish to be signed out, so a session lost later leads to a
    // new entry again.
    abmeldenGewollt_ = false;
    loadAll(std::move(done));
}

void CommunityHubModel::kontoGewechselt(Done done) {
    loadAll([this, done] {
        // Judged after the load, when myUserId_ is up to date. No user then means the sign-out was
        // wanted, and sitzungGewechselt will not provide a new account for it.
        if (!myUserId_) abmeldenGewollt_ = true;
        if (done) done();
    });
}

// ---- opt-in ----

void CommunityHubModel::setOptIn(bool v) {
    // The switch shows the click at once, while optInBestaetigt_ keeps the last confirmed value to
    // fall back on.
    optIn_ = v;
    optInFehler_.reset();
    optInQueue_.push_back(v);
    emit changed();
    // A save under way picks up the queue itself when it ends; starting a second run here would
    // let two saves overlap.
    if (!optInRunning_) runOptInQueue();
}

// Saves reach the backend one after the other, in click order.
void CommunityHubModel::runOptInQueue() {
    if (optInQueue_.empty()) {
        optInRunning_ = false;
        return;
    }
    // Stays set until the queue is found empty. Clicks of on, off and on in quick succession send
    // the first at once, and the other two wait their turn in the queue.
    optInRunning_ = true;
    const bool v = optInQueue_.front();
    optInQueue_.pop_front();
    auto repo = core_.repo();
    if (!repo) {
        optInSaved(v, false);
        return;
    }
    gui::onGui(this, repo->setLeaderboardOptIn(v), [this, v](const Outcome<bool>& o) { optInSaved(v, !o.error() && o.value()); });
}

// Either way the backend's value is read again; only a confirmed change
// reloads the boards.
void CommunityHubModel::optInSaved(bool v, bool confirmed) {
    // A profile that was read decides the switch. Without one, a confirmed save makes `v` the
    // confirmed value, and an unconfirmed one puts the switch back: if off was confirmed and
    // switching on fails, it shows off again.
    auto after = [this, v, confirmed](std::optional<MyProfile> p) {
        if (p) {
            profile_ = p;
            optIn_ = optInBestaetigt_ = p->leaderboardOptIn;
        } else if (confirmed) {
            optInBestaetigt_ = v;
        } else {
            optIn_ = optInBestaetigt_;
        }
        if (!confirmed) optInFehler_ = QString::fromStdString(core_.text("community.optInFailed"));
        emit changed();
        // The queue goes on only after the boards are reloaded, so the next save does not start in
        // the middle of that reload.
        if (confirmed) reloadBoard([this] { runOptInQueue(); });
        else runOptInQueue();
    };
    auto repo = core_.repo();
    if (!repo) {
        after(std::nullopt);
        return;
    }
    gui::onGui(this, repo->getMyProfile(), [after](const Outcome<std::optional<MyProfile>>& o) {
        after(o.error() ? std::nullopt : o.value());
    });
}

// ---- search ----

void CommunityHubModel::scheduleSearch(const QString& text) {
    query_ = text;
    const int ticket = searchRun_.next();  // the previous search is cancelled
    const std::string t = trimmed(text);
    searchFailed_ = false;
    // The ticket drawn above has already outdated any search under way, so late rows cannot refill
    // the cleared list. Searching also needs a known user.
    if (t.empty() || !myUserId_) {
        searchResults_.clear();
        emit changed();
        return;
    }
    emit changed();
    // Each keystroke starts its own timer, and only the newest ticket gets through. If "an" has
    // ticket 1 and "ann" follows 100 ms later with ticket 2, the first timer fires at 300 ms and
    // does nothing, and the second searches at 400 ms.
    QTimer::singleShot(SEARCH_PAUSE_MS, this, [this, ticket, t] {
        if (searchRun_.current(ticket)) search(ticket, t);
    });
}

void CommunityHubModel::search(int ticket, std::string t) {
    auto finish = [this, ticket](std::vector<PlayerRow> rows, bool failed) {
        // Checked again here because the profile call below is a second wait, during which the
        // user may have typed on.
        if (!searchRun_.current(ticket)) return;
        searchResults_ = std::move(rows);
        searchFailed_ = failed;
        emit changed();
    };
    auto repo = core_.repo();
    if (!repo) {
        finish({}, true);
        return;
    }
    gui::onGui(this, repo->searchPlayers(t), [this, ticket, repo, finish](const Outcome<std::vector<PlayerRow>>& o) {
        if (!searchRun_.current(ticket)) return;
        auto rows = o.error() ? std::vector<PlayerRow>{} : o.value();
        if (!rows.empty()) {
            finish(std::move(rows), false);
            return;
        }
        // No rows: the own profile tells "nobody found" from a failure.
        gui::onGui(this, repo->getMyProfile(), [finish](const Outcome<std::optional<MyProfile>>& p) {
            // A readable profile means the backend answered and nobody matched; an error or a
            // missing profile marks the search as failed.
            finish({}, p.error() || !p.value());
        });
    });
}

void CommunityHubModel::clearResults() {
    searchResults_.clear();
    emit changed();
}

// ---- report and block ----

void CommunityHubModel::note(const char* key, HinweisOrt ort) {
    // Does not emit `changed`; the callers do so after setting the rest of their state.
    zeilenHinweis_ = ZeilenHinweis{QString::fromStdString(core_.text(key)), ort};
}

void CommunityHubModel::melden(const PilotRef& ref) {
    auto repo = core_.repo();
    if (!repo) return;
    // The note of the previous action goes away before the new call, so it cannot be taken for
    // this one's outcome.
    zeilenHinweis_.reset();
    emit changed();
    gui::onGui(this, repo->reportUser(ref.id), [this, ref](const Outcome<bool>& o) {
        if (!o.error() && o.value()) {
            // Recorded only when the backend confirms the report; an error or a false leaves the
            // player unmarked.
            gemeldet_.insert(ref.id);
            note("community.reported", ref.ort);
        } else {
            note("community.actionFailed", ref.ort);
        }
        emit changed();
    });
}

void CommunityHubModel::setBlockZiel(std::optional<PilotRef> ref) {
    blockZiel_ = std::move(ref);
    emit changed();
}

void CommunityHubModel::blockieren(const PilotRef& ref) {
    auto repo = core_.repo();
    if (!repo) return;
    zeilenHinweis_.reset();
    emit changed();
    gui::onGui(this, repo->blockUser(ref.id), [this, ref](const Outcome<bool>& o) {
        // A refusal and an error are handled alike: the player stays visible and the note says
        // that the action failed.
        if (o.error() || !o.value()) {
            note("community.actionFailed", ref.ort);
            emit changed();
            return;
        }
        // Hidden at once, before anything is reloaded.
        blockiert_.insert(ref.id);
        emit changed();
        // The search follows the board reload and goes through scheduleSearch, so it draws a new
        // ticket and waits the usual pause. A blank query has nothing to repeat.
        reloadBoard([this] {
            if (!searchBlank()) scheduleSearch(query_);
        });
    });
}

// ---- tabs, feed, name ----

void CommunityHubModel::setTab(int tab) {
    // No load is needed, since reloadBoard fetches both boards together and boardEntries() picks
    // by this value.
    tab_ = tab;
    emit changed();
}

void CommunityHubModel::setFeedTab(int tab) {
    feedTab_ = tab;
    emit changed();
}

// As long as an id is set, a lost session leads to a plain reload in sitzungGewechselt and not to
// a new entry.
void CommunityHubModel::setOffeneFrage(std::optional<std::string> questionId) {
    offeneFrage_ = std::move(questionId);
    emit changed();
}

void CommunityHubModel::nameGespeichert(const std::string& name) {
    // Set locally so that hasUsername() is true at once, without another profile load; the board
    // rows carry their own copy of the name and are fetched again.
    if (profile_) profile_->username = name;
    emit changed();
    reloadBoard();
}

}  // namespace brevanto::app
