// The window on Windows: the main window, the progress window and "Select Font" on the
// Win32 API, and the production line (--line, or F12 in the main window). Takes no other
// arguments and ends with exit code 0 whatever happens.

#include <windows.h>
#include <commctrl.h>

#include <shellapi.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app_title.h"
#include "app/core/bench_session.h"
#include "app/core/line_option.h"
#include "app/core/start_settings.h"
#include "app/win32/font_dialog.h"
#include "app/win32/line_window.h"
#include "app/win32/main_window.h"
#include "app/win32/message_pump.h"
#include "app/win32/wide_text.h"
#include "app/win32/win32_message_boxes.h"
#include "fonts/font_catalog.h"
#include "port/settings.h"
#include "port/system_os_port.h"

namespace {

void ShowStartUpError(const std::string& message) {
  MessageBoxW(nullptr, zelt::app::win32::Wide(message).c_str(),
              zelt::app::win32::Wide(zelt::app::kAppTitle).c_str(), MB_OK | MB_ICONERROR);
}

// The program's arguments as the core reads them, UTF-8.
bool AsksForLineWindow() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(zelt::app::win32::Narrow(wide[i]));
  LocalFree(static_cast<HLOCAL>(wide));
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return zelt::app::AsksForLineWindow(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using namespace zelt::app;
  using namespace zelt::app::win32;
  INITCOMMONCONTROLSEX controls{
      sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  try {
    Win32MessageBoxes boxes;
    const zelt::Settings settings = LoadSettingsOrDefaults(boxes);
    if (AsksForLineWindow()) {
      LineWindow line(
          instance, settings, SystemBench, [] { PostQuitMessage(0); }, zelt::SettingsFilePath());
      line.Show();
      RunMessageLoop();
      return 0;
    }
    MainWindow form1(instance, boxes, [settings] { return zelt::MakeSystemOsPort(settings); });
    form1.SetRadioPassword(settings.radioPassword);
    boxes.SetOwner(form1.Handle());
    // The font dialog after the main window, hidden until a font download shows it.
    const std::unique_ptr<zelt::FontCatalog> fonts = zelt::SystemFontCatalog();
    FontDialog form2(instance, form1.Handle(), *fonts,
                     [&boxes](const std::string& text) { boxes.Plain(kAppTitle, text); });
    form1.SetFontDialog(&form2);
    // F12 opens the production line beside the main window; a closed one is made anew,
    // with the choice it kept when it closed.
    std::unique_ptr<LineWindow> line;
    UseWindowKey(form1.Handle(), VK_F12, [&] {
      if (!line || !IsWindow(line->Handle())) {
        line.reset();
        line = std::make_unique<LineWindow>(instance, LoadSettingsOrDefaults(boxes), SystemBench, nullptr,
                                            zelt::SettingsFilePath());
      }
      line->Show();
    });
    form1.Show();
    RunMessageLoop();
  } catch (const std::exception& error) {
    ShowStartUpError(error.what());
  } catch (...) {
    ShowStartUpError("");
  }
  return 0;
}
