#pragma once
#include <utility>

#include "app/platform/GuiDelivery.h"

namespace brevanto::app {

// Hands a core completion to the GUI thread; dropped when `receiver` is gone.
template <class T, class F>
void deliverOnGui(QObject* receiver, const palomir::trainer::async::Future<T>& future, F fn) {
    gui::onGui(receiver, future, std::move(fn));
}

}  // namespace brevanto::app
