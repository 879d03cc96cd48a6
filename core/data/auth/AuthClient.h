#pragma once
// The authentication module of the backend client and the raw HTTP facility
// the guest-account manager sends its own calls through.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/data/auth/ClientSession.h"
#include "core/util/Json.h"
#include "core/util/http/HttpClient.h"

namespace palomir::trainer::data::auth {

class AuthClient {
public:
    virtual ~AuthClient() = default;

    // Scheme and base address, e.g. "https://project.example".
    virtual std::string httpBase() const = 0;
    virtual const std::string& publicKey() const = 0;
    virtual http::HttpClient& http() = 0;

    // Only while the status is Authenticated (Active).
    virtual std::optional<ClientSession> currentSession() const = 0;
    virtual std::optional<std::string> currentAccessToken() const = 0;
    virtual std::optional<Json> currentUserRecord() const = 0;

    // Returns the new user record when the service awaits an e-mail
    // confirmation; none when it answered with a session (adopted).
    virtual std::optional<Json> signUp(const std::string& email, const std::string& password,
                                       const std::optional<Json>& data) = 0;
    virtual void signInWithPassword(const std::string& email, const std::string& password) = 0;
    virtual void refreshSession() = 0;
    virtual void resetPasswordForEmail(const std::string& email) = 0;
    // Fetches the user with the access token and adopts the session.
    virtual void importTokens(const std::string& accessToken, const std::string& refreshToken) = 0;
    virtual void importSession(const ClientSession& session) = 0;
    virtual void updateUser(const std::string& email, const std::string& password) = 0;
    // Asks the service for the linking address and hands it to the link opener.
    virtual void linkIdentity(const std::string& provider) = 0;
    virtual void unlinkIdentity(const std::string& identityId) = 0;
    virtual void signOut() = 0;
    virtual void clearLocalSession() = 0;
};

}  // namespace palomir::trainer::data::auth
