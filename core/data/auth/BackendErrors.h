#pragma once
// Error families of the backend client. None of their texts holds a header,
// token, key or request body.
#include <string>

#include "core/data/auth/SupabaseClient.h"

namespace palomir::trainer::data::auth {

// An error reply (status >= 400) of the authentication service.
class AuthApiError : public BackendError {
public:
    AuthApiError(std::string code, std::string description, int status)
        : BackendError(description), code_(std::move(code)), description_(std::move(description)), status_(status) {}
    const std::string& code() const { return code_; }
    const std::string& description() const { return description_; }
    int status() const { return status_; }

private:
    std::string code_;
    std::string description_;
    int status_;
};

// The service refused the password by its rules ("weak_password").
class WeakPasswordError : public AuthApiError {
public:
    using AuthApiError::AuthApiError;
};

// An error reply of the REST interface.
class RestApiError : public BackendError {
public:
    RestApiError(std::string text, int status) : BackendError(std::move(text)), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// No reply: no connection, time-out. The text names the request, then the cause.
class BackendTransportError : public BackendError {
public:
    using BackendError::BackendError;
};

// A reply that is not what the service promises (not JSON, missing tokens).
class BadReplyError : public BackendError {
public:
    using BackendError::BackendError;
};

}  // namespace palomir::trainer::data::auth
