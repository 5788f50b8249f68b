/*
 * Turns a SettingsError into an error box and default settings; any other exception passes to the
 * caller.
 */
#include "app/core/start_settings.h"

#include "app/core/app_title.h"

namespace zelt::app {

Settings LoadSettingsOrDefaults(MessageBoxes& boxes) {
  try {
    return LoadSettings();
  } catch (const SettingsError& error) {
    boxes.Error(kAppTitle, error.what());
    return Settings{};
  }
}

}  // namespace zelt::app
