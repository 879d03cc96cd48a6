#pragma once
#include "core/util/async/Future.h"

namespace palomir::trainer::data::auth {

// Told before the account layer signs out or deletes the account, so local
// work bound to the account can finish or stop first.
class SignOutListener {
public:
    virtual ~SignOutListener() = default;
    virtual async::Future<void> beforeSignOut(bool accountDeleted) = 0;
    virtual void signOutAborted() = 0;
};

}  // namespace palomir::trainer::data::auth
