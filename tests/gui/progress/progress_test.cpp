/*
 * Runs Qt Test cases against the gauge, the progress window that holds it and the countdown that
 * moves it. The table-driven cases carry a list of setter calls, replay it on a new gauge and
 * compare the resulting range, progress or percentage text. The window cases each build their own
 * window. The countdown is stepped by calling its tick function directly, except in one case that
 * lets a real timer fire. The last case grabs the window as an image and checks pixel colours.
 */
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/qt/countdown.h"
#include "app/qt/gauge.h"
#include "app/qt/progress_window.h"

using zelt::app::qt::TCGauge;
using zelt::app::qt::TfrmProgress;

namespace {

// One setter call kept as data, so a table row can hold a sequence. Order matters because each
// setter is judged against the range at that moment: minimum 20 then maximum 10 leaves 20..100,
// while the reverse leaves 0..10.
struct GaugeOp {
  enum Kind { Min, Max, Progress } kind;
  std::int64_t value;
};
using GaugeOps = std::vector<GaugeOp>;

GaugeOp SetMin(std::int64_t v) { return {GaugeOp::Min, v}; }
GaugeOp SetMax(std::int64_t v) { return {GaugeOp::Max, v}; }
GaugeOp SetProgress(std::int64_t v) { return {GaugeOp::Progress, v}; }

void Apply(TCGauge& gauge, const GaugeOps& ops) {
  for (const GaugeOp& op : ops) {
    switch (op.kind) {
      case GaugeOp::Min: gauge.SetMinValue(op.value); break;
      case GaugeOp::Max: gauge.SetMaxValue(op.value); break;
      case GaugeOp::Progress: gauge.SetProgress(op.value); break;
    }
  }
}

// The 64-bit operand keeps products such as 3 * kGiB (3221225472) out of 32-bit arithmetic, where
// they would overflow.
constexpr qint64 kGiB = qint64{1} << 30;
constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();

// Counts the text pixels near the percentage's centre on each side of the bar's end.
struct TextPixels {
  int light_on_bar = 0;       // white text drawn over the filled part
  int coloured_on_white = 0;  // bar-coloured text drawn over the empty part
};

// Scans 40 columns either side of the gauge's centre and counts each pixel that differs from the
// background expected there. For a gauge at x = 4, 662 wide and 50 % full, bar_end is 4 + 331 =
// 335 and the strip is 294..374, so both sides get about 40 columns.
TextPixels CountTextPixels(const QImage& image, const QRect& gauge, const QColor& bar, int percent) {
  const int bar_end = gauge.left() + gauge.width() * percent / 100;
  TextPixels counts;
  for (int y = gauge.top(); y <= gauge.bottom(); ++y) {
    for (int x = gauge.center().x() - 40; x <= gauge.center().x() + 40; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (x < bar_end && pixel != bar) ++counts.light_on_bar;
      if (x >= bar_end && pixel != Qt::white) ++counts.coloured_on_white;
    }
  }
  return counts;
}

// Does nothing unless the environment variable names a folder. A failed save fails the running
// test.
void SaveScreenshot(const QImage& image, const char* name) {
  const QByteArray folder = qgetenv("ZELT_SCREENSHOT_DIR");
  if (!folder.isEmpty()) QVERIFY(image.save(QString::fromLocal8Bit(folder) + '/' + name));
}

}  // namespace

// Lets Qt Test store a GaugeOps in a table column and fetch it back. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(GaugeOps)

class ProgressTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs slots by name: the _data slot fills the table, then the slot without the suffix
  // runs once per row.
  void gaugeKeepsProgressInRange_data();
  void gaugeKeepsProgressInRange();
  void percentageIsTheIntegerPart_data();
  void percentageIsTheIntegerPart();
  void gaugeRepaintsOnlyWhenThePercentageOrColourChanges();
  void windowStartsHiddenWithItsFormValues();
  void constructorSetsMaximumMinimumProgressInThatOrder();
  void windowIsCentredWheneverShown();
  void countdownRunsFiveTicksThenHides();
  void countdownRunsOnARealTimer();
  void jobStartedDuringCountdownDecidesWhenItEnds();
  void percentageReadsOverBothPartsOfTheBar();
};

void ProgressTest::gaugeKeepsProgressInRange_data() {
  QTest::addColumn<GaugeOps>("ops");
  QTest::addColumn<qint64>("min");
  QTest::addColumn<qint64>("max");
  QTest::addColumn<qint64>("progress");

  // Every row starts from a new gauge: 0..100, progress 0.
  QTest::newRow("101 stores 100") << GaugeOps{SetProgress(101)} << 0LL << 100LL << 100LL;
  QTest::newRow("-1 stores 0") << GaugeOps{SetProgress(-1)} << 0LL << 100LL << 0LL;
  // Zero is not below the minimum here, yet the maximum stays at 50.
  QTest::newRow("max 0 ignored") << GaugeOps{SetMax(50), SetProgress(30), SetMax(0)} << 0LL << 50LL << 30LL;
  // Zero lies above the minimum of -10, so the refusal depends on the zero itself and not on a
  // comparison with the minimum.
  QTest::newRow("max 0 ignored below a negative min")
      << GaugeOps{SetMin(-10), SetMax(0)} << -10LL << 100LL << 0LL;
  QTest::newRow("min raises progress") << GaugeOps{SetProgress(10), SetMin(20)} << 20LL << 100LL << 20LL;
  QTest::newRow("min below progress keeps it")
      << GaugeOps{SetProgress(50), SetMin(20)} << 20LL << 100LL << 50LL;
  QTest::newRow("max lowers progress") << GaugeOps{SetProgress(80), SetMax(50)} << 0LL << 50LL << 50LL;
  QTest::newRow("max above progress keeps it")
      << GaugeOps{SetProgress(80), SetMax(500)} << 0LL << 500LL << 80LL;
  // The first call also lifts progress from 0 to 20; the refused maximum then changes nothing.
  QTest::newRow("max below min ignored") << GaugeOps{SetMin(20), SetMax(10)} << 20LL << 100LL << 20LL;
  QTest::newRow("min above max ignored") << GaugeOps{SetMax(50), SetMin(60)} << 0LL << 50LL << 0LL;
  // A range of a single value is accepted, and 50 is clamped to it.
  QTest::newRow("max equal to min") << GaugeOps{SetMin(20), SetMax(20), SetProgress(50)} << 20LL << 20LL
                                    << 20LL;
  // Cut to 32 signed bits, 3 GiB would become negative and be clamped to 0.
  QTest::newRow("over 2 GiB does not wrap")
      << GaugeOps{SetMax(5 * kGiB), SetProgress(3 * kGiB)} << 0LL << 5 * kGiB << 3 * kGiB;
  QTest::newRow("progress past 2 GiB clamped to a 3 GiB max")
      << GaugeOps{SetMax(3 * kGiB), SetProgress(4 * kGiB)} << 0LL << 3 * kGiB << 3 * kGiB;
}

void ProgressTest::gaugeKeepsProgressInRange() {
  QFETCH(GaugeOps, ops);
  QFETCH(qint64, min);
  QFETCH(qint64, max);
  QFETCH(qint64, progress);
  TCGauge gauge;
  Apply(gauge, ops);
  // QCOMPARE needs both sides to have the same type, and the braces reject a narrowing conversion
  // at compile time.
  QCOMPARE(qint64{gauge.MinValue()}, min);
  QCOMPARE(qint64{gauge.MaxValue()}, max);
  QCOMPARE(qint64{gauge.Progress()}, progress);
}

void ProgressTest::percentageIsTheIntegerPart_data() {
  QTest::addColumn<GaugeOps>("ops");
  QTest::addColumn<QString>("text");

  QTest::newRow("start") << GaugeOps{} << "0%";
  QTest::newRow("full") << GaugeOps{SetProgress(100)} << "100%";
  QTest::newRow("one third") << GaugeOps{SetMax(3), SetProgress(1)} << "33%";
  // 2 * 100 / 3 is 66.67, which rounding would show as 67%.
  QTest::newRow("two thirds truncated, not rounded") << GaugeOps{SetMax(3), SetProgress(2)} << "66%";
  QTest::newRow("just below full") << GaugeOps{SetMax(1000), SetProgress(999)} << "99%";
  // The percentage counts from the minimum: (15 - 10) * 100 / (20 - 10) = 50.
  QTest::newRow("offset range") << GaugeOps{SetMax(20), SetMin(10), SetProgress(15)} << "50%";
  // The width of this range is 0, so a plain division would divide by zero. The text is 0% even
  // though progress equals the maximum.
  QTest::newRow("empty range") << GaugeOps{SetMin(7), SetMax(7)} << "0%";
  // Single precision would round 8 GiB - 1 up to 8 GiB and show 100%.
  QTest::newRow("8 GiB body, one byte short")
      << GaugeOps{SetMax(8 * kGiB), SetProgress(8 * kGiB - 1)} << "99%";
  // The width, twice kInt64Max, does not fit in a signed 64-bit integer, so a plain signed
  // subtraction would overflow.
  QTest::newRow("largest range, half way")
      << GaugeOps{SetMin(-kInt64Max), SetMax(kInt64Max), SetProgress(0)} << "50%";
  // Multiplying this progress by 100 overflows 64 bits, and a double would round it up to the
  // maximum and show 100%.
  QTest::newRow("largest maximum, one short")
      << GaugeOps{SetMax(kInt64Max), SetProgress(kInt64Max - 1)} << "99%";
}

void ProgressTest::percentageIsTheIntegerPart() {
  QFETCH(GaugeOps, ops);
  QFETCH(QString, text);
  TCGauge gauge;
  Apply(gauge, ops);
  QCOMPARE(gauge.PercentText(), text);
}

void ProgressTest::gaugeRepaintsOnlyWhenThePercentageOrColourChanges() {
  TCGauge gauge;
  gauge.SetMaxValue(1000);
  // Later checks count from here, which leaves out requests made during setup.
  const int start = gauge.RepaintRequests();

  for (int p = 1; p <= 9; ++p) gauge.SetProgress(p);  // still 0 %
  QCOMPARE(gauge.RepaintRequests(), start);
  gauge.SetProgress(10);  // 1 %
  QCOMPARE(gauge.RepaintRequests(), start + 1);
  // 11 to 19 of 1000 all truncate to 1 %. The loop leaves progress at 19, which the maximum set
  // further down relies on.
  for (int p = 11; p <= 19; ++p) gauge.SetProgress(p);
  gauge.SetMaxValue(0);
  gauge.SetForeColor(Qt::blue);  // unchanged colour
  QCOMPARE(gauge.RepaintRequests(), start + 1);
  gauge.SetMaxValue(19);  // the range change moves it to 100 %
  QCOMPARE(gauge.RepaintRequests(), start + 2);
  gauge.SetForeColor(Qt::red);
  QCOMPARE(gauge.RepaintRequests(), start + 3);
}

void ProgressTest::windowStartsHiddenWithItsFormValues() {
  QWidget owner;
  // The zero maximum is ignored, as in the gauge table, so the default 0..100 survives.
  TfrmProgress frmProgress(&owner, 0, 0, 0);
  const TCGauge& gauge = *frmProgress.ggProgress;

  QCOMPARE(gauge.MinValue(), 0);
  QCOMPARE(gauge.MaxValue(), 100);
  QCOMPARE(gauge.Progress(), 0);
  QCOMPARE(gauge.ForeColor(), QColor(Qt::blue));
  QVERIFY(!frmProgress.isVisible());
  // Having an owner does not turn it into an embedded child widget.
  QVERIFY(frmProgress.isWindow());
  QCOMPARE(frmProgress.windowTitle(), QString("Progress"));
  QVERIFY(frmProgress.windowFlags().testFlag(Qt::FramelessWindowHint));
  QVERIFY(frmProgress.testAttribute(Qt::WA_ShowWithoutActivating));
  QCOMPARE(frmProgress.parentWidget(), &owner);
  QCOMPARE(frmProgress.minimumSize(), QSize(670, 75));
  QCOMPARE(frmProgress.maximumSize(), QSize(670, 75));
  QCOMPARE(gauge.font().pixelSize(), 12);

  frmProgress.show();
  QVERIFY(QTest::qWaitForWindowExposed(&frmProgress));
  QCOMPARE(frmProgress.size(), QSize(670, 75));
  QCOMPARE(frmProgress.Panel1->geometry(), QRect(0, 0, 670, 75));
  // Mapping to window coordinates makes the check independent of the widgets in between. The
  // margin is 4 pixels on every side: 4 + 662 + 4 = 670 and 4 + 67 + 4 = 75.
  QCOMPARE(QRect(gauge.mapTo(&frmProgress, QPoint(0, 0)), gauge.size()), QRect(4, 4, 662, 67));
}

void ProgressTest::constructorSetsMaximumMinimumProgressInThatOrder() {
  // The minimum goes in after the maximum, so it may exceed the default 100.
  TfrmProgress frmProgress(nullptr, 300, 150, 10);
  QCOMPARE(frmProgress.ggProgress->MaxValue(), 300);
  QCOMPARE(frmProgress.ggProgress->MinValue(), 150);
  // Progress 10 is below the minimum and is raised to it. Had the minimum gone in first, 150 would
  // have been refused against the default maximum and progress would have stayed 10.
  QCOMPARE(frmProgress.ggProgress->Progress(), 150);
}

void ProgressTest::windowIsCentredWheneverShown() {
  TfrmProgress frmProgress(nullptr, 0, 0, 0);
  const QPoint centre = frmProgress.screen()->geometry().center();
  // The second round shows that centring happens on each show, since the window was moved to the
  // corner in between.
  for (int showing = 0; showing < 2; ++showing) {
    frmProgress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frmProgress));
    // Allows one pixel in total over both axes for the rounding of the centre.
    QVERIFY((frmProgress.frameGeometry().center() - centre).manhattanLength() <= 1);
    frmProgress.hide();
    frmProgress.move(0, 0);  // moved away while hidden
  }
}

void ProgressTest::countdownRunsFiveTicksThenHides() {
  TfrmProgress frmProgress(nullptr, 0, 0, 0);
  // Without a reset to 0, this value would be clamped to the countdown's maximum of 5 and the bar
  // would start full.
  frmProgress.ggProgress->SetProgress(40);  // left over from an earlier job
  QTimer Timer1;
  Timer1.setInterval(2000);

  zelt::app::qt::StartCountdown(frmProgress, Timer1);
  const TCGauge& gauge = *frmProgress.ggProgress;
  QCOMPARE(gauge.Progress(), 0);
  QCOMPARE(gauge.MaxValue(), 5);
  QCOMPARE(gauge.ForeColor(), QColor(Qt::red));
  QCOMPARE(Timer1.interval(), 1000);
  QVERIFY(Timer1.isActive());
  QVERIFY(frmProgress.isVisible());

  // No event loop runs between these calls, so the active timer adds no ticks of its own. Each
  // call adds 1 of 5, which is 20 %.
  for (const char* shown : {"20%", "40%", "60%", "80%"}) {
    zelt::app::qt::Timer1Timer(frmProgress, Timer1);
    QCOMPARE(gauge.PercentText(), QString(shown));
    QVERIFY(frmProgress.isVisible());
    QVERIFY(Timer1.isActive());
  }
  // The fifth tick reaches the maximum, which stops the timer and hides the window but leaves the
  // gauge full.
  zelt::app::qt::Timer1Timer(frmProgress, Timer1);
  QCOMPARE(gauge.Progress(), 5);
  QCOMPARE(gauge.MaxValue(), 5);
  QVERIFY(!frmProgress.isVisible());
  QVERIFY(!Timer1.isActive());
  QCOMPARE(gauge.ForeColor(), QColor(Qt::red));  // kept for the next user
}

void ProgressTest::countdownRunsOnARealTimer() {
  TfrmProgress frmProgress(nullptr, 0, 0, 0);
  QTimer Timer1;
  // The lambda holds references to both locals. The timer is declared last, so it is destroyed
  // first and takes the connection with it.
  QObject::connect(&Timer1, &QTimer::timeout, [&] { zelt::app::qt::Timer1Timer(frmProgress, Timer1); });
  QSignalSpy ticks(&Timer1, &QTimer::timeout);

  zelt::app::qt::StartCountdown(frmProgress, Timer1);
  // Has to follow StartCountdown, which sets the interval to 1000 ms. Five ticks now take about
  // 100 ms, far inside the timeout below.
  Timer1.setInterval(20);  // the same countdown, faster
  QTRY_VERIFY_WITH_TIMEOUT(!Timer1.isActive(), 5000);
  QVERIFY(!frmProgress.isVisible());
  // A sixth tick would mean the timer had not been stopped on reaching the maximum.
  QCOMPARE(ticks.count(), 5);
  QCOMPARE(frmProgress.ggProgress->Progress(), 5);
}

void ProgressTest::jobStartedDuringCountdownDecidesWhenItEnds() {
  TfrmProgress frmProgress(nullptr, 0, 0, 0);
  QTimer Timer1;
  zelt::app::qt::StartCountdown(frmProgress, Timer1);
  zelt::app::qt::Timer1Timer(frmProgress, Timer1);
  zelt::app::qt::Timer1Timer(frmProgress, Timer1);

  // A job takes the gauge over: its size as the maximum, its own colour.
  TCGauge& gauge = *frmProgress.ggProgress;
  gauge.SetForeColor(Qt::blue);
  gauge.SetMaxValue(9);
  QCOMPARE(gauge.Progress(), 2);

  // The countdown passes its original 5 because each tick is measured against the gauge's current
  // maximum, now 9.
  for (int tick = 3; tick <= 8; ++tick) {
    zelt::app::qt::Timer1Timer(frmProgress, Timer1);
    QCOMPARE(gauge.Progress(), tick);
    QVERIFY(Timer1.isActive());
    QVERIFY(frmProgress.isVisible());
  }
  zelt::app::qt::Timer1Timer(frmProgress, Timer1);
  QCOMPARE(gauge.Progress(), 9);
  QVERIFY(!Timer1.isActive());
  QVERIFY(!frmProgress.isVisible());
}

void ProgressTest::percentageReadsOverBothPartsOfTheBar() {
  TfrmProgress frmProgress(nullptr, 0, 0, 0);
  TCGauge& gauge = *frmProgress.ggProgress;
  frmProgress.show();
  QVERIFY(QTest::qWaitForWindowExposed(&frmProgress));
  const QRect area(gauge.mapTo(&frmProgress, QPoint(0, 0)), gauge.size());

  // Half full: the bar ends in the middle of the text.
  gauge.SetProgress(50);
  QImage image = frmProgress.grab().toImage();
  // Five pixels in from either end lies well clear of the centred text, so only the background is
  // sampled.
  QCOMPARE(image.pixelColor(area.left() + 5, area.center().y()), QColor(Qt::blue));
  QCOMPARE(image.pixelColor(area.right() - 5, area.center().y()), QColor(Qt::white));
  TextPixels text = CountTextPixels(image, area, Qt::blue, 50);
  QVERIFY2(text.light_on_bar > 10, "no text drawn over the bar");
  QVERIFY2(text.coloured_on_white > 10, "no text drawn over the white part");
  SaveScreenshot(image, "progress-window.png");

  // The countdown after three ticks: white text on red.
  QTimer Timer1;
  zelt::app::qt::StartCountdown(frmProgress, Timer1);
  for (int tick = 0; tick < 3; ++tick) zelt::app::qt::Timer1Timer(frmProgress, Timer1);
  image = frmProgress.grab().toImage();
  QCOMPARE(image.pixelColor(area.left() + 5, area.center().y()), QColor(Qt::red));
  // At 60 % the bar ends at 4 + 397 = 401, past the scanned strip's last column 374, so only
  // light_on_bar can count anything.
  text = CountTextPixels(image, area, Qt::red, 60);
  QVERIFY2(text.light_on_bar > 10, "no text drawn over the red bar");
  SaveScreenshot(image, "progress-countdown.png");

  // An empty gauge draws no bar at all.
  gauge.SetProgress(0);
  image = frmProgress.grab().toImage();
  // Samples the very first column, so even a bar one pixel wide would be noticed.
  QCOMPARE(image.pixelColor(area.left(), area.center().y()), QColor(Qt::white));
}

// The include after this line is needed because a Q_OBJECT class declared in a .cpp file has its
// moc output compiled with it.
QTEST_MAIN(ProgressTest)
#include "progress_test.moc"
