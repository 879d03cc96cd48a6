/*
 * Gives the account tests a scripted core: FakeAccounts turns its flags and answer functions into
 * an AccountsCore and writes down what the screens ask of it. The core's functions reach back into
 * the fake at each call, so a test can change an answer while a view is open. A test sets the
 * answers it needs, passes core() to a view, and reads calls, events and opened afterwards.
 */
#pragma once
#include "tests/app/WaitFor.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/accounts/AccountsCore.h"
#include "app/design/AppJobs.h"
#include "core/i18n/UiStrings.h"

namespace accountstest {
using namespace brevanto::app;
namespace auth = palomir::trainer::data::auth;
namespace guest = palomir::trainer::data::auth::guest;
namespace secure = palomir::trainer::data::auth::secure;
namespace domain = palomir::trainer::domain;
using palomir::trainer::async::Future;
using palomir::trainer::async::Promise;
using palomir::trainer::async::readyFuture;

using apptest::waitFor;

// Tests compare with the table's entry instead of literal wording, so rewording a text does not
// break them. It matches the screens while the fake's language is "EN".
inline std::string en(const char* key) { return std::string(palomir::trainer::i18n::UiStrings::get("EN", key)); }

// The address is fixed; only the id can be chosen.
inline domain::UserProfile profile(std::string id = "u1") {
    domain::UserProfile p;
    p.id = std::move(id);
    p.email = "pilot@example.org";
    return p;
}

// A core whose answers the test sets; records what the screens asked for.
struct FakeAccounts {
    bool backend = true;
    bool guestManager = true;
    bool storedGuest = false;
    bool secretsInMemoryOnly = false;
    bool profileThere = true;
    // Display language; shared, since a view's late work may still ask after the fake is gone.
    std::shared_ptr<std::string> lang = std::make_shared<std::string>("EN");
    // With 2, the first and second check find none and the third finds the profile, as the count
    // is raised before it is compared: 3 > 2.
    int profileAfterChecks = 0;  // checks answered "none" before the profile shows
    // Left empty, a sign-in succeeds with profile(). The four functions after this one have no
    // such default, and calling an empty std::function throws, so a test sets those it will reach.
    std::function<Future<domain::AuthResult<domain::UserProfile>>(std::string, std::string)> signIn;
    std::function<Future<domain::AuthResult<domain::SignUpOutcome>>(std::string, std::string)> signUp;
    std::function<Future<auth::GuestAccountResult>()> resume;
    std::function<Future<auth::SecureGuestResult>(std::string, std::string)> secureFn;
    std::function<Future<auth::GuestAccountResult>()> ensure;

    // Entries read name:address:password, as in "signIn:a@b:123456", and are written before the
    // answer is made, so a request counts even when it fails.
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> events;
    std::vector<std::string> opened;
    int profileChecks = 0;

    // Nearly all functions capture this object, so it must neither move nor go while a core made
    // here is in use.
    AccountsCore core() {
        AccountsCore c;
        c.hasAuthRepository = [this] { return backend; };
        c.signInEmail = [this](std::string e, std::string p) {
            calls.push_back("signIn:" + e + ":" + p);
            return signIn ? signIn(e, p) : readyFuture(domain::AuthResult<domain::UserProfile>(domain::Success<domain::UserProfile>{profile()}));
        };
        c.signUpEmail = [this](std::string e, std::string p) {
            calls.push_back("signUp:" + e + ":" + p);
            return signUp(e, p);
        };
        c.currentProfile = [this] {
            ++profileChecks;
            // Both conditions must hold: with profileThere false no number of checks brings a
            // profile.
            bool there = profileThere && profileChecks > profileAfterChecks;
            return readyFuture(there ? std::optional<domain::UserProfile>(profile()) : std::nullopt);
        };
        c.signOut = [this] {
            calls.push_back("signOut");
            return readyFuture(domain::AuthResult<std::monostate>(domain::Success<std::monostate>{}));
        };
        // Looks at the flag alone, so it can say yes while currentProfile still answers none
        // because of profileAfterChecks.
        c.authenticatedNow = [this] { return profileThere; };
        c.hasGuestManager = [this] { return guestManager; };
        c.hasStoredGuest = [this] { return storedGuest; };
        c.resumeStoredGuest = [this] {
            calls.push_back("resume");
            return resume();
        };
        c.secureGuestAccount = [this](std::string e, std::string p) {
            calls.push_back("secure:" + e + ":" + p);
            return secureFn(e, p);
        };
        c.ensureCommunityAccount = [this] { return ensure(); };
        c.track = [this](const std::string& n, const std::map<std::string, std::string>& p) { events.emplace_back(n, p); };
        c.displayLanguage = [lang = lang] { return *lang; };
        c.backgroundMotion = [] { return std::string("off"); };
        c.openUrl = [this](const std::string& url) { opened.push_back(url); };
        c.secretsForgottenAtQuit = [this] { return secretsInMemoryOnly; };
        return c;
    }
    // The screens' jobs still running ask this fake: they end before it goes.
    ~FakeAccounts() { AppJobs::waitForDone(); }
};

// A future that has already ended in an exception, for requests that break off instead of
// returning a failed result.
template <class T>
Future<T> failing() {
    Promise<T> p;
    p.setError(std::make_exception_ptr(std::runtime_error("cancelled")));
    return p.future();
}

}  // namespace accountstest
