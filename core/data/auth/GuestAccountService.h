/*
 * Declares the blocking guest-account service together with the value types its steps exchange.
 * The create step yields an Anlage whose success case holds a StoredGuest, the same type that the
 * store write and the password sign-in take as input. Failures of both steps carry a ready
 * GuestAccountResult, so a caller can pass it on without translating it. The securing steps
 * exchange a Sicherung instead, which has room for a SecureGuestResult. The class has no mutex
 * among its members, so calls must already be serialised by whoever holds the lock.
 */
#pragma once
// The guest-account lifecycle over the networked client: provisioning,
// resume, securing and the store hooks. Calls run one at a time under one lock.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/auth/AuthClient.h"
#include "core/data/auth/BackendErrors.h"
#include "core/data/auth/GuestAccountManager.h"
#include "core/data/auth/GuestAccountResult.h"
#include "core/data/auth/SecureGuestResult.h"
#include "core/data/auth/StoredGuest.h"
#include "core/util/Clock.h"

namespace palomir::trainer::data::auth {

// A plain integer, unlike the chrono constants below, so it does not turn into a duration
// implicitly; wrap it in std::chrono::milliseconds where one is expected.
inline constexpr std::int64_t SESSION_WAIT_MS = 5000;
inline constexpr std::chrono::milliseconds REQUEST_TIMEOUT_MS{30000};
inline constexpr std::chrono::seconds TOKEN_MARGIN{30};
inline constexpr std::size_t MIN_PASSWORD_LENGTH = 8;
inline constexpr std::size_t MIN_GENERATED_PASSWORD_LENGTH = 20;
// Counted in bytes, not characters: 40 letters "ü" in UTF-8 take 80 bytes and exceed this limit.
inline constexpr std::size_t MAX_PASSWORD_BYTES = 72;

// Outcome of the password sign-in with a stored guest.
namespace anmeldung {
// std::variant can only be compared when every alternative has operator==, hence the defaulted one
// even on the empty cases. Two values of an empty case are equal; two Fehler are equal only if
// their results are.
struct Ok { bool operator==(const Ok&) const = default; };
struct Besetzt { bool operator==(const Besetzt&) const = default; };
struct Abgelehnt { bool operator==(const Abgelehnt&) const = default; };
struct Fehler { GuestAccountResult ergebnis; bool operator==(const Fehler&) const = default; };
}  // namespace anmeldung
using Anmeldung = std::variant<anmeldung::Ok, anmeldung::Besetzt, anmeldung::Abgelehnt, anmeldung::Fehler>;

// Outcome of the create call.
namespace anlage {
// The flag defaults to false, so Ok{gast} alone means it is not set. The alternatives of Anlage
// have no operator==, so two Anlage values cannot be compared directly.
struct Ok { StoredGuest gast; bool wiedergefunden = false; };
struct Fehler { GuestAccountResult ergebnis; };
}  // namespace anlage
using Anlage = std::variant<anlage::Ok, anlage::Fehler>;

// Classifiers of the service's error answers.
bool istAbgelehnt(const AuthApiError& e);
bool istGedrosselt(const AuthApiError& e);
std::string code(const AuthApiError& e);

class GuestAccountService {
public:
    // The default delays add up to 3.5 seconds if each is waited out once.
    GuestAccountService(std::shared_ptr<SupabaseClient> client, std::shared_ptr<GuestCredentialStore> store,
                        GuestAccountManager::OwnerQuery localOwner,
                        std::vector<std::chrono::milliseconds> retryDelays = {std::chrono::milliseconds(500),
                                                                              std::chrono::milliseconds(1000),
                                                                              std::chrono::milliseconds(2000)},
                        std::shared_ptr<Clock> clock = nullptr);

    // Blocking forms; the manager runs them on the pool under its lock.
    GuestAccountResult kontoBereitstellen(AnlageZweck zweck);
    GuestAccountResult resumeStoredGuestNow();
    SecureGuestResult secureGuestAccountNow(const std::string& email, const std::string& password);

    bool hasStoredGuest();
    void forgetStoredGuest();
    void anschliessen(const std::string& uid, const std::optional<std::string>& email);
    void beobachteWert(const domain::AuthState& state);

    // Store access and network steps, public for tests.
    Ablage ablageJetzt();
    bool ablegen(const StoredGuest& gast);
    Anlage anlegen(AnlageZweck zweck);
    Anmeldung anmelden(const StoredGuest& gast);

private:
    std::optional<GuestAccountResult> sitzungsHindernis();
    std::optional<std::string> besitzerOderNull();
    GuestAccountResult anlegenUndAnmelden(AnlageZweck zweck);
    http::HttpResponse post(const std::string& path, const std::string& body, const std::string& bearer,
                            std::chrono::milliseconds timeout);

    struct Sicherung {
        bool ok = false;
        std::optional<std::string> email;
        bool angemeldet = false;
        // Set explicitly because a default-constructed SecureGuestResult would hold its first
        // alternative, Secured. This way an untouched Sicherung reads as a failure in both ok and
        // fehler.
        SecureGuestResult fehler = secure::Failed{""};
    };
    Sicherung sichernAufrufen(const std::string& gastId, const std::string& email, const std::string& password);
    std::optional<std::string> frischesToken(bool erzwingen);
    // Takes the same arguments and returns the same type as sichernAufrufen, so its answer can
    // stand in for the result of that call.
    Sicherung verloreneAntwort(const std::string& gastId, const std::string& email, const std::string& password);
    std::optional<ClientSession> passwortAnmeldungRoh(const std::string& email, const std::string& password);
    SecureGuestResult nachDemSichern(const Json& gast, const std::string& email, const std::string& password,
                                     bool angemeldet);
    AuthClient* auth() const;

    // Shared ownership keeps the client, the store and the clock alive as long as the service,
    // even after their creator lets go.
    std::shared_ptr<SupabaseClient> client_;
    std::shared_ptr<GuestCredentialStore> store_;
    GuestAccountManager::OwnerQuery localOwner_;
    std::vector<std::chrono::milliseconds> retryDelays_;
    std::shared_ptr<Clock> clock_;
};

// Address rules of the securing step: trimmed input, then the local checks.
bool isAcceptableSecureEmail(const std::string& trimmed);
bool isAcceptableSecurePassword(const std::string& password);
std::string trimSecureWhitespace(const std::string& s);

}  // namespace palomir::trainer::data::auth
