#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "app_title.h"
#include "qt_message_boxes.h"
#include "start_settings.h"
#include "unit1.h"

namespace {

void ShowStartUpError(const QString& message) {
  QMessageBox::critical(nullptr, QString::fromLatin1(zelt::app::kAppTitle), message);
}

}  // namespace

// Takes no arguments of its own and ends with exit code 0 whatever happens.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zelt-download-tool"));
  // Titles message boxes and the taskbar entry; the caption already ends in it, so the
  // platform adds nothing to the window caption.
  QApplication::setApplicationDisplayName(QString::fromLatin1(zelt::app::kAppTitle));
  try {
    zelt::app::QtMessageBoxes boxes;
    const zelt::Settings settings = zelt::app::LoadSettingsOrDefaults(boxes);
    zelt::app::TForm1 form1(boxes, zelt::app::SystemOsPorts(settings));
    boxes.SetParent(&form1);
    form1.show();
    QApplication::exec();
  } catch (const std::exception& error) {
    ShowStartUpError(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    ShowStartUpError(QString());
  }
  return 0;
}
