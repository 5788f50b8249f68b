// The production line's window on virtual printers: a bench started from the keyboard
// goes out whole on every printer, and Stop in the middle counts the cut jobs as
// stopped and closes every port.

#include "app/qt/line_window.h"

#include "app/core/bench_session.h"

#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/printer_sim_process.h"

namespace fs = std::filesystem;
using zelt::app::qt::LineWindow;
using zelt::test::SimProcess;

class LineWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;

  std::string Path(const std::string& name) const {
    return folder_.filePath(QString::fromStdString(name)).toStdString();
  }

  std::string Firmware(std::size_t size) const {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const std::string path = Path("image.bin");
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }

  // `count` virtual printers, each on a link of its own, listening.
  std::vector<std::unique_ptr<SimProcess>> StartPrinters(int count, const std::vector<std::string>& options) {
    std::vector<std::unique_ptr<SimProcess>> printers;
    for (int i = 1; i <= count; ++i) {
      std::vector<std::string> args = {"--link", Path("printer" + std::to_string(i))};
      args.insert(args.end(), options.begin(), options.end());
      printers.push_back(std::make_unique<SimProcess>(args));
      if (!printers.back()->WaitFor(true, "listening")) qWarning() << printers.back()->err.c_str();
    }
    return printers;
  }

  // A window whose printers file names each virtual printer's link on COM1, COM2, ...
  std::unique_ptr<LineWindow> WindowOn(int count, const std::string& image,
                                       const std::string& link = "printer") {
    std::ofstream file(Path("bench.txt"));
    for (int i = 1; i <= count; ++i) {
      file << "bench-" << i << " COM" << i << ' ' << Path(link + std::to_string(i)) << '\n';
    }
    file.close();
    auto window = std::make_unique<LineWindow>(zelt::Settings{}, zelt::app::SystemBench);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
    if (!window->OpenPrintersFile(QString::fromStdString(Path("bench.txt")))) return nullptr;
    window->fileEdit->setText(QString::fromStdString(image));
    return window;
  }

  // Whether this process still holds a virtual printer's device open.
  static bool HoldsDevice(const std::string& link) {
    std::error_code error;
    const fs::path device = fs::read_symlink(link, error);
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
      if (fs::read_symlink(fd.path(), error) == device) return true;
    }
    return false;
  }

 private slots:
  void initTestCase() { QVERIFY(folder_.isValid()); }

  void aRunNeedsPrintersAndAFile() {
    LineWindow window(zelt::Settings{}, zelt::app::SystemBench);
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    QCOMPARE(window.messageLabel->text(), QStringLiteral("Add at least one printer"));
    QTest::mouseClick(window.addButton, Qt::LeftButton);
    QTest::mouseClick(window.addButton, Qt::LeftButton);
    QCOMPARE(window.printerTable->rowCount(), 2);
    // Two printers on one port are refused before anything opens.
    window.fileEdit->setText(QStringLiteral("image.bin"));
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    QVERIFY(!window.Running());
    QVERIFY2(window.messageLabel->text().contains(QStringLiteral("USB")),
             qPrintable(window.messageLabel->text()));
    window.fileEdit->clear();
    QTest::mouseClick(window.removeButton, Qt::LeftButton);
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    QCOMPARE(window.messageLabel->text(), QStringLiteral("Choose the file to send"));
    // A station's printer whose device is a folder would never appear.
    window.printerTable->item(0, 2)->setText(folder_.path());
    window.jobChoice->setCurrentIndex(window.jobChoice->findText(QStringLiteral("Change Mode")));
    window.stationChoice->setChecked(true);
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    QVERIFY(!window.Running());
    QVERIFY2(window.messageLabel->text().contains(QStringLiteral("never will")),
             qPrintable(window.messageLabel->text()));
  }

  void aBenchStartedByKeyboardGoesOutWholeOnEveryPrinter() {
    const std::string image = Firmware(3000);
    auto printers = StartPrinters(3, {"--jobs", "1"});
    auto window = WindowOn(3, image);
    QVERIFY(window);
    // Through the window system, as a key press comes: Alt+S is &Start's mnemonic.
    QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(window->Running());  // a mnemonic presses its button a moment later
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 30000);

    const auto& tiles = window->View().Tiles();
    QCOMPARE(tiles.size(), std::size_t(3));
    for (const auto& tile : tiles) {
      QCOMPARE(tile.word, std::string("done"));
      QCOMPARE(tile.fraction, 1.0);
      QCOMPARE(tile.progress, std::string("2.9 KiB / 2.9 KiB"));
    }
    QCOMPARE(window->TileWidgets().size(), std::size_t(3));
    QCOMPARE(window->TileWidgets()[1]->Tile().label, std::string("bench-2"));
    QCOMPARE(window->totalsLabel->text(), QStringLiteral("3 printers: 3 done"));
    for (auto& printer : printers) {
      QCOMPARE(printer->Wait(), 0);
      QVERIFY2(printer->out.find("3000/3000 bytes") != std::string::npos, printer->out.c_str());
      QVERIFY2(printer->out.find("-> OK") != std::string::npos, printer->out.c_str());
    }
    QVERIFY(window->startButton->isEnabled());
  }

  void stopInTheMiddleCountsTheCutJobsAndClosesEveryPort() {
    // About 5.7 s a printer at 115200 baud: still sending when Stop comes.
    const std::string image = Firmware(64 * 1024);
    auto printers = StartPrinters(3, {"--baud", "115200", "--idle-ms", "300"});
    auto window = WindowOn(3, image);
    QVERIFY(window);
    QTest::mouseClick(window->startButton, Qt::LeftButton);
    const auto everyPrinterSending = [&window] {
      const auto& tiles = window->View().Tiles();
      if (tiles.size() != 3) return false;
      for (const auto& tile : tiles) {
        if (tile.word != "sending" || tile.fraction <= 0) return false;
      }
      return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(everyPrinterSending(), 20000);
    QTest::mouseClick(window->stopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 20000);

    for (const auto& tile : window->View().Tiles()) {
      QCOMPARE(tile.word, std::string("failed"));
      QCOMPARE(tile.detail, std::string("stopped"));
      QVERIFY(tile.fraction < 1.0);
      QVERIFY(!tile.error.empty());
    }
    QCOMPARE(window->View().Totals().stopped, 3);
    for (int i = 1; i <= 3; ++i) QVERIFY(!HoldsDevice(Path("printer" + std::to_string(i))));
    // Each printer tells of a job that did not come whole.
    for (auto& printer : printers) {
      QVERIFY2(printer->WaitFor(false, "-> INCOMPLETE"), printer->out.c_str());
      QVERIFY(printer->out.find("-> OK") == std::string::npos);
    }
  }

  void aStationServesAPrinterThatComesAndGoesUntilStopped() {
    auto window = WindowOn(1, "", "station");
    QVERIFY(window);
    window->jobChoice->setCurrentIndex(
        window->jobChoice->findText(QStringLiteral("Initializing the Printer")));
    QVERIFY(window->jobChoice->currentIndex() >= 0);
    window->stationChoice->setChecked(true);
    QTest::mouseClick(window->startButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window->View().Tiles().at(0).detail, std::string("waiting for printer"), 10000);

    {
      // The printer comes, takes its job and goes.
      SimProcess printer({"--link", Path("station1"), "--jobs", "1", "--idle-ms", "200"});
      QVERIFY(printer.WaitFor(false, "-> OK", std::chrono::seconds(20)));
      QCOMPARE(printer.Wait(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(window->View().Tiles().at(0).counts, std::string("1 passed, 0 failed"), 10000);
    QVERIFY(window->Running());  // a station waits for the next printer
    QTest::mouseClick(window->stopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 10000);
    const auto& tile = window->View().Tiles().at(0);
    QCOMPARE(tile.counts, std::string("1 passed, 0 failed"));
    QCOMPARE(window->messageLabel->text(), QStringLiteral("Station stopped; every port is closed"));
    QVERIFY2(window->totalsLabel->text().endsWith(QStringLiteral("1 passed, 0 failed")),
             qPrintable(window->totalsLabel->text()));
  }
};

QTEST_MAIN(LineWindowTest)
#include "line_window_test.moc"
