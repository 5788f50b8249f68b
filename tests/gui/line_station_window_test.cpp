// A station of eight virtual printers run from the production line's window, as an
// operator runs it: three rounds in which every printer comes, takes the firmware image
// and goes; one printer is pulled in the middle of its second image, and one is held by
// another program every time it comes, so its port never opens. Then Stop in the middle
// of a fourth round: every cut job counts as stopped and every port is free again.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/printer_sim_process.h"
#include "gui/line_window_fixture.h"

namespace fs = std::filesystem;
using zelt::app::BenchTile;
using zelt::app::qt::LineWindow;
using zelt::test::SimProcess;

namespace {

constexpr int kPrinters = 8;
constexpr int kRounds = 3;
constexpr int kPulled = 3;     // taken away in the middle of its image in round 2
constexpr int kHeld = 8;       // another program holds its port in rounds 1 to 3
constexpr int kImage = 65536;  // far more than a pseudo-terminal buffers
constexpr int kRoundMs = 60000;

}  // namespace

class LineStationWindowTest : public zelt::test::LineWindowFixture {
  Q_OBJECT

 private:
  std::string Link(int printer) const { return Path("printer-" + std::to_string(printer)); }

  // The link the virtual printer makes for a printer. The held printer's link appears
  // only once its port is held (the station must not get there first): its virtual
  // printer links another name, and the test links the printer's name to it.
  std::string SimLink(int printer, bool held) const {
    return held && printer == kHeld ? Path("held-device") : Link(printer);
  }

  // One round's virtual printers: one process serving every printer's link, and the
  // other program's hold of the held printer's port.
  struct Round {
    std::unique_ptr<SimProcess> sim;
    bool held = false;
    int hold = -1;
    ~Round() {
      if (hold >= 0) close(hold);
    }
  };

  // Every printer comes at once; null when they do not.
  std::unique_ptr<Round> Arrive(const std::vector<std::string>& options, bool held) {
    auto round = std::make_unique<Round>();
    round->held = held;
    std::vector<std::string> args = {"--idle-ms", "200"};
    for (int i = 1; i <= kPrinters; ++i) args.insert(args.end(), {"--link", SimLink(i, held)});
    args.insert(args.end(), options.begin(), options.end());
    round->sim = std::make_unique<SimProcess>(args);
    for (int i = 1; i <= kPrinters; ++i) {
      if (!round->sim->WaitFor(true, "listening on " + SimLink(i, held))) {
        qWarning() << "the printers did not come:" << round->sim->err.c_str();
        return nullptr;
      }
    }
    if (held) {
      const fs::path device = fs::read_symlink(SimLink(kHeld, held));
      round->hold = open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (round->hold < 0 || flock(round->hold, LOCK_EX | LOCK_NB) != 0) return nullptr;
      fs::create_symlink(device, Link(kHeld));
    }
    return round;
  }

  // What the round's virtual printer reported so far for one printer, one line a job.
  std::string ReportOf(Round& round, int printer) const {
    round.sim->WaitFor(false, "\x01", std::chrono::milliseconds(5));  // takes what came
    const std::string prefix = SimLink(printer, round.held) + ": ";
    std::string report;
    for (std::size_t at = round.sim->out.find(prefix); at != std::string::npos;
         at = round.sim->out.find(prefix, at + 1)) {
      if (at > 0 && round.sim->out[at - 1] != '\n') continue;
      report +=
          round.sim->out.substr(at + prefix.size(), round.sim->out.find('\n', at) - at - prefix.size() + 1);
    }
    return report;
  }

  // Takes every printer away: the virtual printer ends and the links go. Adds what it
  // reported for each printer to `reports`.
  bool TakeAway(Round& round, std::vector<std::string>& reports) const {
    std::error_code error;
    if (round.hold >= 0) fs::remove(Link(kHeld), error);
    kill(round.sim->Pid(), SIGTERM);
    if (round.sim->Wait() != 0) {
      qWarning() << "the printers did not go:" << round.sim->err.c_str();
      return false;
    }
    for (int i = 1; i <= kPrinters; ++i) reports[i] += ReportOf(round, i);
    return true;
  }

  bool EveryTile(LineWindow& window, const std::function<bool(const BenchTile&)>& check) const {
    const auto& tiles = window.View().Tiles();
    if (tiles.size() != kPrinters) return false;
    for (const BenchTile& tile : tiles) {
      if (!check(tile)) return false;
    }
    return true;
  }

  const BenchTile& TileOf(LineWindow& window, int printer) const {
    return window.View().Tiles().at(static_cast<std::size_t>(printer - 1));
  }

 private slots:
  void initTestCase() { QVERIFY(folder_.isValid()); }

  void aStationOfEightPrintersRunsPassesAndStopsFromTheWindow() {
    std::string printers;
    for (int i = 1; i <= kPrinters; ++i) {
      printers += "station-" + std::to_string(i) + " COM" + std::to_string(i) + " " + Link(i) + "\n";
    }
    const std::string image = Firmware(kImage);
    auto window = WindowOn(printers, image);
    QVERIFY(window);
    window->stationChoice->setChecked(true);
    QTest::mouseClick(window->startButton, Qt::LeftButton);
    QVERIFY(window->Running());

    const std::string whole = std::to_string(kImage) + "/" + std::to_string(kImage) + " bytes";
    std::vector<std::string> reports(kPrinters + 1);
    for (int round = 1; round <= kRounds; ++round) {
      // Each printer comes only once the station has seen it go.
      QTRY_VERIFY_WITH_TIMEOUT(
          EveryTile(*window, [](const BenchTile& tile) { return tile.detail == "waiting for printer"; }),
          kRoundMs);
      std::vector<std::string> faults;
      if (round == 2) faults = {"--fault", Link(kPulled) + "=vanish@" + std::to_string(kImage / 4)};
      const std::unique_ptr<Round> arrived = Arrive(faults, true);
      QVERIFY(arrived);
      // The round is over once every printer that opened has reported its job and the
      // held one's failure is counted.
      const auto roundOver = [&] {
        for (int i = 1; i <= kPrinters; ++i) {
          if (i != kHeld && ReportOf(*arrived, i).empty()) return false;
        }
        return TileOf(*window, kHeld).counts == "0 passed, " + std::to_string(round) + " failed";
      };
      QTRY_VERIFY_WITH_TIMEOUT(roundOver(), kRoundMs);
      if (round == kRounds) {
        // Printers waiting for removal keep their job's colour.
        QTRY_VERIFY_WITH_TIMEOUT(
            EveryTile(*window, [](const BenchTile& tile) { return tile.detail == "waiting for removal"; }),
            kRoundMs);
        for (int i = 1; i <= kPrinters; ++i) {
          QCOMPARE(TileOf(*window, i).word, std::string(i == kHeld ? "failed" : "done"));
          QCOMPARE(window->TileWidgets().at(i - 1)->Tile().word, TileOf(*window, i).word);
        }
      }
      QVERIFY(TakeAway(*arrived, reports));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        EveryTile(*window, [](const BenchTile& tile) { return tile.detail == "waiting for printer"; }),
        kRoundMs);

    // The tiles and totals against what each virtual printer says it received.
    for (int i = 1; i <= kPrinters; ++i) {
      const BenchTile& tile = TileOf(*window, i);
      const std::string& report = reports[i];
      QCOMPARE(tile.label, "station-" + std::to_string(i));
      QCOMPARE(tile.word, std::string("gone"));
      std::size_t wholeJobs = 0;
      for (auto at = report.find(whole); at != std::string::npos; at = report.find(whole, at + 1))
        ++wholeJobs;
      if (i == kHeld) {
        QCOMPARE(tile.counts, std::string("0 passed, 3 failed"));
        QVERIFY2(report.empty(), report.c_str());  // nothing ever reached it
        QVERIFY2(tile.error.find("in use") != std::string::npos, tile.error.c_str());
      } else if (i == kPulled) {
        QCOMPARE(tile.counts, std::string("2 passed, 1 failed"));
        QCOMPARE(wholeJobs, std::size_t(2));
        QVERIFY2(report.find("-> INCOMPLETE") != std::string::npos, report.c_str());
        QVERIFY2(tile.error.find("Write to port failed") != std::string::npos, tile.error.c_str());
      } else {
        QCOMPARE(tile.counts, std::string("3 passed, 0 failed"));
        QCOMPARE(wholeJobs, std::size_t(3));
        QVERIFY2(tile.error.empty(), tile.error.c_str());
      }
      std::size_t ok = 0;
      for (auto at = report.find("-> OK"); at != std::string::npos; at = report.find("-> OK", at + 1)) ++ok;
      QCOMPARE(ok, wholeJobs);  // every whole image came with its CRC and trailer right
    }
    const auto& totals = window->View().Totals();
    QCOMPARE(totals.passes, (kPrinters - 2) * kRounds + (kRounds - 1));  // the pulled one missed one
    QCOMPARE(totals.failures, kRounds + 1);
    QVERIFY2(window->totalsLabel->text().endsWith(QStringLiteral("20 passed, 4 failed")),
             qPrintable(window->totalsLabel->text()));
    // The last error in full, for the tile the operator picks.
    QTest::mouseClick(window->TileWidgets().at(kHeld - 1), Qt::LeftButton);
    QVERIFY2(window->selectedLabel->text().contains(QString::fromStdString(TileOf(*window, kHeld).error)),
             qPrintable(window->selectedLabel->text()));

    // A fourth round, slower than the line, stopped once every printer is sending.
    const std::unique_ptr<Round> arrived = Arrive({"--baud", "38400"}, false);
    QVERIFY(arrived);
    QTRY_VERIFY_WITH_TIMEOUT(
        EveryTile(*window, [](const BenchTile& tile) { return tile.word == "sending" && tile.fraction > 0; }),
        kRoundMs);
    QTest::mouseClick(window->stopButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), kRoundMs);
    for (int i = 1; i <= kPrinters; ++i) {
      const BenchTile& tile = TileOf(*window, i);
      QCOMPARE(tile.word, std::string("failed"));
      QCOMPARE(tile.detail, std::string("stopped"));
      QVERIFY2(tile.counts.ends_with(", 1 stopped"), tile.counts.c_str());
      QVERIFY(!HoldsDevice(fs::read_symlink(Link(i))));
      QTRY_VERIFY2_WITH_TIMEOUT(ReportOf(*arrived, i).find("-> INCOMPLETE") != std::string::npos,
                                arrived->sim->out.c_str(), kRoundMs);
    }
    QCOMPARE(window->View().Totals().stopped, kPrinters);
    QCOMPARE(window->messageLabel->text(), QStringLiteral("Station stopped; every port is closed"));

    // Every port opens again: a bench run on the same printers goes out on each.
    window->benchChoice->setChecked(true);
    window->jobChoice->setCurrentIndex(
        window->jobChoice->findText(QStringLiteral("Initializing the Printer")));
    QTest::mouseClick(window->startButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), kRoundMs);
    QVERIFY(EveryTile(*window, [](const BenchTile& tile) { return tile.word == "done"; }));
    for (int i = 1; i <= kPrinters; ++i) {
      QTRY_VERIFY2_WITH_TIMEOUT(
          ReportOf(*arrived, i).find("initialise \"^default\" -> OK") != std::string::npos,
          arrived->sim->out.c_str(), kRoundMs);
    }
  }
};

QTEST_MAIN(LineStationWindowTest)
#include "line_station_window_test.moc"
