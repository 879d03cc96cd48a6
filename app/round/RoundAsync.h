#pragma once
#include "app/platform/GuiDelivery.h"

namespace brevanto::app::round_async {
using gui::errorText;
using gui::onGui;
}  // namespace brevanto::app::round_async
