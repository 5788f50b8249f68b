// The production line's window on virtual printers: a bench started from the keyboard
// goes out whole on every printer, and Stop in the middle counts the cut jobs as
// stopped and closes every port; a recipe, a log folder, the dashboard and the choice
// kept for the next time.

#include "app/qt/line_window.h"

#include "app/core/bench_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/printer_sim_process.h"
#include "gui/line_window_fixture.h"
#include "util/sha256.h"

namespace fs = std::filesystem;
using zelt::app::qt::LineWindow;
using zelt::test::SimProcess;

// Operates the line's window with simulated clicks and keys while virtual printers run as
// processes of their own, and compares what the window shows with what the printers report. A test
// usually starts the printers, opens the window on a printers file naming the same links, chooses
// the job, presses Start and then polls Running(), because a run goes on while events are
// processed. The tests share one scratch folder, so link names such as "station" and "absent" keep
// a test for missing printers apart from the links of StartPrinters.
class LineWindowTest : public zelt::test::LineWindowFixture {
  Q_OBJECT

 private:
  // `count` virtual printers, each on a link of its own, listening.
  std::vector<std::unique_ptr<SimProcess>> StartPrinters(int count, const std::vector<std::string>& options) {
    std::vector<std::unique_ptr<SimProcess>> printers;
    for (int i = 1; i <= count; ++i) {
      // Links are numbered from 1, as WindowOn numbers them, so printer2 is the device behind the
      // row "bench-2" on COM2.
      std::vector<std::string> args = {"--link", Path("printer" + std::to_string(i))};
      args.insert(args.end(), options.begin(), options.end());
      printers.push_back(std::make_unique<SimProcess>(args));
      // Each printer is waited for, so that its link exists before a window tries to open it. A
      // printer that does not come only leaves a warning here; the test's own checks then fail.
      if (!printers.back()->WaitFor(true, "listening")) qWarning() << printers.back()->err.c_str();
    }
    return printers;
  }

  // A window whose printers file names each virtual printer's link on COM1, COM2, ...
  std::unique_ptr<LineWindow> WindowOn(int count, const std::string& image,
                                       const std::string& link = "printer") {
    // For i = 2 the line reads "bench-2 COM2 <folder>/printer2": label, entry and device, parted
    // by single spaces.
    std::string printers;
    for (int i = 1; i <= count; ++i) {
      printers += "bench-" + std::to_string(i) + " COM" + std::to_string(i) + ' ' +
                  Path(link + std::to_string(i)) + '\n';
    }
    // The base class has to be named, because this class's WindowOn hides the one it inherits.
    return LineWindowFixture::WindowOn(printers, image);
  }

  // A file that cannot be opened reads as an empty string, so a search for an expected log line
  // fails with an empty text.
  std::string ReadText(const std::string& path) const {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The status code a GET of `path` on 127.0.0.1:`port` is answered with (0: none).
  static int HttpStatus(int port, const std::string& path, const std::string& authorization) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // A refused connection gives 0, which is how a test sees that the dashboard no longer listens.
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (fd >= 0) ::close(fd);
      return 0;
    }
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    if (!authorization.empty()) request += "Authorization: " + authorization + "\r\n";
    request += "Connection: close\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the other side into an error return; the signal
    // sent otherwise would end the whole test program. A request sent only in part counts as not
    // sent, and nothing is read for it.
    const bool sent =
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    // Reading stops at the end of the status line, as nothing after it is needed. "HTTP/1.1 "
    // takes nine characters, so the three digits of the code start at index 9; an answer of 12
    // characters or fewer counts as none.
    while (sent && answer.find("\r\n") == std::string::npos &&
           (got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // "HTTP/1.1 401 Unauthorized"
    return answer.size() > 12 ? std::atoi(answer.substr(9, 3).c_str()) : 0;
  }

  // A recipe beside its file: init, then the file as it is.
  std::string Recipe(const std::string& extra) const {
    // Both files are written anew under the same names at each call, so a second call changes a
    // recipe the window already names.
    const std::string raw = "LABEL-FROM-RECIPE";
    std::ofstream(Path("label.prn"), std::ios::binary) << raw;
    std::ofstream(Path("bench.toml"))
        << "format = 1\n\n[[step]]\njob = \"init\"\n\n[[step]]\njob = \"raw\"\nfile = \"label.prn\"\n"
        << "sha256 = \"" << zelt::Sha256Hex(std::vector<std::uint8_t>(raw.begin(), raw.end())) << "\"\n"
        << extra;
    return Path("bench.toml");
  }

  // An unknown name gives index -1, which leaves the box without a current entry; the comparison
  // then fails, where otherwise the test would go on with the wrong job.
  static void ChooseJob(LineWindow& window, const QString& name) {
    window.jobChoice->setCurrentIndex(window.jobChoice->findText(name));
    QVERIFY(window.jobChoice->currentText() == name);
  }

  // Whether this process still holds the device behind a virtual printer's link open (a
  // link its printer has taken away names none).
  static bool HoldsLinkedDevice(const std::string& link) {
    // With the error argument, a missing link gives an empty path and no exception.
    std::error_code error;
    return HoldsDevice(fs::read_symlink(link, error));
  }

 private slots:
  void initTestCase() { QVERIFY(folder_.isValid()); }

  void aRunNeedsPrintersAndAFile() {
    LineWindow window(zelt::Settings{}, zelt::app::SystemBench);
    // Printers and file are both missing here, and the printers are asked for first.
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    QCOMPARE(window.messageLabel->text(), QStringLiteral("Add at least one printer"));
    QTest::mouseClick(window.addButton, Qt::LeftButton);
    QTest::mouseClick(window.addButton, Qt::LeftButton);
    QCOMPARE(window.printerTable->rowCount(), 2);
    // Two printers on one port are refused before anything opens.
    window.fileEdit->setText(QStringLiteral("image.bin"));
    // A file name is filled in beforehand so that the shared port is the only thing left to
    // refuse.
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    QVERIFY(!window.Running());
    QVERIFY2(window.messageLabel->text().contains(QStringLiteral("USB")),
             qPrintable(window.messageLabel->text()));
    window.fileEdit->clear();
    // One row is left, so the port clash is gone and only the missing file remains.
    QTest::mouseClick(window.removeButton, Qt::LeftButton);
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    QCOMPARE(window.messageLabel->text(), QStringLiteral("Choose the file to send"));
    // A station's printer whose device is a folder would never appear.
    window.printerTable->item(0, 2)->setText(folder_.path());
    // This job needs no file: the field is still empty, and yet the refusal below is about the
    // device.
    window.jobChoice->setCurrentIndex(window.jobChoice->findText(QStringLiteral("Change Mode")));
    window.stationChoice->setChecked(true);
    QTest::mouseClick(window.startButton, Qt::LeftButton);
    QVERIFY(!window.Running());
    QVERIFY2(window.messageLabel->text().contains(QStringLiteral("never will")),
             qPrintable(window.messageLabel->text()));
  }

  void aBenchStartedByKeyboardGoesOutWholeOnEveryPrinter() {
    const std::string image = Firmware(3000);
    // With one job each the printers end by themselves after the image, so Wait() below can check
    // their exit code.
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
      // 3000 / 1024 = 2.93, shown with one decimal.
      QCOMPARE(tile.progress, std::string("2.9 KiB / 2.9 KiB"));
    }
    QCOMPARE(window->TileWidgets().size(), std::size_t(3));
    QCOMPARE(window->TileWidgets()[1]->Tile().label, std::string("bench-2"));
    QCOMPARE(window->totalsLabel->text(), QStringLiteral("3 printers: 3 done"));
    for (auto& printer : printers) {
      QCOMPARE(printer->Wait(), 0);
      // The printer's own count of what arrived, independent of the window's progress.
      QVERIFY2(printer->out.find("3000/3000 bytes") != std::string::npos, printer->out.c_str());
      QVERIFY2(printer->out.find("-> OK") != std::string::npos, printer->out.c_str());
    }
    QVERIFY(window->startButton->isEnabled());
  }

  void stopInTheMiddleCountsTheCutJobsAndClosesEveryPort() {
    // About 5.7 s a printer at 115200 baud: still sending when Stop comes.
    const std::string image = Firmware(64 * 1024);
    // A byte takes ten bits on the line, so 65536 * 10 / 115200 = 5.69 seconds.
    auto printers = StartPrinters(3, {"--baud", "115200", "--idle-ms", "300"});
    auto window = WindowOn(3, image);
    QVERIFY(window);
    QTest::mouseClick(window->startButton, Qt::LeftButton);
    const auto everyPrinterSending = [&window] {
      const auto& tiles = window->View().Tiles();
      // Without this check an empty list of tiles would pass the loop and count as every printer
      // sending.
      if (tiles.size() != 3) return false;
      for (const auto& tile : tiles) {
        // A fraction above 0 means that part of the image has gone out, so Stop cuts a job short
        // and does not merely prevent one.
        if (tile.word != "sending" || tile.fraction <= 0) return false;
      }
      return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(everyPrinterSending(), 20000);
    QTest::mouseClick(window->stopButton, Qt::LeftButton);
    // Stop only asks for the end; the run is over when Running() says so, and the tiles are final
    // from then on.
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 20000);

    for (const auto& tile : window->View().Tiles()) {
      QCOMPARE(tile.word, std::string("failed"));
      QCOMPARE(tile.detail, std::string("stopped"));
      QVERIFY(tile.fraction < 1.0);
      QVERIFY(!tile.error.empty());
    }
    QCOMPARE(window->View().Totals().stopped, 3);
    // The printers are still running and keep their links, so each link leads to a real device to
    // look for.
    for (int i = 1; i <= 3; ++i) QVERIFY(!HoldsLinkedDevice(Path("printer" + std::to_string(i))));
    // Each printer tells of a job that did not come whole.
    for (auto& printer : printers) {
      // The printer may report the cut job after the window has stopped, hence the wait; only then
      // does a missing "-> OK" tell anything.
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
    // The station has to see the printer absent first, so that the one started below counts as a
    // new arrival.
    QTRY_COMPARE_WITH_TIMEOUT(window->View().Tiles().at(0).detail, std::string("waiting for printer"), 10000);

    {
      // The printer comes, takes its job and goes.
      SimProcess printer({"--link", Path("station1"), "--jobs", "1", "--idle-ms", "200"});
      // Success is read from the printer's output before its exit is waited for; once it has gone,
      // the station has a departure to notice.
      QVERIFY(printer.WaitFor(false, "-> OK", std::chrono::seconds(20)));
      QCOMPARE(printer.Wait(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(window->View().Tiles().at(0).counts, std::string("1 passed, 0 failed"), 10000);
    QVERIFY(window->Running());  // a station waits for the next printer
    QTest::mouseClick(window->stopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 10000);
    const auto& tile = window->View().Tiles().at(0);
    // Stopping a station that is only waiting cuts no job, so the counts get no "stopped" part.
    QCOMPARE(tile.counts, std::string("1 passed, 0 failed"));
    QCOMPARE(window->messageLabel->text(), QStringLiteral("Station stopped; every port is closed"));
    QVERIFY2(window->totalsLabel->text().endsWith(QStringLiteral("1 passed, 0 failed")),
             qPrintable(window->totalsLabel->text()));
  }

  void aRecipeWithAnErrorIsRefusedWithItsLine() {
    // Line 13: a radio channel the printer does not have.
    const std::string recipe = Recipe("\n[[step]]\njob = \"radio\"\nchannel = 7\n");
    // Two jobs: the recipe's init and its raw file, each on a port opened anew.
    auto printers = StartPrinters(1, {"--jobs", "2"});
    auto window = WindowOn(1, "");
    QVERIFY(window);
    // The job is chosen before the file is filled in, because the file field changes its content
    // when the choice moves between a recipe and another job.
    ChooseJob(*window, QStringLiteral("Recipe"));
    window->fileEdit->setText(QString::fromStdString(recipe));
    QVERIFY(window->retriesChoice->isEnabled());
    QVERIFY(!window->chunkChoice->isEnabled());
    QTest::mouseClick(window->startButton, Qt::LeftButton);
    // The recipe is read as part of the click: the refusal is there at once, with no waiting.
    QVERIFY(!window->Running());
    QVERIFY2(window->messageLabel->text().contains(QStringLiteral("bench.toml:13: step 3 (radio), channel")),
             qPrintable(window->messageLabel->text()));
    // A refused recipe makes no tiles, although its first two steps are valid.
    QVERIFY(window->View().Tiles().empty());
    // Nothing reached the printer: it still waits for its jobs.
    QVERIFY(!HoldsLinkedDevice(Path("printer1")));

    // The same recipe without the bad step goes out whole.
    Recipe("");
    // The file was rewritten under the same name, so the window reads it again at each Start and
    // its field needs no change.
    QTest::mouseClick(window->startButton, Qt::LeftButton);
    QVERIFY(window->Running());
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 30000);
    // Word, detail and error are put into the failure text together, so a failed run tells its
    // cause.
    const zelt::app::BenchTile tile = window->View().Tiles().at(0);
    QVERIFY2(tile.word == "done", (tile.word + ": " + tile.detail + ": " + tile.error).c_str());
    QCOMPARE(printers[0]->Wait(), 0);
  }

  void aBenchWithALogFolderLeavesItsLogs() {
    const std::string image = Firmware(2000);
    auto printers = StartPrinters(2, {"--jobs", "1"});
    auto window = WindowOn(2, image);
    QVERIFY(window);
    // The test only names this folder and does not make it; the run creates it.
    const std::string logs = Path("logs");
    window->logDirEdit->setText(QString::fromStdString(logs));
    QTest::mouseClick(window->startButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 30000);
    QCOMPARE(window->totalsLabel->text(), QStringLiteral("2 printers: 2 done"));
    for (const std::string label : {"bench-1", "bench-2"}) {
      // Each printer's log is named after its label in the printers file.
      const std::string log = ReadText(logs + "/" + label + ".log");
      QVERIFY2(log.find("firmware " + image) != std::string::npos, log.c_str());
      // The log counts the bytes written to the port: 2188 for an image of 2000, the other 188
      // being sent around it.
      QVERIFY2(log.find("result OK, 2188 bytes written") != std::string::npos, log.c_str());
    }
    const std::string summary = ReadText(logs + "/summary.log");
    QVERIFY2(summary.find("Printers OK: 2, failed: 0") != std::string::npos, summary.c_str());
    QCOMPARE(window->messageLabel->text(), QStringLiteral("Run ended; every port is closed"));
  }

  void theDashboardAnswersOnLoopbackWithTheTokenOnly() {
    // A station waiting for a printer that never comes: the dashboard serves meanwhile.
    auto window = WindowOn(1, "", "absent");
    QVERIFY(window);
    ChooseJob(*window, QStringLiteral("Initializing the Printer"));
    window->stationChoice->setChecked(true);
    QTest::mouseClick(window->dashboardCheck, Qt::LeftButton);
    QVERIFY(window->dashboardAddressEdit->isEnabled());
    // Port 0 lets the system pick a free one, so the test cannot collide with another program. The
    // real port is read from the serving label below.
    QCOMPARE(window->dashboardAddressEdit->text(), QStringLiteral("127.0.0.1:0"));
    window->dashboardTokenEdit->setText(QStringLiteral("gui-token-5150"));
    QTest::mouseClick(window->startButton, Qt::LeftButton);
    QVERIFY2(window->Running(), qPrintable(window->messageLabel->text()));
    QVERIFY(window->servingLabel->isVisible());
    const QRegularExpressionMatch url = QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"))
                                            .match(window->servingLabel->text());
    QVERIFY2(url.hasMatch(), qPrintable(window->servingLabel->text()));
    const int port = url.captured(1).toInt();
    // HttpStatus blocks this thread and processes no events meanwhile, so the answer has to come
    // from another thread. No token and a wrong token are refused alike.
    QCOMPARE(HttpStatus(port, "/api/state", ""), 401);
    QCOMPARE(HttpStatus(port, "/api/state", "Bearer wrong-token-1"), 401);
    QCOMPARE(HttpStatus(port, "/api/state", "Bearer gui-token-5150"), 200);
    // The token given is not shown back.
    QVERIFY(!window->servingLabel->text().contains(QStringLiteral("gui-token-5150")));

    QTest::mouseClick(window->stopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 10000);
    // The right token gets no answer now, so the dashboard ended together with the run.
    QCOMPARE(HttpStatus(port, "/api/state", "Bearer gui-token-5150"), 0);
  }

  void theChoiceComesBackAfterReopening() {
    const std::string settingsPath = Path("config/settings.ini");
    // Writing a file does not create its folder, so the folder has to come first.
    std::filesystem::create_directories(Path("config"));
    // A setting that has nothing to do with this window, put there to see that saving the choice
    // keeps it.
    std::ofstream(settingsPath) << "[radio]\npassword = 0042\n";
    const std::string recipe = Recipe("");
    {
      LineWindow window(zelt::LoadSettingsFile(settingsPath), zelt::app::SystemBench, settingsPath);
      window.show();
      QTest::mouseClick(window.addButton, Qt::LeftButton);
      window.printerTable->item(0, 0)->setText(QStringLiteral("left"));
      // A file is given to a plain job first and to the recipe after it; both have to survive,
      // though only one of them is shown at a time.
      ChooseJob(window, QStringLiteral("Download Firmware"));
      window.fileEdit->setText(QStringLiteral("/srv/image.bin"));
      ChooseJob(window, QStringLiteral("Recipe"));
      QCOMPARE(window.fileEdit->text(), QString());  // the recipe has a field of its own turn
      window.fileEdit->setText(QString::fromStdString(recipe));
      window.retriesChoice->setValue(3);
      window.stationChoice->setChecked(true);
      window.logDirEdit->setText(QStringLiteral("/var/log/zelt"));
      window.dashboardCheck->setChecked(true);
      window.dashboardAddressEdit->setText(QStringLiteral("127.0.0.1:8123"));
      window.dashboardTokenEdit->setText(QStringLiteral("kept-nowhere-77"));
      // The window is closed and then destroyed at the end of the block, so the file read below
      // holds everything it saves.
      window.close();
    }
    const std::string kept = ReadText(settingsPath);
    QVERIFY2(kept.find("kept-nowhere-77") == std::string::npos, kept.c_str());
    // This also proves that the settings file was really read: an empty text would pass the check
    // for the token too.
    QVERIFY2(kept.find("password = 0042") != std::string::npos, kept.c_str());

    // Loaded from the file again, so nothing can come from the first window's memory.
    LineWindow again(zelt::LoadSettingsFile(settingsPath), zelt::app::SystemBench, settingsPath);
    QCOMPARE(again.printerTable->rowCount(), 1);
    QCOMPARE(again.printerTable->item(0, 0)->text(), QStringLiteral("left"));
    QCOMPARE(again.jobChoice->currentText(), QStringLiteral("Recipe"));
    QCOMPARE(again.fileEdit->text(), QString::fromStdString(recipe));
    QCOMPARE(again.retriesChoice->value(), 3);
    QVERIFY(again.stationChoice->isChecked());
    QCOMPARE(again.logDirEdit->text(), QStringLiteral("/var/log/zelt"));
    QVERIFY(again.dashboardCheck->isChecked());
    QCOMPARE(again.dashboardAddressEdit->text(), QStringLiteral("127.0.0.1:8123"));
    // The token has to be typed in again each time, while the address and the check mark come
    // back.
    QCOMPARE(again.dashboardTokenEdit->text(), QString());
    // Bringing the choice back, recipe included, raises no complaint before Start is pressed.
    QVERIFY2(again.messageLabel->text().isEmpty(), qPrintable(again.messageLabel->text()));
    // The job's file waits behind the recipe.
    ChooseJob(again, QStringLiteral("Download Firmware"));
    QCOMPARE(again.fileEdit->text(), QStringLiteral("/srv/image.bin"));
  }
};

QTEST_MAIN(LineWindowTest)
#include "line_window_test.moc"
