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

  // One printer's virtual printer for one round; for the held printer, also the other
  // program's hold of its port. The station sees the printer once its link is there.
  struct Arrival {
    std::unique_ptr<SimProcess> sim;
    int hold = -1;
    ~Arrival() {
      if (hold >= 0) close(hold);
    }
  };

  using Arrivals = std::vector<std::unique_ptr<Arrival>>;  // by printer number, from 1

  // Every printer comes at once, with the options `optionsOf` gives it; empty when one
  // of them does not come.
  Arrivals ArriveAll(const std::function<std::vector<std::string>(int)>& optionsOf, bool held) {
    Arrivals arrivals(kPrinters + 1);
    // The held printer's link appears only once its port is held: the station must not
    // get there first.
    const auto linkOf = [&](int printer) {
      return held && printer == kHeld ? Path("held-device") : Link(printer);
    };
    for (int i = 1; i <= kPrinters; ++i) {
      std::vector<std::string> args = {"--link", linkOf(i), "--idle-ms", "200"};
      const std::vector<std::string> options = optionsOf(i);
      args.insert(args.end(), options.begin(), options.end());
      arrivals[i] = std::make_unique<Arrival>();
      arrivals[i]->sim = std::make_unique<SimProcess>(args);
    }
    for (int i = 1; i <= kPrinters; ++i) {
      if (!arrivals[i]->sim->WaitFor(true, "listening")) {
        qWarning() << "printer" << i << "did not come:" << arrivals[i]->sim->err.c_str();
        return {};
      }
    }
    if (held) {
      Arrival& arrival = *arrivals[kHeld];
      const fs::path device = fs::read_symlink(linkOf(kHeld));
      arrival.hold = open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (arrival.hold < 0 || flock(arrival.hold, LOCK_EX | LOCK_NB) != 0) return {};
      fs::create_symlink(device, Link(kHeld));
    }
    return arrivals;
  }

  // Takes every printer away: the virtual printers end and their links go. Adds what
  // each reported to `reports`.
  bool TakeAwayAll(const Arrivals& arrivals, std::vector<std::string>& reports) const {
    std::error_code error;
    for (int i = 1; i <= kPrinters; ++i) {
      if (arrivals[i]->hold >= 0) fs::remove(Link(i), error);
      kill(arrivals[i]->sim->Pid(), SIGTERM);
    }
    for (int i = 1; i <= kPrinters; ++i) {
      if (arrivals[i]->sim->Wait() != 0) {
        qWarning() << "printer" << i << "did not end:" << arrivals[i]->sim->err.c_str();
        return false;
      }
      reports[i] += arrivals[i]->sim->out;
    }
    return true;
  }

  // Whether a virtual printer has reported a job, reading what it wrote so far.
  static bool Reported(SimProcess& sim) { return sim.WaitFor(false, "-> ", std::chrono::milliseconds(5)); }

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
      const Arrivals arrivals = ArriveAll(
          [round](int printer) {
            if (printer != kPulled || round != 2) return std::vector<std::string>{};
            return std::vector<std::string>{"--fault", "vanish@" + std::to_string(kImage / 4)};
          },
          true);
      QVERIFY(!arrivals.empty());
      // The round is over once every printer that opened has reported its job and the
      // held one's failure is counted.
      const auto roundOver = [&] {
        for (int i = 1; i <= kPrinters; ++i) {
          if (i != kHeld && !Reported(*arrivals[i]->sim)) return false;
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
      QVERIFY(TakeAwayAll(arrivals, reports));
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
    QCOMPARE(totals.passes, 6 * kRounds + 2);
    QCOMPARE(totals.failures, kRounds + 1);
    QVERIFY2(window->totalsLabel->text().endsWith(QStringLiteral("20 passed, 4 failed")),
             qPrintable(window->totalsLabel->text()));
    // The last error in full, for the tile the operator picks.
    QTest::mouseClick(window->TileWidgets().at(kHeld - 1), Qt::LeftButton);
    QVERIFY2(window->selectedLabel->text().contains(QString::fromStdString(TileOf(*window, kHeld).error)),
             qPrintable(window->selectedLabel->text()));

    // A fourth round, slower than the line, stopped once every printer is sending.
    const Arrivals arrivals = ArriveAll(
        [](int) {
          return std::vector<std::string>{"--baud", "38400"};
        },
        false);
    QVERIFY(!arrivals.empty());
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
      QVERIFY2(arrivals[i]->sim->WaitFor(false, "-> INCOMPLETE"), arrivals[i]->sim->out.c_str());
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
      QVERIFY2(arrivals[i]->sim->WaitFor(false, "initialise \"^default\" -> OK"),
               arrivals[i]->sim->out.c_str());
    }
  }
};

QTEST_MAIN(LineStationWindowTest)
#include "line_station_window_test.moc"
