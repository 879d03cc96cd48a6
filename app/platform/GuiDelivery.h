#pragma once
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <string>
#include <utility>

#include "core/util/async/Future.h"

namespace brevanto::app::gui {

// Runs `fn` with the outcome on the GUI thread; dropped when `receiver` is
// gone by then, so no late completion touches a closed screen.
template <class T, class F>
void onGui(QObject* receiver, const palomir::trainer::async::Future<T>& future, F fn) {
    QPointer<QObject> guard(receiver);
    future.onComplete([guard, fn = std::move(fn)](const palomir::trainer::async::Outcome<T>& outcome) mutable {
        auto* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app, [guard, fn, outcome]() mutable {
                if (guard) fn(outcome);
            },
            Qt::QueuedConnection);
    });
}

// As onGui, with `dropped` run (on the GUI thread) when the receiver is gone.
template <class T, class F, class D>
void onGuiOrDrop(QObject* receiver, const palomir::trainer::async::Future<T>& future, F fn, D dropped) {
    QPointer<QObject> guard(receiver);
    future.onComplete([guard, fn = std::move(fn), dropped = std::move(dropped)](
                          const palomir::trainer::async::Outcome<T>& outcome) mutable {
        auto* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app, [guard, fn, dropped, outcome]() mutable {
                if (guard) fn(outcome);
                else dropped();
            },
            Qt::QueuedConnection);
    });
}

template <class T>
std::string errorText(const palomir::trainer::async::Outcome<T>& outcome) {
    try {
        if (outcome.error()) std::rethrow_exception(outcome.error());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
    return {};
}

}  // namespace brevanto::app::gui
