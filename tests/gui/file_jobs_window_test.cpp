// The window's file jobs, the CRC test and the radio presets with COM1 wired to a
// pseudo-terminal through the real OS layer and the open dialog answered by the test:
// the bytes that arrive, the progress window and the countdown, the status line, the
// messages, and one job at a time on the port.
//
// Set ZELT_SCREENSHOT_DIR to a folder to keep pictures of the progress window during a
// download and of the countdown.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/qt/font_dialog.h"
#include "app/qt/progress_window.h"
#include "fonts/font_catalog.h"
#include "gui/window_fixture.h"
#include "support/printer_streams.h"
#include "support/pty_pair.h"
#include "support/temp_file.h"

using zelt::app::qt::TForm1;
using zelt::test::B;
using zelt::test::EnabledChanges;
using zelt::test::RecordingMessageBoxes;
using zelt::test::TempFile;
namespace printer = zelt::test::printer;
using zelt::test::Bytes;
using namespace std::chrono_literals;

namespace {

const std::string kTitle = "ZELT Download Tool ";

Bytes operator+(Bytes left, const Bytes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// The firmware download of the image "123456789" as the printer expects it.
Bytes NineByteFirmware() { return B(printer::FirmwareFrame("123456789")); }

// Keeps reading the printer's side of the line, so a long job never blocks on a full
// pseudo-terminal while the test thread is busy running the window.
class PtyDrain {
 public:
  explicit PtyDrain(zelt::test::PtyPair& pty)
      : pty_(pty), thread_([this] {
          const Bytes& marker = zelt::test::PtyPair::EndMarker();
          while (!stop_) {
            const Bytes chunk = pty_.Read(1 << 16, 20ms);
            if (chunk.empty()) continue;
            std::lock_guard lock(mutex_);
            bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
            for (auto at = std::search(bytes_.begin(), bytes_.end(), marker.begin(), marker.end());
                 at != bytes_.end(); at = std::search(at, bytes_.end(), marker.begin(), marker.end())) {
              at = bytes_.erase(at, at + static_cast<std::ptrdiff_t>(marker.size()));
              ++markers_;
            }
            arrived_.notify_all();
          }
        }) {}
  ~PtyDrain() {
    stop_ = true;
    thread_.join();
  }

  // Everything the jobs wrote so far. The test puts a marker into the line behind it and
  // waits until the marker has been read: no fixed wait for what might still come. Call
  // it once the job has returned, or while it waits on the test.
  Bytes Arrived() {
    std::unique_lock lock(mutex_);
    const int before = markers_;
    lock.unlock();
    pty_.WriteAsSlave(zelt::test::PtyPair::EndMarker());
    lock.lock();
    if (!arrived_.wait_for(lock, 10s, [&] { return markers_ > before; }))
      throw std::runtime_error("the end marker did not come through the pseudo-terminal");
    return bytes_;
  }

 private:
  zelt::test::PtyPair& pty_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  Bytes bytes_;
  int markers_ = 0;
  std::thread thread_;
};

// Answers the open dialog with a path (or a cancel) and notes how the job set it up.
class AnsweringFileDialogs final : public zelt::app::qt::FileDialogs {
 public:
  std::optional<std::string> Execute(QFileDialog& dialog) override {
    ++runs;
    nameFilters = dialog.nameFilters();
    directory = dialog.directory().absolutePath();
    options = dialog.options();
    if (leaveNameCompletionOpen) {
      // As Return in the name field leaves it: the dialog closed, its completion open.
      QCompleter* completer = dialog.findChild<QCompleter*>();
      if (completer != nullptr) completer->popup()->show();
      nameCompletionWasOpen = completer != nullptr && completer->popup()->isVisible();
    }
    return answer;
  }

  std::optional<std::string> answer;
  bool leaveNameCompletionOpen = false;
  bool nameCompletionWasOpen = false;
  int runs = 0;
  QStringList nameFilters;
  QString directory;
  QFileDialog::Options options;
};

class ListedCatalog final : public zelt::FontCatalog {
 public:
  std::optional<std::vector<zelt::FontEntry>> List() override { return entries; }
  std::vector<zelt::FontEntry> entries;
};

// A click on the middle of `target` as the X server delivers it: an open pop-up holds
// the pointer, so the press and the release go to the pop-up instead.
void ClickAsTheDisplayDelivers(QWidget* target) {
  const QPoint spot = target->mapToGlobal(target->rect().center());
  QWidget* receiver = QApplication::activePopupWidget();
  if (receiver == nullptr) receiver = target;
  QTest::mouseClick(receiver, Qt::LeftButton, {}, receiver->mapFromGlobal(spot));
}

// The main window and the progress window as they lie on the screen.
QImage PictureOfWindows(const QList<QWidget*>& windows) {
  QRect area;
  for (const QWidget* window : windows) area |= window->frameGeometry();
  area.adjust(-12, -12, 12, 12);
  QImage picture(area.size(), QImage::Format_RGB32);
  picture.fill(QColor(0x3A, 0x6E, 0xA5));
  QPainter painter(&picture);
  for (QWidget* window : windows) {
    if (window->isVisible())
      painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
  }
  return picture;
}

}  // namespace

class FileJobsWindowTest : public zelt::test::WindowFixture {
  Q_OBJECT

 private:
  std::unique_ptr<zelt::test::PtyPair> pty_;
  std::unique_ptr<PtyDrain> drain_;
  AnsweringFileDialogs dialogs_;

  // Called once the job has returned: nothing of it is in the line.
  bool NothingArrives() { return drain_->Arrived().empty(); }

  zelt::app::qt::TCGauge& Gauge() { return *form_->frmProgress->ggProgress; }

  QString ScreenshotDir() const { return qEnvironmentVariable("ZELT_SCREENSHOT_DIR"); }

 private slots:
  void initTestCase() {
    qunsetenv("ZELT_PORT_COM1");
    fileDialogs_ = &dialogs_;
  }

  void init() {
    boxes_ = RecordingMessageBoxes();
    dialogs_ = AnsweringFileDialogs();
    pty_ = std::make_unique<zelt::test::PtyPair>();
    drain_ = std::make_unique<PtyDrain>(*pty_);
    MakeFormOnCom1(pty_->SlavePath());
  }

  void cleanup() {
    form_.reset();
    drain_.reset();
    pty_.reset();
  }

  void progressWindowIsCreatedHiddenWithTheDefaultRange() {
    QVERIFY(form_->frmProgress != nullptr);
    QCOMPARE(form_->frmProgress->parent(), form_.get());
    QVERIFY(!form_->frmProgress->isVisible());
    QCOMPARE(Gauge().MaxValue(), 100);
    QCOMPARE(Gauge().Progress(), 0);
  }

  void firmwareGoesOutWithHeaderCrcAndTrailer() {
    TempFile file(std::string("123456789"));
    dialogs_.answer = file.Path();
    bool progressShownDuringTransfer = false;
    QTimer::singleShot(0, this, [&] { progressShownDuringTransfer = form_->frmProgress->isVisible(); });
    form_->Button1->click();

    const Bytes expected = NineByteFirmware();
    QCOMPARE(drain_->Arrived(), expected);
    QVERIFY(boxes_.boxes.empty());
    QCOMPARE(form_->StatusBar1->currentMessage(), QStringLiteral("9 Bytes  CRC=374B"));
    QCOMPARE(form_->StatusText(), std::string("9 Bytes"));
    QVERIFY(progressShownDuringTransfer);
    QVERIFY(!form_->frmProgress->isVisible());
    QCOMPARE(Gauge().ForeColor(), QColor(Qt::blue));
    QCOMPARE(Gauge().Progress(), 9);
    // The dialog as the job set it up.
    QCOMPARE(dialogs_.nameFilters, (QStringList{"*.bin (binary file) (*.bin)", "*.* (*.*)"}));
    QCOMPARE(QDir(dialogs_.directory), QDir(QCoreApplication::applicationDirPath()));
    QCOMPARE(dialogs_.options, QFileDialog::Options());
  }

  void firmwareCancelledOrWithABadChunkSizeSendsNothing() {
    form_->Button1->click();  // the dialog is cancelled
    QCOMPARE(dialogs_.runs, 1);
    QVERIFY(boxes_.boxes.empty());

    TempFile file(std::string("123456789"));
    dialogs_.answer = file.Path();
    form_->Combo_size->setEditText(QStringLiteral("512x"));
    form_->Button1->click();
    QCOMPARE(dialogs_.runs, 1);  // refused before the dialog
    QCOMPARE(boxes_.boxes.size(), std::size_t(1));
    QCOMPARE(boxes_.boxes[0].kind, RecordingMessageBoxes::Kind::Error);
    QCOMPARE(boxes_.boxes[0].text, std::string("'512x' is not a valid integer value"));
    QVERIFY(NothingArrives());
    QVERIFY(!form_->Jobs().Held());
  }

  void dlFirmwareEndsWithTheCountdown() {
    TempFile file(std::string("123456789"));
    dialogs_.answer = file.Path();
    form_->Button2->click();

    const Bytes expected = B(printer::DlFirmwareFrame("123456789"));
    QCOMPARE(drain_->Arrived(), expected);
    QCOMPARE(dialogs_.nameFilters, QStringList{"*.* (*.*)"});
    QVERIFY(boxes_.boxes.empty());

    QVERIFY(form_->frmProgress->isVisible());
    QCOMPARE(Gauge().ForeColor(), QColor(Qt::red));
    QCOMPARE(Gauge().Progress(), 0);
    QCOMPARE(Gauge().MaxValue(), 5);
    QVERIFY(form_->Timer1->isActive());
    QCOMPARE(form_->Timer1->interval(), 1000);

    for (int tick = 1; tick <= 4; ++tick) {
      form_->Timer1Timer();
      QCOMPARE(Gauge().Progress(), tick);
      QVERIFY(form_->frmProgress->isVisible());
    }
    form_->Timer1Timer();
    QCOMPARE(Gauge().Progress(), 5);
    QVERIFY(!form_->frmProgress->isVisible());
    QVERIFY(!form_->Timer1->isActive());
  }

  // Timer1's own timeouts drive the countdown to its end, each a full interval after the
  // last. The window's interval of a second is checked above; here it is shortened, so
  // the five ticks take half a second rather than five.
  void dlFirmwareCountdownRunsOnTheRealTimer() {
    constexpr int kTickMs = 100;
    TempFile file(std::string("x"));
    dialogs_.answer = file.Path();
    form_->Button2->click();
    QVERIFY(form_->frmProgress->isVisible());
    QVERIFY(form_->Timer1->isActive());
    QCOMPARE(form_->Timer1->interval(), 1000);
    QSignalSpy ticks(form_->Timer1, &QTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    form_->Timer1->setInterval(kTickMs);  // restarts the running timer
    QTRY_VERIFY_WITH_TIMEOUT(!form_->frmProgress->isVisible(), 8000);
    QVERIFY2(clock.elapsed() >= 5 * kTickMs - 10, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(ticks.count(), 5);
    QCOMPARE(Gauge().Progress(), 5);
    QVERIFY(!form_->Timer1->isActive());
  }

  void dlFirmwareOverTheLimitIsRefusedBeforeThePortOpens() {
    TempFile file(Bytes(131073, 0x55));
    dialogs_.answer = file.Path();
    form_->Button2->click();
    QCOMPARE(boxes_.boxes.size(), std::size_t(1));
    QCOMPARE(boxes_.boxes[0].kind, RecordingMessageBoxes::Kind::Plain);
    QCOMPARE(boxes_.boxes[0].text, std::string("DL MODE SHOW LESS THEN 128KByte"));
    QVERIFY(NothingArrives());
    QVERIFY(!form_->frmProgress->isVisible());
    QVERIFY(!form_->Timer1->isActive());
  }

  void continueRepeatsUntilThePortIsGone() {
    // COM1 is a link to the printer's line; the test unplugs it during the first pass.
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("printer"));
    QVERIFY(QFile::link(QString::fromStdString(pty_->SlavePath()), link));
    MakeFormOnCom1(link.toStdString());
    TempFile file(std::string("123456789"));
    dialogs_.answer = file.Path();
    QTimer::singleShot(0, this, [&] { QFile::remove(link); });

    form_->Button5->click();

    QCOMPARE(form_->Button5->text(), QStringLiteral("Continue 3"));
    QCOMPARE(boxes_.boxes.size(), std::size_t(1));
    QCOMPARE(boxes_.boxes[0].kind, RecordingMessageBoxes::Kind::Plain);
    QCOMPARE(boxes_.boxes[0].caption, kTitle);
    QCOMPARE(boxes_.boxes[0].text, std::string("Open port failed"));
    const Bytes expected = NineByteFirmware();
    QCOMPARE(drain_->Arrived(), expected);
    QVERIFY(!form_->frmProgress->isVisible());
    QCOMPARE(form_->StatusBar1->currentMessage(), QStringLiteral("9 Bytes"));
  }

  void crcTestShowsItsChecksum() {
    form_->Button6->click();
    form_->Button6->click();
    QCOMPARE(boxes_.boxes.size(), std::size_t(2));
    for (const auto& box : boxes_.boxes) {
      QCOMPARE(box.kind, RecordingMessageBoxes::Kind::Plain);
      QCOMPARE(box.caption, kTitle);
      QCOMPARE(box.text, std::string("1275"));
    }
  }

  void rawFileGoesOutUnchangedAfterOk() {
    const Bytes body = zelt::test::PatternBytes(1300);
    TempFile file(body);
    dialogs_.answer = file.Path();
    bool progressShownUnderOk = true;
    std::size_t bytesBeforeOk = 1;
    boxes_.whileShown = [&](const RecordingMessageBoxes::Box&) {
      progressShownUnderOk = form_->frmProgress->isVisible();
      bytesBeforeOk = drain_->Arrived().size();
    };
    form_->Button9->click();

    QCOMPARE(boxes_.boxes.size(), std::size_t(1));
    QCOMPARE(boxes_.boxes[0].text, std::string("ok"));
    QVERIFY(!progressShownUnderOk);
    QCOMPARE(bytesBeforeOk, std::size_t(0));
    QCOMPARE(drain_->Arrived(), body);
    QCOMPARE(dialogs_.nameFilters, QStringList{"*.* (*.*)"});
    QVERIFY(!form_->frmProgress->isVisible());
    QCOMPARE(Gauge().MaxValue(), 1300);
    QCOMPARE(form_->StatusBar1->currentMessage(), QStringLiteral("1300 Bytes"));
  }

  void fontTableGoesToTheSelectedSlot() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("table.old.bin"));
    QFile table(path);
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write("\x01\x02\x03\x0D\x0A", 5);
    table.close();
    dialogs_.answer = path.toStdString();
    form_->cbDownloadTable->setCurrentIndex(1);  // "TB"
    form_->Button4->click();

    const Bytes expected = B(printer::TableFrame('B', "table.old", "\x01\x02\x03\r\n"));
    QCOMPARE(drain_->Arrived(), expected);
    QVERIFY(boxes_.boxes.empty());
    QCOMPARE(dialogs_.nameFilters, (QStringList{"*.bin (Font Code Table) (*.bin)", "*.* (*.*)"}));
    QVERIFY(!form_->frmProgress->isVisible());
  }

  void radioPresetSendsItsEightWritesWithTheButtonDisabled() {
    form_->SetRadioPassword("4711");
    EnabledChanges changes(form_->Button11);
    form_->Button11->click();

    const std::string expected = printer::RadioPreset("4711", 25);
    QCOMPARE(expected.size(), std::size_t(61));
    QCOMPARE(drain_->Arrived(), B(expected));
    QVERIFY(boxes_.boxes.empty());
    QCOMPARE(changes.states, (QList<bool>{false, true}));
  }

  void radioPresetWithoutAPasswordIsRefused() {
    EnabledChanges changes(form_->Button10);
    form_->Button10->click();
    QCOMPARE(boxes_.boxes.size(), std::size_t(1));
    QCOMPARE(boxes_.boxes[0].kind, RecordingMessageBoxes::Kind::Plain);
    QVERIFY2(boxes_.boxes[0].text.rfind("No radio password is set", 0) == 0, boxes_.boxes[0].text.c_str());
    QVERIFY(NothingArrives());
    QVERIFY(changes.states.isEmpty());
  }

  void trueTypeFontChosenInTheDialogGoesToTheSlot_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
  }

  void trueTypeFontChosenInTheDialogGoesToTheSlot() {
    QFETCH(bool, ok);
    // The printer takes the file as it is; a pattern stands in for the font's bytes.
    QTemporaryDir folder;
    const Bytes body = zelt::test::PatternBytes(1300);
    const std::string fontPath = folder.filePath(QStringLiteral("TinySans.ttf")).toStdString();
    TempFile source(body);
    QVERIFY(QFile::copy(QString::fromStdString(source.Path()), QString::fromStdString(fontPath)));
    ListedCatalog catalog;
    catalog.entries = {{"Another Font (TrueType)", "another.ttf", "/nonexistent/another.ttf", -1},
                       {"Tiny Sans (TrueType)", "TinySans.ttf", fontPath, 1300}};
    zelt::app::qt::TForm2 form2(catalog);
    QCOMPARE(zelt::app::qt::Form2, &form2);
    QVERIFY(!form2.isVisible());

    // The operator waits for the dialog, picks the second row and answers.
    bool answered = false;
    QTimer operatorTimer;
    connect(&operatorTimer, &QTimer::timeout, this, [&] {
      if (answered || QApplication::activeWindow() != &form2) return;
      answered = true;
      form2.StringGrid1->setCurrentCell(1, 0);
      (ok ? form2.Button1 : form2.Button2)->click();
    });
    operatorTimer.start(10);
    form_->cbDownloadTTFont->setCurrentIndex(1);  // "TB"
    form_->Button3->click();

    QVERIFY(answered);
    QVERIFY(!form2.isVisible());
    QVERIFY(boxes_.boxes.empty());
    if (ok) {
      const Bytes expected = B(printer::FontFrame('B', "Tiny Sans (TrueType)", zelt::test::TextOf(body)));
      QCOMPARE(drain_->Arrived(), expected);
      QCOMPARE(Gauge().MaxValue(), 128);
      QVERIFY(!form_->frmProgress->isVisible());
    } else {
      QVERIFY(NothingArrives());
    }
    QVERIFY(zelt::app::qt::SelectedFontName().empty());
    QVERIFY(zelt::app::qt::SelectedFontFile().empty());
  }

  // A click on another job button while a transfer runs the message pump is ignored:
  // its bytes would otherwise go out in the middle of the firmware stream.
  void aJobClickedDuringATransferIsIgnored() {
    TempFile file(std::string("123456789"));
    dialogs_.answer = file.Path();
    bool heldWhenClicked = false;
    QTimer::singleShot(0, this, [&] {
      heldWhenClicked = form_->Jobs().Held();
      QTest::mouseClick(form_->Button14, Qt::LeftButton);
      form_->Button1->click();
    });
    form_->Button1->click();

    QVERIFY(heldWhenClicked);
    const Bytes expected = NineByteFirmware();
    QCOMPARE(drain_->Arrived(), expected);
    QVERIFY(boxes_.boxes.empty());
    QCOMPARE(dialogs_.runs, 1);

    // Once the job is over the buttons work again.
    QTest::mouseClick(form_->Button14, Qt::LeftButton);
    const Bytes before = NineByteFirmware();
    QCOMPARE(drain_->Arrived(), before + B(std::string(printer::kInitialise)));
  }

  // Return in the open dialog's name field accepts it while the name completion still
  // shows. A completion left open would take the next click for itself, so the first
  // click on a job button after the job would do nothing.
  void firstClickAfterAFileJobReachesTheButtons() {
    TempFile file(std::string("123456789"));
    dialogs_.answer = file.Path();
    dialogs_.leaveNameCompletionOpen = true;
    form_->Button1->click();
    QVERIFY(dialogs_.nameCompletionWasOpen);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    const Bytes firmware = NineByteFirmware();
    QCOMPARE(drain_->Arrived(), firmware);

    ClickAsTheDisplayDelivers(form_->Button14);
    QCOMPARE(drain_->Arrived(), firmware + B(std::string(printer::kInitialise)));
  }

  void keywordsStillWorkDuringATransfer() {
    TempFile file(std::string("123456789"));
    dialogs_.answer = file.Path();
    QTimer::singleShot(0, this, [&] { QTest::keyClicks(form_->Button1, QStringLiteral("mesk")); });
    form_->Button1->setFocus();
    form_->Button1->click();
    QVERIFY(form_->Button9->isVisible());
    const Bytes expected = NineByteFirmware();
    QCOMPARE(drain_->Arrived(), expected);
  }

  // While a port job holds the lock the job buttons look disabled, yet stay enabled:
  // Button1 keeps the focus and the keywords; the checksum button opens no port.
  void jobButtonsLookDisabledWhileATransferRuns() {
    TempFile file(std::string("123456789"));
    dialogs_.answer = file.Path();
    const QColor black(Qt::black);
    QColor initialise, checksum, firmware;
    bool focusKept = false, enabled = false;
    QTimer::singleShot(0, this, [&] {
      initialise = form_->Button14->palette().color(QPalette::Active, QPalette::ButtonText);
      firmware = form_->Button1->palette().color(QPalette::Inactive, QPalette::ButtonText);
      checksum = form_->Button6->palette().color(QPalette::Active, QPalette::ButtonText);
      focusKept = form_->focusWidget() == form_->Button1;
      enabled = form_->Button14->isEnabled() && form_->Button1->isEnabled();
    });
    form_->activateWindow();
    form_->Button1->setFocus();
    form_->Button1->click();

    const QColor grey = QGuiApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
    QVERIFY(grey != black);
    QCOMPARE(initialise, grey);
    QCOMPARE(firmware, grey);
    QCOMPARE(checksum, black);
    QVERIFY(enabled);
    QVERIFY(focusKept);
    const Bytes expected = NineByteFirmware();
    QCOMPARE(drain_->Arrived(), expected);
    QCOMPARE(form_->Button14->palette().color(QPalette::Active, QPalette::ButtonText), black);
    QCOMPARE(form_->Button5->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::red));
  }

  // Closing the window during a download asks; Yes stops the job at its next turn of
  // the message pump, closes the port and then the window; No lets it finish.
  void closingDuringATransfer_data() {
    QTest::addColumn<bool>("stop");
    QTest::newRow("Yes: stop and close") << true;
    QTest::newRow("No: go on") << false;
  }
  void closingDuringATransfer() {
    QFETCH(bool, stop);
    const std::string image(200000, 'Z');
    TempFile file(image);
    dialogs_.answer = file.Path();
    boxes_.answers = {stop};
    bool closedAtOnce = false;
    QTimer::singleShot(0, this, [&] {
      form_->close();
      closedAtOnce = !form_->isVisible();
    });
    form_->Button1->click();

    QVERIFY(!closedAtOnce);  // never while the job still has the port
    QCOMPARE(boxes_.boxes.size(), std::size_t(1));
    QCOMPARE(boxes_.boxes[0].kind, RecordingMessageBoxes::Kind::Question);
    QCOMPARE(boxes_.boxes[0].text, std::string("A download is running. Stop it and close?"));
    QVERIFY(!form_->Jobs().Held());
    const Bytes whole = B(printer::FirmwareFrame(image));
    if (stop) {
      QVERIFY(!form_->isVisible());
      QVERIFY(!form_->frmProgress->isVisible());
      const std::size_t sent = drain_->Arrived().size();
      QVERIFY2(sent < whole.size(), qPrintable(QString::number(sent)));
      // The port was closed on the way out: the next job opens it (no "Open port failed").
      form_->Button14->click();
      QCOMPARE(boxes_.boxes.size(), std::size_t(1));
    } else {
      QVERIFY(form_->isVisible());
      QCOMPARE(drain_->Arrived(), whole);
    }
  }

  void screenshotsForTheReadme() {
    if (ScreenshotDir().isEmpty()) QSKIP("ZELT_SCREENSHOT_DIR is not set");
    const QDir folder(ScreenshotDir());
    const QList<QWidget*> windows{form_.get(), form_->frmProgress};

    const Bytes body = zelt::test::PatternBytes(300000);
    TempFile file(body);
    dialogs_.answer = file.Path();
    bool taken = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      if (taken || Gauge().PercentDone() < 42) return;
      taken = true;
      QVERIFY(
          PictureOfWindows(windows).save(folder.filePath(QStringLiteral("progress-during-download.png"))));
    });
    poll.start(0);
    form_->Button9->click();  // ok, then the file in chunks of 1024 with the pump after each
    poll.stop();
    QVERIFY(taken);
    QCOMPARE(drain_->Arrived().size(), body.size());

    TempFile small(std::string("123456789"));
    dialogs_.answer = small.Path();
    form_->Button2->click();
    form_->Timer1Timer();
    form_->Timer1Timer();  // two seconds into the countdown: 40 %
    QVERIFY(PictureOfWindows(windows).save(folder.filePath(QStringLiteral("countdown.png"))));
  }
};

QTEST_MAIN(FileJobsWindowTest)
#include "file_jobs_window_test.moc"
