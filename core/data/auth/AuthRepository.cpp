/*
 * Provides the account operations in two layers: base defaults that refuse or come back empty, and
 * a repository over the backend client that forwards to one shared AccountOperations object.
 * Session changes travel from the client's status through follow() and stateFor() into state_,
 * which callers observe. Operations run on the shared worker pool or finish at once on the calling
 * thread, and both kinds hand back a future. The listeners have their own mutex, because they can
 * be replaced while another thread starts a sign-out.
 */
#include "core/data/auth/AuthRepository.h"

#include "core/data/auth/AuthClient.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data::auth {

namespace {

// Failure result in an already finished future, so a repository without account support answers at
// once and no pool thread is involved. T is named at the call because no argument tells it.
template <class T>
async::Future<domain::AuthResult<T>> unavailable() {
    return async::readyFuture(domain::AuthResult<T>{domain::Failure{"Account operations unavailable", nullptr}});
}

}  // namespace

async::Future<domain::AuthResult<std::monostate>> AuthRepository::addEmailIdentity(std::string, std::string) {
    return unavailable<std::monostate>();
}
async::Future<domain::AuthResult<domain::UserProfile>> AuthRepository::completeOAuth(std::string) {
    return unavailable<domain::UserProfile>();
}
async::Future<std::optional<std::string>> AuthRepository::currentAccessToken() {
    return async::readyFuture(std::optional<std::string>{});
}
async::Future<domain::AuthResult<std::monostate>> AuthRepository::deleteAccount() { return unavailable<std::monostate>(); }
async::Future<domain::AuthResult<std::monostate>> AuthRepository::linkOAuthIdentity(domain::AuthProvider) {
    return unavailable<std::monostate>();
}
async::Future<std::vector<domain::LinkedIdentity>> AuthRepository::linkedIdentities() {
    return async::readyFuture(std::vector<domain::LinkedIdentity>{});
}
async::Future<void> AuthRepository::restoreSession() { return async::readyFuture(); }
async::Future<domain::AuthResult<std::monostate>> AuthRepository::sendPasswordReset(std::string) {
    return unavailable<std::monostate>();
}
async::Future<domain::AuthResult<domain::UserProfile>> AuthRepository::signInEmail(std::string, std::string) {
    return unavailable<domain::UserProfile>();
}
async::Future<domain::AuthResult<std::monostate>> AuthRepository::signOut() { return unavailable<std::monostate>(); }
async::Future<domain::AuthResult<domain::SignUpOutcome>> AuthRepository::signUpEmail(std::string, std::string,
                                                                                   std::optional<std::string>) {
    return unavailable<domain::SignUpOutcome>();
}
async::Future<domain::AuthResult<std::string>> AuthRepository::startOAuth(domain::AuthProvider, std::string) {
    return unavailable<std::string>();
}
async::Future<domain::AuthResult<std::monostate>> AuthRepository::unlinkIdentity(std::string) {
    return unavailable<std::monostate>();
}

// client must not be null: the body calls through it right away. ops_ is built from client_, not
// from the parameter, which has been moved from by then; this relies on client_ being declared
// before ops_.
SupabaseAuthRepository::SupabaseAuthRepository(std::shared_ptr<SupabaseClient> client)
    : client_(std::move(client)), ops_(std::make_shared<AccountOperations>(client_)) {
    // Subscribed before the current value is read, so a change falling between the two steps is
    // not lost. A status seen twice merely computes the state again.
    sessionSub_ = client_->sessionStatus().subscribe([this](const SessionStatus& s) { follow(s); });
    follow(client_->sessionStatus().value());
}

// The callback holds a bare this pointer, so the subscription is ended before the members it
// writes to go away.
SupabaseAuthRepository::~SupabaseAuthRepository() { sessionSub_.cancel(); }

// Turns a session status and the user known at that moment into the public state. The user is read
// afresh from the client on each call rather than passed along with the status.
void SupabaseAuthRepository::follow(SessionStatus status) {
    std::optional<Json> user;
    // An AuthClient offers the service's user record. For another client a reduced object is built
    // from the id and, when present, the e-mail, so stateFor() can take both.
    if (auto* a = dynamic_cast<AuthClient*>(client_.get())) {
        user = a->currentUserRecord();
    } else if (auto u = client_->currentUser()) {
        user = Json{{"id", u->id}};
        if (u->email) (*user)["email"] = *u->email;
    }
    // No result from stateFor() means the status calls for no change, and the previous state
    // stays.
    if (auto next = stateFor(status, user)) state_.set(*next);
}

async::Future<std::optional<domain::UserProfile>> SupabaseAuthRepository::currentProfile() {
    if (dynamic_cast<AuthClient*>(client_.get())) return async::readyFuture(ops_->currentProfile());
    // The state is copied first, so the profile pointer below refers to a local value that a
    // concurrent update cannot change.
    auto s = state_.value();
    if (auto* a = std::get_if<domain::Authenticated>(&s)) return async::readyFuture(std::optional(a->profile));
    return async::readyFuture(std::optional<domain::UserProfile>{});
}

// Sets the state only; the client is not told. A later session status can replace Anonymous again
// through follow().
void SupabaseAuthRepository::continueAsGuest() { state_.set(domain::Anonymous{}); }

async::Future<std::optional<std::string>> SupabaseAuthRepository::currentAccessToken() {
    return async::readyFuture(ops_->currentAccessToken());
}

async::Future<void> SupabaseAuthRepository::restoreSession() { return async::readyFuture(); }

// The operations block on the network, so they run on the pool; the ops
// object is shared so a late completion never outlives it.
async::Future<domain::AuthResult<domain::SignUpOutcome>> SupabaseAuthRepository::signUpEmail(
    std::string email, std::string password, std::optional<std::string> displayName) {
    return async::WorkerPool::shared().submit(
        [ops = ops_, email, password, displayName] { return ops->signUpEmail(email, password, displayName); });
}
async::Future<domain::AuthResult<domain::UserProfile>> SupabaseAuthRepository::signInEmail(std::string email,
                                                                                         std::string password) {
    return async::WorkerPool::shared().submit([ops = ops_, email, password] { return ops->signInEmail(email, password); });
}
async::Future<domain::AuthResult<std::monostate>> SupabaseAuthRepository::sendPasswordReset(std::string email) {
    return async::WorkerPool::shared().submit([ops = ops_, email] { return ops->sendPasswordReset(email); });
}
async::Future<domain::AuthResult<std::monostate>> SupabaseAuthRepository::signOut() {
    // Taken on the calling thread, so the task works with the listener set at the time of the
    // request and needs no access to this repository, which may be gone when it runs.
    auto listener = signOutListener();
    return async::WorkerPool::shared().submit([ops = ops_, listener] { return ops->signOut(listener); });
}
async::Future<domain::AuthResult<std::monostate>> SupabaseAuthRepository::deleteAccount() {
    auto listener = signOutListener();
    auto deleted = accountDeletedListener();
    return async::WorkerPool::shared().submit(
        [ops = ops_, listener, deleted] { return ops->deleteAccount(listener, deleted); });
}
async::Future<domain::AuthResult<std::string>> SupabaseAuthRepository::startOAuth(domain::AuthProvider provider,
                                                                                  std::string redirectUrl) {
    return async::readyFuture(ops_->startOAuth(provider, redirectUrl));
}
async::Future<domain::AuthResult<domain::UserProfile>> SupabaseAuthRepository::completeOAuth(std::string callbackUrl) {
    return async::WorkerPool::shared().submit([ops = ops_, callbackUrl] { return ops->completeOAuth(callbackUrl); });
}
async::Future<std::vector<domain::LinkedIdentity>> SupabaseAuthRepository::linkedIdentities() {
    return async::readyFuture(ops_->linkedIdentities());
}
async::Future<domain::AuthResult<std::monostate>> SupabaseAuthRepository::linkOAuthIdentity(
    domain::AuthProvider provider) {
    return async::WorkerPool::shared().submit([ops = ops_, provider] { return ops->linkOAuthIdentity(provider); });
}
async::Future<domain::AuthResult<std::monostate>> SupabaseAuthRepository::addEmailIdentity(std::string email,
                                                                                         std::string password) {
    return async::WorkerPool::shared().submit(
        [ops = ops_, email, password] { return ops->addEmailIdentity(email, password); });
}
async::Future<domain::AuthResult<std::monostate>> SupabaseAuthRepository::unlinkIdentity(std::string identityId) {
    return async::WorkerPool::shared().submit([ops = ops_, identityId] { return ops->unlinkIdentity(identityId); });
}

// Replaces the earlier listener; a sign-out already queued keeps its own shared pointer to the old
// one.
void SupabaseAuthRepository::setSignOutListener(std::shared_ptr<SignOutListener> listener) {
    std::lock_guard lock(listenerMutex_);
    signOutListener_ = std::move(listener);
}
// Returns a copy made under the lock, so the listener can be used after the mutex is released.
std::shared_ptr<SignOutListener> SupabaseAuthRepository::signOutListener() const {
    std::lock_guard lock(listenerMutex_);
    return signOutListener_;
}
void SupabaseAuthRepository::setAccountDeletedListener(AccountDeletedListener listener) {
    std::lock_guard lock(listenerMutex_);
    accountDeletedListener_ = std::move(listener);
}
SupabaseAuthRepository::AccountDeletedListener SupabaseAuthRepository::accountDeletedListener() const {
    std::lock_guard lock(listenerMutex_);
    return accountDeletedListener_;
}

}  // namespace palomir::trainer::data::auth
