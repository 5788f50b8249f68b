// The production line's grid of tiles fits 32 printers on a 1366 x 768 screen, the
// smallest a shop-floor computer has: every tile whole, with no scrolling.

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>
#include <string>

#include "gui/line_window_fixture.h"

class LineWindowGridTest : public zelt::test::LineWindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(folder_.isValid()); }

  void thirtyTwoPrintersFitOn1366x768() {
    std::string printers;
    for (int i = 1; i <= 32; ++i) {
      // Labels as long as a line's usually are; no device there, so each job fails at once.
      printers += "bench-a-printer-" + std::to_string(i) + " COM" + std::to_string((i - 1) % 8 + 1) + " " +
                  Path("absent-" + std::to_string(i)) + "\n";
    }
    auto window = WindowOn(printers, Firmware(1024));
    QVERIFY(window);
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
      // On a desktop of that size (the window manager's test): maximised, frame and all.
      QCOMPARE(window->screen()->size(), QSize(1366, 768));
      window->showMaximized();
      // The window manager takes its time on a loaded machine: five seconds were not enough.
      QTRY_COMPARE_WITH_TIMEOUT(window->frameGeometry().size(), window->screen()->availableSize(), 30000);
    } else {
      // Offscreen, the inside a maximised window has there on Windows: the caption (31
      // pixels) and the taskbar (40) take the rest of the height.
      const QSize inside(1366, 768 - 31 - 40);
      window->resize(inside);
      QCOMPARE(window->size(), inside);  // the setup's controls need no more than that
    }
    QTest::mouseClick(window->startButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 30000);
    QCOMPARE(window->TileWidgets().size(), std::size_t(32));
    for (const auto* tile : window->TileWidgets()) {
      QCOMPARE(tile->Tile().word, std::string("failed"));
      QCOMPARE(tile->visibleRegion().boundingRect(), tile->rect());
    }
  }
};

QTEST_MAIN(LineWindowGridTest)
#include "line_window_grid_test.moc"
