#pragma once
// Continuations on our futures. A use case never blocks a pool thread on
// another pool job: each step runs when the one before has completed.
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/util/async/Future.h"

namespace palomir::trainer::usecase::chain {

template <class T>
struct IsFuture : std::false_type {
    using Value = T;
};
template <class T>
struct IsFuture<async::Future<T>> : std::true_type {
    using Value = T;
};

template <class T, class F>
struct StepResult {
    using Raw = std::invoke_result_t<F, const T&>;
};
template <class F>
struct StepResult<void, F> {
    using Raw = std::invoke_result_t<F>;
};

// Completes promise `p` with the outcome of future `f`.
template <class R>
void forward(const async::Future<R>& f, async::Promise<R> p) {
    f.onComplete([p](const async::Outcome<R>& o) mutable {
        if (!o.ok()) {
            p.setError(o.error());
        } else if constexpr (std::is_void_v<R>) {
            p.setValue();
        } else {
            p.setValue(o.value());
        }
    });
}

// Runs `next` with the value of `f` once it is there; `next` may return a
// plain value or another future. A failure of `f` or of `next` skips the rest.
template <class T, class F>
auto then(const async::Future<T>& f, F next) {
    using Raw = typename StepResult<T, F>::Raw;
    using Value = typename IsFuture<Raw>::Value;
    async::Promise<Value> promise;
    auto out = promise.future();
    f.onComplete([promise, next = std::move(next)](const async::Outcome<T>& o) mutable {
        if (!o.ok()) {
            promise.setError(o.error());
            return;
        }
        try {
            if constexpr (IsFuture<Raw>::value) {
                if constexpr (std::is_void_v<T>) forward(next(), promise);
                else forward(next(o.value()), promise);
            } else if constexpr (std::is_void_v<Value>) {
                if constexpr (std::is_void_v<T>) next();
                else next(o.value());
                promise.setValue();
            } else {
                if constexpr (std::is_void_v<T>) promise.setValue(next());
                else promise.setValue(next(o.value()));
            }
        } catch (...) {
            promise.setError(std::current_exception());
        }
    });
    return out;
}

// Runs `handler` with the outcome of `f`, success or failure; used where a
// failure is turned into a result.
template <class T, class F>
auto always(const async::Future<T>& f, F handler) {
    using Raw = std::invoke_result_t<F, const async::Outcome<T>&>;
    using Value = typename IsFuture<Raw>::Value;
    async::Promise<Value> promise;
    auto out = promise.future();
    f.onComplete([promise, handler = std::move(handler)](const async::Outcome<T>& o) mutable {
        try {
            if constexpr (IsFuture<Raw>::value) {
                forward(handler(o), promise);
            } else if constexpr (std::is_void_v<Value>) {
                handler(o);
                promise.setValue();
            } else {
                promise.setValue(handler(o));
            }
        } catch (...) {
            promise.setError(std::current_exception());
        }
    });
    return out;
}

// `f`, holding `owner` until it completes. A repository's job knows its
// repository only by address, and the use case itself may go before its
// futures do: the future a use case returns keeps what its steps run on.
template <class T, class Owner>
async::Future<T> keeping(async::Future<T> f, std::shared_ptr<Owner> owner) {
    f.onComplete([owner = std::move(owner)](const async::Outcome<T>&) {});
    return f;
}

template <class T>
async::Future<T> failed(std::exception_ptr e) {
    async::Promise<T> p;
    p.setError(std::move(e));
    return p.future();
}

}  // namespace palomir::trainer::usecase::chain
