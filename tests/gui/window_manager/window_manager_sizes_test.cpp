// The outer sizes and places of the three windows on a desktop with a real window
// manager, read back from the X server: the client geometry by xwininfo and the frame
// the window manager drew by _NET_FRAME_EXTENTS. Offscreen, a window has no frame and
// cannot show whether its frame was counted.

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>
#include <memory>
#include <optional>

#include "app/qt/font_dialog.h"
#include "app/qt/frame_wait.h"
#include "app/qt/progress_window.h"
#include "fonts/font_catalog.h"
#include "gui/window_fixture.h"
#include "support/fake_os_port.h"

namespace {

QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(5000)) return {};
  return QString::fromLocal8Bit(process.readAllStandardOutput());
}

int Field(const QString& text, const QString& name) {
  const QRegularExpression pattern(QRegularExpression::escape(name) + QStringLiteral(":\\s*(-?\\d+)"));
  const QRegularExpressionMatch match = pattern.match(text);
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The window as the window manager shows it: client area plus the frame extents.
// Empty until the window manager has taken the window and published its frame.
std::optional<QRect> OuterRectOnScreen(const QWidget& window) {
  const QString id = QString::number(window.winId());
  const QString extents =
      Run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
  const QRegularExpressionMatch frame =
      QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(extents);
  if (!frame.hasMatch()) return std::nullopt;
  const int left = frame.captured(1).toInt(), right = frame.captured(2).toInt();
  const int top = frame.captured(3).toInt(), bottom = frame.captured(4).toInt();
  const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
  return QRect(Field(info, QStringLiteral("Absolute upper-left X")) - left,
               Field(info, QStringLiteral("Absolute upper-left Y")) - top,
               Field(info, QStringLiteral("Width")) + left + right,
               Field(info, QStringLiteral("Height")) + top + bottom);
}

QRect CentredOnScreen(QSize outer) {
  QRect expected(QPoint(0, 0), outer);
  expected.moveCenter(QGuiApplication::primaryScreen()->geometry().center());
  return expected;
}

// Same size and within one pixel of the centre (odd differences round either way).
bool Matches(const std::optional<QRect>& actual, const QRect& expected) {
  return actual && actual->size() == expected.size() &&
         (actual->topLeft() - expected.topLeft()).manhattanLength() <= 2;
}

QString Describe(const std::optional<QRect>& rect) {
  if (!rect) return QStringLiteral("not framed");
  return QStringLiteral("%1x%2 at %3,%4")
      .arg(rect->width())
      .arg(rect->height())
      .arg(rect->x())
      .arg(rect->y());
}

class NoFonts : public zelt::FontCatalog {
 public:
  std::optional<std::vector<zelt::FontEntry>> List() override { return std::vector<zelt::FontEntry>{}; }
};

// Places the window again (ResizeOuter to `outer`) on every event it receives, and
// keeps the largest client size it ever had.
class PlaceOnEveryEvent : public QObject {
 public:
  PlaceOnEveryEvent(QWidget& window, QSize outer) : window_(window), outer_(outer) {
    window.installEventFilter(this);
  }
  void Place() {
    if (placing_) return;
    placing_ = true;
    zelt::app::qt::ResizeOuter(window_, outer_);
    largest = largest.expandedTo(window_.size());
    placing_ = false;
  }
  QSize largest;

 protected:
  bool eventFilter(QObject*, QEvent*) override {
    Place();
    return false;
  }

 private:
  QWidget& window_;
  QSize outer_;
  bool placing_ = false;
};

}  // namespace

class WindowManagerSizesTest : public zelt::test::WindowFixture {
  Q_OBJECT

  zelt::test::FakeLink link_;

  void ExpectOuter(const QWidget& window, QSize outer) {
    const QRect expected = CentredOnScreen(outer);
    std::optional<QRect> actual;
    for (int waited = 0; waited < 5000 && !Matches(actual = OuterRectOnScreen(window), expected);
         waited += 50) {
      QTest::qWait(50);
    }
    QVERIFY2(Matches(actual, expected),
             qPrintable(QStringLiteral("outer %1, expected %2").arg(Describe(actual), Describe(expected))));
  }

 private slots:
  void initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
             "needs an X display with a window manager");
  }

  void mainWindowIs400x260OuterAndCentred() {
    MakeForm(link_.context.makeOsPort);
    ExpectOuter(*form_, {400, 260});
    // The client area is what the frame leaves; the status bar still sits on its bottom edge.
    QCOMPARE(form_->StatusBar1->geometry().bottom(), form_->height() - 1);
    form_.reset();
  }

  void selectFontIs659x414OuterAndCentredOnceFilled() {
    NoFonts catalog;
    zelt::app::qt::TForm2 form(catalog);
    form.SetMessageBox([](const std::string&) {});
    form.show();
    form.FillFontList();
    ExpectOuter(form, {659, 414});
  }

  // openbox takes a new window into a frame window that starts 1 x 1 and is sized a
  // little later; until it publishes the frame's extents Qt measures that frame window,
  // and read in between, the frame is smaller than the client. A busy machine let the
  // helper place the dialog right then, which doubled it to 1317 x 827. Here the helper
  // runs on every event of the dialog and every millisecond while it is being framed,
  // so it also runs in that moment: the dialog must never grow past its outer size.
  void selectFontNeverGrowsWhereverThePlacingFalls() {
    NoFonts catalog;
    for (int attempt = 0; attempt < 3; ++attempt) {
      zelt::app::qt::TForm2 form(catalog);
      form.SetMessageBox([](const std::string&) {});
      PlaceOnEveryEvent placing(form, {659, 414});
      QTimer tick;
      connect(&tick, &QTimer::timeout, &form, [&placing] { placing.Place(); });
      tick.start(1);
      form.show();
      form.FillFontList();
      ExpectOuter(form, {659, 414});
      tick.stop();
      QVERIFY2(placing.largest.width() <= 659 && placing.largest.height() <= 414,
               qPrintable(QStringLiteral("grew to %1x%2 (attempt %3)")
                              .arg(placing.largest.width())
                              .arg(placing.largest.height())
                              .arg(attempt)));
    }
  }

  void progressWindowIs670x75WithoutFrameAndCentred() {
    QWidget owner;
    zelt::app::qt::TfrmProgress progress(&owner, 0, 0, 0);
    progress.show();
    ExpectOuter(progress, {670, 75});
  }
};

QTEST_MAIN(WindowManagerSizesTest)
#include "window_manager_sizes_test.moc"
