#pragma once
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

#include "core/util/async/Future.h"

namespace brevanto::app {

// Hands a core completion to the GUI thread; dropped when `receiver` is gone,
// so no late callback touches a closed screen.
template <class T, class F>
void deliverOnGui(QObject* receiver, const palomir::trainer::async::Future<T>& future, F fn) {
    QPointer<QObject> guard(receiver);
    future.onComplete([guard, fn = std::move(fn)](const palomir::trainer::async::Outcome<T>& outcome) mutable {
        auto* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [guard, fn, outcome]() mutable {
                if (guard) fn(outcome);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace brevanto::app
