#pragma once
#include "app/platform/GuiDelivery.h"

namespace brevanto::app::home_async {
using gui::errorText;
using gui::onGui;
using gui::onGuiOrDrop;
}  // namespace brevanto::app::home_async
