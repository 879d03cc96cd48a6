/*
 * Supplies the community tests with an in-memory core: a repository that answers from plain
 * fields, a rules store in a temporary folder and an account side that signs in a guest on
 * request. A test sets fields or hooks on FakeCore and hands core() to the code under test; what
 * that code does then shows up in repo->calls, events and the counters. Small builder functions
 * fill rows and profiles with defaults, so a test names just the values it cares about.
 */
#pragma once
// A community core whose account and repository answers the test sets.
#include <QDialog>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/community/CommunityCore.h"
#include "app/community/CommunityRegeln.h"
#include "core/domain/Account.h"
#include "core/i18n/UiStrings.h"
#include "tests/app/WaitFor.h"

namespace communitytest {
using namespace brevanto::app;
namespace cm = palomir::trainer::data::community;
namespace auth = palomir::trainer::data::auth;
namespace guest = palomir::trainer::data::auth::guest;
namespace domain = palomir::trainer::domain;
using palomir::trainer::async::Future;
using palomir::trainer::async::Promise;
using palomir::trainer::async::readyFuture;
using apptest::drainEvents;
using apptest::waitFor;

// Uses the same language that core() reports through displayLanguage, so expected and shown texts
// agree.
inline std::string en(const char* key) { return std::string(palomir::trainer::i18n::UiStrings::get("EN", key)); }
inline QString qen(const char* key) { return QString::fromStdString(en(key)); }

// A guest differs from a registered user only in the address: user("guest-1", true) gets
// g-guest-1@ followed by ANON_EMAIL_DOMAIN.
inline domain::UserProfile user(std::string id, bool guestAccount = false) {
    domain::UserProfile p;
    p.id = std::move(id);
    p.email = guestAccount ? "g-" + p.id + "@" + std::string(domain::ANON_EMAIL_DOMAIN) : "pilot@example.org";
    return p;
}

inline cm::MyProfile myProfile(std::string id, std::optional<std::string> name = "Ace_1", bool optIn = false) {
    cm::MyProfile p;
    p.id = std::move(id);
    p.username = std::move(name);
    p.leaderboardOptIn = optIn;
    return p;
}

inline cm::CommentRow comment(std::string id, std::string userId, std::string body, std::optional<std::string> name = "Writer") {
    cm::CommentRow r;
    r.id = std::move(id);
    r.userId = std::move(userId);
    r.username = std::move(name);
    // A copy, taken before the next line moves body away; in the other order originalBody would
    // get a moved-from string.
    r.originalBody = body;
    r.displayBody = std::move(body);
    r.createdAt = "2025-03-07T10:15:30Z";
    return r;
}

inline cm::LeaderboardWrongRow wrongRow(std::string id, std::int64_t wrong, std::optional<std::string> name = "P") {
    cm::LeaderboardWrongRow r;
    r.userId = std::move(id);
    r.username = std::move(name);
    r.wrong = wrong;
    return r;
}

template <class T>
Future<T> failing() {
    // The error is set before the future is handed out, so the caller gets one that has already
    // failed.
    Promise<T> p;
    p.setError(std::make_exception_ptr(std::runtime_error("offline")));
    return p.future();
}

// The repository of the test: answers from fields, or from a hook when set;
// every call is logged in order.
struct FakeRepo : cm::CommunityRepository {
    FakeRepo() : cm::CommunityRepository(nullptr) {}

    std::optional<cm::MyProfile> profile;
    bool profileFails = false;
    std::map<std::string, std::vector<cm::CommentRow>> comments;
    std::vector<cm::LeaderboardWrongRow> wrong;
    std::vector<cm::LeaderboardXpRow> xp;
    std::vector<cm::PlayerRow> players;
    // False is an answer that arrives, not a failed future. reportOk covers both reportComment and
    // reportUser.
    bool reportOk = true, blockOk = true;
    std::function<Future<cm::CommentPostResult>(const std::string& text)> postHook;
    std::function<Future<cm::UsernameResult>(const std::string& name)> usernameHook;
    std::function<Future<bool>(bool)> optInHook;
    std::function<Future<std::vector<cm::PlayerRow>>(const std::string&)> searchHook;
    std::function<Future<std::vector<cm::CommentRow>>(const std::string&)> listHook;
    // Author id given to the comments that postComment stores. It does not follow the signed-in
    // user, so a test posting as somebody else has to set it if the row is to count as that user's
    // own.
    std::string postAs = "me";
    std::vector<std::string> calls;

    // Counts the calls that begin with prefix, since rfind from position 0 can match only there.
    // "post:" finds each post, while "post:Q1:hi" also counts a logged "post:Q1:hi there".
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }

    std::function<Future<std::optional<cm::MyProfile>>()> profileHook;
    std::function<Future<std::vector<cm::LeaderboardWrongRow>>()> wrongHook;

    Future<std::optional<cm::MyProfile>> getMyProfile() override {
        calls.push_back("getMyProfile");
        // A hook wins over profileFails, and both win over the stored profile. An empty profile is
        // a successful read that found none.
        if (profileHook) return profileHook();
        if (profileFails) return failing<std::optional<cm::MyProfile>>();
        return readyFuture(profile);
    }
    Future<cm::UsernameResult> setUsername(std::string name) override {
        calls.push_back("setUsername:" + name);
        // A hook takes over completely, so the stored profile then keeps its old name.
        if (usernameHook) return usernameHook(name);
        if (profile) profile->username = name;
        return readyFuture(cm::UsernameResult{cm::username::Success{}});
    }
    Future<bool> setLeaderboardOptIn(bool v) override {
        calls.push_back(std::string("optIn:") + (v ? "on" : "off"));
        if (optInHook) return optInHook(v);
        if (profile) profile->leaderboardOptIn = v;
        return readyFuture(true);
    }
    Future<std::vector<cm::CommentRow>> listComments(std::string questionId, std::string lang) override {
        calls.push_back("listComments:" + questionId + ":" + lang);
        if (listHook) return listHook(questionId);
        // Indexing the map makes an empty entry for an unknown question, so the answer is an empty
        // list and not an error.
        return readyFuture(comments[questionId]);
    }
    Future<cm::CommentPostResult> postComment(std::string questionId, std::string text, std::string lang,
                                              std::optional<std::string>) override {
        calls.push_back("post:" + questionId + ":" + text);
        if (postHook) return postHook(text);
        // The id is the current number of comments plus 100: the first post on an empty question
        // becomes c100, one after two comments c102, clear of ids such as c1 that tests hand out.
        // With postHook set nothing is stored.
        comments[questionId].push_back(comment("c" + std::to_string(comments[questionId].size() + 100), postAs, text, "Me"));
        (void)lang;
        return readyFuture(cm::CommentPostResult{cm::comment::Success{}});
    }
    Future<bool> blockUser(std::string id) override {
        calls.push_back("block:" + id);
        // Nothing is removed from comments here; a test that expects the blocked author to vanish
        // has to change the list itself.
        return readyFuture(blockOk);
    }
    Future<bool> reportComment(std::string id, std::optional<std::string>) override {
        calls.push_back("reportComment:" + id);
        return readyFuture(reportOk);
    }
    Future<bool> reportUser(std::string id, std::optional<std::string>) override {
        calls.push_back("reportUser:" + id);
        return readyFuture(reportOk);
    }
    Future<std::vector<cm::LeaderboardWrongRow>> leaderboardWrongToday() override {
        calls.push_back("wrongToday");
        if (wrongHook) return wrongHook();
        return readyFuture(wrong);
    }
    Future<std::vector<cm::LeaderboardXpRow>> leaderboardXpAllTime() override {
        calls.push_back("xpAllTime");
        return readyFuture(xp);
    }
    Future<std::vector<cm::PlayerRow>> searchPlayers(std::string query) override {
        calls.push_back("search:" + query);
        if (searchHook) return searchHook(query);
        return readyFuture(players);
    }
};

// Each test gets its own rules file.
struct RulesFile {
    // Must stay declared ahead of regeln, whose initializer calls path() and so needs a finished
    // dir. The folder and its file are removed with this object.
    QTemporaryDir dir;
    std::shared_ptr<CommunityRegeln> regeln = std::make_shared<CommunityRegeln>(path());
    QString path() const { return dir.filePath("user-defaults.ini"); }
    CommunityRegeln& store() const { return *regeln; }
};

// Accounts of the test: who is signed in, and what providing an account does.
struct FakeCore {
    RulesFile rules;
    // Switching this off also makes hasGuestManager answer false and the repository null.
    bool backend = true;
    bool guestManager = true;
    std::optional<domain::UserProfile> signedIn;
    // What ensureCommunityAccount answers; by default it signs in a new guest.
    std::function<Future<auth::GuestAccountResult>()> ensure;
    std::shared_ptr<FakeRepo> repo = std::make_shared<FakeRepo>();
    std::optional<CommunityCore::ProfilFeed> feed = CommunityCore::ProfilFeed{};
    bool feedFails = false;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> events;
    int ensures = 0;
    bool secretsForgotten = false;  // no keyring keeps a sign-in past this run
    // The keyring's first answer; none set: answered at once.
    std::function<Future<void>()> checkSecrets;
    int profileReloads = 0;  // times a saved name asked the core to reload the profile

    // With someone signed in, the default ensure changes nothing; otherwise it signs in guest-1
    // and adds a profile named Pilot_42 only if the test has not set one. A replacement that is to
    // give a session must set signedIn itself.
    FakeCore() {
        ensure = [this] {
            if (signedIn) return readyFuture(auth::GuestAccountResult{guest::AlreadySignedIn{}});
            signedIn = user("guest-1", true);
            if (!repo->profile) repo->profile = myProfile("guest-1", "Pilot_42");
            return readyFuture(auth::GuestAccountResult{guest::CreatedGuest{}});
        };
    }

    // The callbacks capture this and read the fields when called, so a test can change the
    // session, hooks or backend while a sheet is open. In return the FakeCore must outlive the
    // cores made from it and stay at its address.
    CommunityCore core() {
        CommunityCore c;
        AccountsCore& a = c.accounts;
        a.hasAuthRepository = [this] { return backend; };
        a.currentProfile = [this] { return readyFuture(signedIn); };
        a.authenticatedNow = [this] { return signedIn.has_value(); };
        a.hasGuestManager = [this] { return backend && guestManager; };
        a.hasStoredGuest = [] { return false; };
        a.secretsForgottenAtQuit = [this] { return secretsForgotten; };
        a.checkSecrets = [this] {
            if (checkSecrets) return checkSecrets();
            Promise<void> p;
            p.setValue();
            return p.future();
        };
        a.ensureCommunityAccount = [this] {
            // Counted outside the hook, so replacing ensure does not lose the count.
            ++ensures;
            return ensure();
        };
        a.track = [this](const std::string& n, const std::map<std::string, std::string>& p) { events.emplace_back(n, p); };
        a.displayLanguage = [] { return std::string("EN"); };
        a.backgroundMotion = [] { return std::string("off"); };
        c.repository = [this]() -> std::shared_ptr<CommunityCore::Repository> {
            return backend ? repo : nullptr;
        };
        c.profilFeed = [this](std::string, int) {
            if (feedFails) return failing<CommunityCore::ProfilFeed>();
            return readyFuture(feed.value_or(CommunityCore::ProfilFeed{}));
        };
        c.supabaseUrl = [] { return std::string("https://backend.example.org"); };
        c.profileSaved = [this] { ++profileReloads; };
        // Shared with the test, so rules accepted through rules.store() are known to the sheet and
        // the other way round.
        c.regeln = rules.regeln;
        return c;
    }
};

// Closes every dialog left open by a test.
inline void closeDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w)) d->close();
    QCoreApplication::processEvents();
}

}  // namespace communitytest
