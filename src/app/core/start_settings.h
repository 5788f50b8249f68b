#pragma once

#include "app/core/message_boxes.h"
#include "port/settings.h"

namespace zelt::app {

// The settings for this run. A settings file that cannot be used is shown in an error
// box, and the run goes on with the defaults.
Settings LoadSettingsOrDefaults(MessageBoxes& boxes);

}  // namespace zelt::app
