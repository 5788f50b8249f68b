/*
 * Collects the icon sizes found in the resources into one application-wide window icon.
 */
#include "app/qt/app_icon.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

namespace zelt::app::qt {

void UseAppIcon(QApplication& application) {
  QGuiApplication::setDesktopFileName(QStringLiteral(ZELT_APP_ID));
  QIcon icon;
  for (const int size : {ZELT_ICON_SIZES}) {
    const QString file = QStringLiteral(":/zelt/icons/%1.png").arg(size);
    // Absent sizes are skipped, so the icon stays null when none exist and the theme icon is used.
    if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
  }
  if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral(ZELT_APP_ID));
  application.setWindowIcon(icon);
}

}  // namespace zelt::app::qt
