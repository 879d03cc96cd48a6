#pragma once
#include <exception>
#include <functional>
#include <utility>

#include "core/util/async/Subscription.h"

namespace palomir::trainer::async {

// A cold stream of values: each collector gets its own run, which ends when
// its subscription is cancelled or with the first failure.
template <class T>
class Stream {
public:
    using Next = std::function<void(const T&)>;
    using Error = std::function<void(std::exception_ptr)>;
    using Start = std::function<Subscription(Next, Error)>;

    explicit Stream(Start start) : start_(std::move(start)) {}

    Subscription collect(Next onNext, Error onError = {}) const {
        return start_(std::move(onNext), std::move(onError));
    }

private:
    Start start_;
};

}  // namespace palomir::trainer::async
