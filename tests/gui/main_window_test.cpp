// The main window as the operator meets it: layout at start, focus and tab order, the
// hidden keywords typed on the firmware button, and the port list's PortCode.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>
#include <string>

#include "app/core/bench_session.h"
#include "app/core/control_table.h"
#include "app/core/start_settings.h"
#include "app/qt/line_window_key.h"
#include "gui/window_fixture.h"
#include "support/fake_os_port.h"

using zelt::app::qt::TForm1;
using zelt::test::RecordingMessageBoxes;

namespace {

// Counts the file choices and cancels each one.
class CancellingFileDialogs final : public zelt::app::qt::FileDialogs {
 public:
  // The dialog passed in is never run, so no modal loop starts and a test that presses Button1
  // gets control back at once.
  std::optional<std::string> Execute(QFileDialog&) override {
    ++opened;
    return std::nullopt;
  }
  int opened = 0;
};

}  // namespace

// Qt Test runs each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and calls init() and cleanup() around every row. Each row therefore starts with a new
// window and an empty key buffer, and no test may count on what an earlier one typed or selected.
class MainWindowTest : public zelt::test::WindowFixture {
  Q_OBJECT

 private:
  // Shared by all tests while the window is rebuilt. As a member of the derived class it is
  // destroyed before the fixture's members, so cleanup() has to drop the window first.
  zelt::test::FakeLink link_;

  void TypeOnButton1(const QString& text) {
    form_->Button1->setFocus();
    QTest::keyClicks(form_->Button1, text);
  }

 private slots:
  void init() {
    // Cleared before the window is built, so a box raised during construction would still be
    // counted by the test.
    boxes_.boxes.clear();
    MakeForm(link_.context.makeOsPort);
  }

  void cleanup() { form_.reset(); }

  void startsCentredAt400x260WithItsCaptionAndFocusOnButton1() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("ZELT Download Tool "));
    // The frame is part of the measured size: 400x260 is the outer size, title bar and borders
    // included.
    QCOMPARE(form_->frameGeometry().size(), QSize(400, 260));
    // The virtual geometry spans all screens of the desktop, so with two screens side by side the
    // expected centre lies between them, not in the middle of one.
    const QRect desktop = form_->screen()->virtualGeometry();
    QCOMPARE(form_->frameGeometry().center(), desktop.center());
    QCOMPARE(QApplication::focusWidget(), form_->Button1);
    QVERIFY(form_->KeyBuffer().empty());
    QVERIFY(form_->StatusText().empty());
    // The timer is set to its 2000 ms but must not run until something starts it.
    QVERIFY(!form_->Timer1->isActive());
    QCOMPARE(form_->Timer1->interval(), 2000);
  }

  // Every control of the window core's table but the status bar (it follows the bottom
  // edge): the Win32 probe walks the same table.
  void controlsAtTheirPlacesWithCaptionsAndStartVisibility_data() {
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("visible");
    for (const zelt::app::ControlSpec& spec : zelt::app::MainWindowControls()) {
      // The bar's place depends on the window height, so statusBarFollowsTheBottomEdge() checks it
      // instead.
      if (spec.kind == zelt::app::ControlKind::StatusBar) continue;
      const zelt::app::Bounds& b = spec.bounds;
      // The row name does double duty: it labels the row in the output and is the object name by
      // which the test looks the control up. A control whose objectName differs from its name in
      // the table fails as not found.
      QTest::newRow(spec.name.c_str()) << QRect(b.left, b.top, b.width, b.height)
                                       << QString::fromLatin1(spec.caption) << spec.visibleAtStart;
    }
  }

  void controlsAtTheirPlacesWithCaptionsAndStartVisibility() {
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    QFETCH(bool, visible);
    auto* control = form_->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY2(control != nullptr, QTest::currentDataTag());
    if (auto* label = qobject_cast<QLabel*>(control)) {
      // A label may grow to the right to fit its caption in a wider substitute face.
      QCOMPARE(label->pos(), place.topLeft());
      // Position and height must match exactly, while the width has two lower bounds: the table's
      // width and the width the caption needs in the current font.
      QCOMPARE(label->height(), place.height());
      QVERIFY(label->width() >= place.width());
      QVERIFY(label->width() >= label->sizeHint().width());
    } else {
      QCOMPARE(control->geometry(), place);
    }
    // isVisibleTo() asks for the control's own state relative to the window, so the answer does
    // not depend on whether the window itself is on screen.
    QCOMPARE(control->isVisibleTo(form_.get()), visible);
    // Stays empty for a control of any other type, whose caption in the table must then be empty
    // too.
    QString text;
    if (auto* button = qobject_cast<QPushButton*>(control)) text = button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
      QVERIFY(combo->isEditable());
      text = combo->currentText();
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) text = memo->toPlainText();
    QCOMPARE(text, caption);
  }

  void portListAndSlotListsHoldTheirEntries() {
    QStringList ports;
    for (int i = 0; i < form_->ComboBox1->count(); ++i) ports << form_->ComboBox1->itemText(i);
    // The order counts as much as the text: selectedPortCodeOfEachEntry() picks the entries by
    // these indexes.
    QCOMPARE(ports, QStringList({"USB", "LPT1", "COM1 115200", "COM2 115200", "COM3 115200", "COM4 115200",
                                 "COM5 115200", "COM6 115200", "COM7 115200", "COM8 115200"}));
    for (QComboBox* list : {form_->cbDownloadTTFont, form_->cbDownloadTable}) {
      // The entries follow the alphabet: index 1 ends in B and index 25, the last of the 26, in Z.
      QCOMPARE(list->count(), 26);
      QCOMPARE(list->itemText(1), QStringLiteral("TB"));
      QCOMPARE(list->itemText(25), QStringLiteral("TZ"));
    }
    QCOMPARE(form_->Combo_size->count(), 9);
    QCOMPARE(form_->Combo_size->itemText(8), QStringLiteral("1024"));
    QCOMPARE(form_->Combo_delay03->itemText(6), QStringLiteral("100"));
  }

  void fontsHaveTheirPixelHeightsAndWeights_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::newRow("firmware button") << "Button1" << 15 << true;
    QTest::newRow("font button") << "Button3" << 11 << true;
    QTest::newRow("init button") << "Button14" << 11 << true;
    QTest::newRow("label") << "Label1" << 15 << false;
    QTest::newRow("port list, window font") << "ComboBox1" << 10 << false;
    QTest::newRow("SEND, window font") << "SendButton" << 10 << false;
  }

  void fontsHaveTheirPixelHeightsAndWeights() {
    QFETCH(QString, control);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    auto* widget = form_->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    // pixelSize() gives -1 for a font sized in points, so a switch to point sizes fails here even
    // if the text looks the same.
    QCOMPARE(widget->font().pixelSize(), pixels);
    QCOMPARE(widget->font().bold(), bold);
  }

  void continueButtonIsRedAndTheOthersBlack() {
    // Buttons draw their text with the ButtonText role and labels with WindowText, hence the
    // different roles asked for.
    QCOMPARE(form_->Button5->palette().color(QPalette::ButtonText), QColor(Qt::red));
    QCOMPARE(form_->Button1->palette().color(QPalette::ButtonText), QColor(Qt::black));
    QCOMPARE(form_->Label1->palette().color(QPalette::WindowText), QColor(Qt::black));
  }

  void tabVisitsTheVisibleControlsInOrder() {
    QList<QWidget*> visited;
    // Starting from Button1, the fifth Tab must arrive at Button1 again, which shows that the ring
    // is closed and that the buttons hidden at start are not part of it.
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      // An editable list takes the focus in its text field.
      if (auto* combo = qobject_cast<QComboBox*>(focus->parentWidget())) focus = combo;
      visited << focus;
    }
    QCOMPARE(visited, (QList<QWidget*>{form_->Button3, form_->ComboBox1, form_->cbDownloadTTFont,
                                       form_->Button14, form_->Button1}));
  }

  void keywordsTypedOnButton1_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("dlFirmwareShown");
    QTest::addColumn<bool>("binaryFileShown");
    QTest::addColumn<bool>("changeModeShown");
    QTest::addColumn<QString>("bufferAfter");
    const QString twentyOne = QStringLiteral("abcdefghijklmnopqrstu");
    const QString twenty = QStringLiteral("abcdefghijklmnopqrst");
    // A recognised keyword empties the buffer, which is why a second keyword can follow directly,
    // as in "kavrinmesk".
    QTest::newRow("mesk") << "mesk" << false << true << false << "";
    QTest::newRow("kavrin") << "kavrin" << true << false << false << "";
    QTest::newRow("kavrin then mesk swaps back") << "kavrinmesk" << false << true << false << "";
    QTest::newRow("mesk then kavrin") << "meskkavrin" << true << false << false << "";
    QTest::newRow("same keyword twice") << "meskmesk" << false << true << false << "";
    QTest::newRow("tulipwander") << "tulipwander" << false << false << true << "";
    // Button2 and Button9 replace each other, but Button8 appears independently of them.
    QTest::newRow("tulipwander keeps kavrin's button") << "kavrintulipwander" << true << false << true << "";
    QTest::newRow("wrong case") << "Mesk" << false << false << false << "Mesk";
    QTest::newRow("wrong case inside") << "kavRin" << false << false << false << "kavRin";
    // The whole buffer has to equal the keyword; ending in it is not enough, so "xmesk" stays in
    // the buffer unrecognised.
    QTest::newRow("stray character first") << "xmesk" << false << false << false << "xmesk";
    // The 21st character, "u", clears the buffer and is itself lost, so the following "mesk"
    // starts from empty and is recognised.
    QTest::newRow("21 characters empty the buffer") << twentyOne + "mesk" << false << true << false << "";
    // Here the "m" of "mesk" is the 21st character and goes with the other twenty, leaving "esk",
    // which is no keyword.
    QTest::newRow("the 21st character is dropped with the rest")
        << twenty + "mesk" << false << false << false << "esk";
  }

  void keywordsTypedOnButton1() {
    QFETCH(QString, typed);
    QFETCH(bool, dlFirmwareShown);
    QFETCH(bool, binaryFileShown);
    QFETCH(bool, changeModeShown);
    QFETCH(QString, bufferAfter);
    const QPoint topLeft = form_->pos();
    // Taken before typing, because a recognised keyword changes the height.
    const int startHeight = form_->height();

    TypeOnButton1(typed);

    QCOMPARE(form_->Button2->isVisible(), dlFirmwareShown);
    QCOMPARE(form_->Button9->isVisible(), binaryFileShown);
    QCOMPARE(form_->Button8->isVisible(), changeModeShown);
    QCOMPARE(QString::fromStdString(form_->KeyBuffer()), bufferAfter);
    // Rows that show no button must leave the height alone: "Mesk" keeps the start height, while
    // "mesk" brings it to 240. The top left corner stays put in both cases.
    const bool recognised = dlFirmwareShown || binaryFileShown || changeModeShown;
    QCOMPARE(form_->height(), recognised ? 240 : startHeight);
    QCOMPARE(form_->pos(), topLeft);
    QCOMPARE(QApplication::focusWidget(), form_->Button1);
  }

  // Tab, Shift+Tab, Return and Escape move the focus or press buttons; they are no
  // characters of a keyword.
  void focusKeysNeverReachTheBuffer() {
    // The window calls this very object, as the count read below shows, and the object ends with
    // the test, before cleanup() destroys the window.
    CancellingFileDialogs dialogs;
    form_->SetFileDialogs(dialogs);
    // Leaves half a keyword in the buffer. The "esk" typed at the end completes "mesk" only if
    // none of the keys in between added a character or cleared the buffer.
    TypeOnButton1(QStringLiteral("m"));
    QTest::keyClick(form_->Button1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->Button3);
    QTest::keyClick(form_->Button3, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), form_->Button1);
    QTest::keyClick(form_->Button1, Qt::Key_Tab, Qt::ShiftModifier);  // Shift+Tab as some keyboards send it
    // The Shift+Tab above may have moved the focus, so it is put back before the keys that press
    // the button.
    form_->Button1->setFocus();
    QTest::keyClick(form_->Button1, Qt::Key_Escape);
    QTest::keyClick(form_->Button1, Qt::Key_Return);  // presses Button1: the file choice is cancelled
    QTest::keyClick(form_->Button1, Qt::Key_Enter, Qt::KeypadModifier);
    // One choice for Return and one for the keypad's Enter; Escape and the Tab keys open none.
    QCOMPARE(dialogs.opened, 2);
    QCOMPARE(QString::fromStdString(form_->KeyBuffer()), QStringLiteral("m"));
    QTest::keyClicks(form_->Button1, QStringLiteral("esk"));
    QVERIFY(form_->Button9->isVisible());
    QVERIFY(form_->KeyBuffer().empty());
  }

  void returnAndSpacePressTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    // Space presses a QPushButton by itself, but Return and Enter do so only on a default or
    // auto-default button or where the window handles them, so the three keys can break
    // separately.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }

  void returnAndSpacePressTheFocusedButton() {
    QFETCH(int, key);
    QSignalSpy pressed(form_->Button14, &QPushButton::clicked);
    form_->Button14->setFocus();
    QTest::keyClick(form_->Button14, Qt::Key(key));
    // Exactly one click: handling both the key press and its release, or handling the key twice,
    // would count 2.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(QApplication::focusWidget(), form_->Button14);
  }

  void keysTypedElsewhereNeverReachTheBuffer() {
    form_->ComboBox1->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mesk"));
    QVERIFY(form_->KeyBuffer().empty());
    QVERIFY(!form_->Button9->isVisible());
    // Only the end is compared, since the typed text may replace the current entry or be added to
    // it, depending on the selection when the list takes the focus.
    QVERIFY(form_->ComboBox1->currentText().endsWith(QStringLiteral("mesk")));
  }

  void statusBarFollowsTheBottomEdge() {
    QCOMPARE(form_->StatusBar1->geometry(), QRect(0, form_->height() - 20, form_->width(), 20));
    form_->resize(520, 330);
    // The bar keeps its height of 20 and takes the full width: 330 - 20 = 310 for its top. Button1
    // does not move with the resize.
    QCOMPARE(form_->StatusBar1->geometry(), QRect(0, 310, 520, 20));
    QCOMPARE(form_->Button1->geometry(), QRect(0, 11, 177, 33));
    form_->SetStatusLine("9 Bytes  CRC=374B");
    QCOMPARE(form_->StatusBar1->currentMessage(), QStringLiteral("9 Bytes  CRC=374B"));
  }

  void selectedPortCodeOfEachEntry_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("code");
    // The code is not the index: USB is 300, LPT1 is 0, and COMn at index n + 1 has code n, so
    // COM3 at index 4 gives 3. Without a selection, index -1, the code is -1.
    QTest::newRow("USB") << 0 << 300;
    QTest::newRow("LPT1") << 1 << 0;
    QTest::newRow("COM1") << 2 << 1;
    QTest::newRow("COM3") << 4 << 3;
    QTest::newRow("COM8") << 9 << 8;
    QTest::newRow("nothing selected") << -1 << -1;
  }

  void selectedPortCodeOfEachEntry() {
    QFETCH(int, index);
    QFETCH(int, code);
    form_->ComboBox1->setCurrentIndex(index);
    QCOMPARE(form_->SelectedPortCode(), code);
  }

  void textTypedIntoThePortListSelectsNoPort() {
    // COM3 is selected first on purpose. Typing into an editable QComboBox leaves currentIndex()
    // at 4, so a code taken from the index alone would be 3 instead of -1.
    form_->ComboBox1->setCurrentIndex(4);
    form_->ComboBox1->lineEdit()->selectAll();
    QTest::keyClicks(form_->ComboBox1->lineEdit(), QStringLiteral("COM9"));
    QCOMPARE(form_->SelectedPortCode(), -1);
  }

  void settingsErrorIsShownAndDefaultsServe() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[ports]\nCOM9 = /dev/ttyUSB0\n");
    // Closing writes the buffered text out, so the loader finds the complete file.
    file.close();
    qputenv("ZELT_CONFIG", path.toLocal8Bit());
    const zelt::Settings settings = zelt::app::LoadSettingsOrDefaults(boxes_);
    // The variable belongs to the whole process. It is removed before the checks because a failing
    // check returns from the test at once and would leave it set for the tests that follow.
    qunsetenv("ZELT_CONFIG");

    QVERIFY(settings.portDevices.empty());
    // Must come before the accesses to boxes[0]: on a different count QCOMPARE leaves the test, so
    // an empty list is never indexed.
    QCOMPARE(boxes_.boxes.size(), std::size_t(1));
    QCOMPARE(boxes_.boxes[0].kind, RecordingMessageBoxes::Kind::Error);
    QCOMPARE(boxes_.boxes[0].caption, std::string("ZELT Download Tool "));
    QVERIFY2(boxes_.boxes[0].text.find(path.toStdString() + ":2") != std::string::npos,
             boxes_.boxes[0].text.c_str());
  }

  // F12, which no control of the window takes, opens the production line beside it; a
  // second F12 brings the same one forward.
  void f12OpensTheProductionLine() {
    // Declared after the window exists and destroyed at the end of the test, before cleanup()
    // resets form_, to which it was given a reference. The function passed in builds the
    // production line and hands over its ownership.
    zelt::app::qt::LineWindowKey key(*form_, [] {
      return std::make_unique<zelt::app::qt::LineWindow>(zelt::Settings{}, zelt::app::SystemBench);
    });
    QCOMPARE(QApplication::focusWidget(), form_->Button1);
    QTest::keyClick(form_->Button1, Qt::Key_F12);
    QVERIFY(key.Window() != nullptr);
    QVERIFY(key.Window()->isVisible());
    QCOMPARE(key.Window()->windowTitle(), QStringLiteral("Production line"));
    // The keywords typed on Button1 saw nothing, and the main window stays as it was.
    QVERIFY(form_->KeyBuffer().empty());
    QVERIFY(form_->isVisible());
    QCOMPARE(boxes_.boxes.size(), std::size_t(0));

    zelt::app::qt::LineWindow* opened = key.Window();
    // Closing must hide the window without deleting it, as the pointer is compared and used again
    // after the second F12.
    opened->close();
    form_->activateWindow();
    // Activation is asynchronous, so the test waits until the main window is active before it
    // sends the next key.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTest::keyClick(form_->Button1, Qt::Key_F12);
    QCOMPARE(key.Window(), opened);
    QVERIFY(opened->isVisible());
  }
};

// Creates the QApplication that widgets need and runs the tests. The moc file is included after it
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
