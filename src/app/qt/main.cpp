#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "app/core/app_title.h"
#include "app/core/bench_session.h"
#include "app/core/line_option.h"
#include "app/core/start_settings.h"
#include "app/qt/app_icon.h"
#include "app/qt/font_dialog.h"
#include "app/qt/info_options.h"
#include "app/qt/line_window.h"
#include "app/qt/line_window_key.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_message_boxes.h"
#include "fonts/font_catalog.h"

namespace {

void ShowStartUpError(const QString& message) {
  QMessageBox::critical(nullptr, QString::fromLatin1(zelt::app::kAppTitle), message);
}

}  // namespace

// Takes no arguments of its own but --help, --version and --line, and ends with exit code 0
// whatever happens.
int main(int argc, char* argv[]) {
  if (const auto status = zelt::app::qt::AnswerInfoOption(argc, argv, std::cout)) return *status;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zelt-download-tool"));
  zelt::app::qt::UseAppIcon(application);
  // No application display name: the X11 platform would append it to every caption
  // ("Select Font — ..."). Message boxes carry the title themselves, and the taskbar
  // shows the main window's caption, which is the title.
  try {
    zelt::app::qt::QtMessageBoxes boxes;
    const zelt::Settings settings = zelt::app::LoadSettingsOrDefaults(boxes);
    if (zelt::app::AsksForLineWindow(argc, argv)) {
      zelt::app::qt::LineWindow line(settings, zelt::app::SystemBench, zelt::SettingsFilePath());
      line.show();
      QApplication::exec();
      return 0;
    }
    zelt::app::qt::TForm1 form1(boxes, zelt::app::qt::SystemOsPorts(settings));
    form1.SetRadioPassword(settings.radioPassword);
    boxes.SetParent(&form1);
    // The font dialog after the main window, hidden until a font download shows it.
    const std::unique_ptr<zelt::FontCatalog> fonts = zelt::SystemFontCatalog();
    zelt::app::qt::TForm2 form2(*fonts);
    form2.SetMessageBox([&boxes](const std::string& text) { boxes.Plain(zelt::app::kAppTitle, text); });
    // F12, a key the main window ignores, opens the production line beside it.
    zelt::app::qt::LineWindowKey lineKey(form1, [&settings] {
      return std::make_unique<zelt::app::qt::LineWindow>(settings, zelt::app::SystemBench,
                                                         zelt::SettingsFilePath());
    });
    form1.show();
    QApplication::exec();
  } catch (const std::exception& error) {
    ShowStartUpError(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    ShowStartUpError(QString());
  }
  return 0;
}
