// The window on Windows: the main window, the progress window and "Select Font" on the
// Win32 API. Takes no arguments of its own and ends with exit code 0 whatever happens.

#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <memory>
#include <string>

#include "app/core/app_title.h"
#include "app/core/start_settings.h"
#include "app/win32/font_dialog.h"
#include "app/win32/main_window.h"
#include "app/win32/message_pump.h"
#include "app/win32/wide_text.h"
#include "app/win32/win32_message_boxes.h"
#include "fonts/font_catalog.h"
#include "port/system_os_port.h"

namespace {

void ShowStartUpError(const std::string& message) {
  MessageBoxW(nullptr, zelt::app::win32::Wide(message).c_str(),
              zelt::app::win32::Wide(zelt::app::kAppTitle).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using namespace zelt::app;
  using namespace zelt::app::win32;
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  try {
    Win32MessageBoxes boxes;
    const zelt::Settings settings = LoadSettingsOrDefaults(boxes);
    MainWindow form1(instance, boxes, [settings] { return zelt::MakeSystemOsPort(settings); });
    form1.SetRadioPassword(settings.radioPassword);
    boxes.SetOwner(form1.Handle());
    // The font dialog after the main window, hidden until a font download shows it.
    const std::unique_ptr<zelt::FontCatalog> fonts = zelt::SystemFontCatalog();
    FontDialog form2(instance, form1.Handle(), *fonts,
                     [&boxes](const std::string& text) { boxes.Plain(kAppTitle, text); });
    form1.SetFontDialog(&form2);
    form1.Show();
    RunMessageLoop();
  } catch (const std::exception& error) {
    ShowStartUpError(error.what());
  } catch (...) {
    ShowStartUpError("");
  }
  return 0;
}
