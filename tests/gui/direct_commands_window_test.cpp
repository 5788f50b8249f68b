// The window's direct printer commands with COM1 wired to a pseudo-terminal through the
// real OS layer: the bytes that arrive, the messages when the port does not open, and
// an exception inside a handler.

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "gui/window_fixture.h"
#include "support/pty_pair.h"

using zelt::app::qt::TForm1;
using zelt::test::B;
using zelt::test::Bytes;
using zelt::test::EnabledChanges;
using zelt::test::RecordingMessageBoxes;

// Clicks the window's printer command buttons and compares the bytes that come out of a
// pseudo-terminal standing in for COM1, along with the message boxes recorded in boxes_. Qt Test
// runs init and cleanup around each test function and again for each row of its _data slot, so
// every case starts with a new terminal and a new form. Cases that need another port call
// MakeFormOnCom1 again, which puts a new form in place of the one from init.
class DirectCommandsWindowTest : public zelt::test::WindowFixture {
  Q_OBJECT

 private:
  std::unique_ptr<zelt::test::PtyPair> pty_;

  std::string MissingDevice() const { return "/nonexistent-zelt-test/ttyS0"; }

 private slots:
  // Drops a setting inherited from the shell before the first form is made.
  void initTestCase() { qunsetenv("ZELT_PORT_COM1"); }

  void init() {
    boxes_.boxes.clear();
    pty_ = std::make_unique<zelt::test::PtyPair>();
    MakeFormOnCom1(pty_->SlavePath());
  }

  void cleanup() {
    // The form goes first, so the terminal outlives the window that was pointed at it.
    form_.reset();
    pty_.reset();
  }

  void initializingThePrinterSendsDefault() {
    QTest::mouseClick(form_->Button14, Qt::LeftButton);
    QCOMPARE(pty_->ReadAllWritten(), B("^default\r\n"));
    QVERIFY(boxes_.boxes.empty());
  }

  void changeModeRevealedByItsKeywordSendsItsCommand() {
    form_->Button1->setFocus();
    // The keyword is typed into the focused button, not into a text field; Button8 must be visible
    // afterwards for the mouse click to be a fair test.
    QTest::keyClicks(form_->Button1, QStringLiteral("tulipwander"));
    QVERIFY(form_->Button8->isVisible());
    QTest::mouseClick(form_->Button8, Qt::LeftButton);
    QCOMPARE(pty_->ReadAllWritten(), B("~~INTERNALCOMMANDCA\r\n"));
    QVERIFY(boxes_.boxes.empty());
  }

  void sendWritesEachLineOfTheTextBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("empty box") << "" << QByteArray();
    QTest::newRow("empty line kept") << "A\n\nB" << QByteArray("A\r\n\r\nB\r\n");
    // A closing newline adds no line of its own: this text sends the same bytes as the row above.
    // By the same rule "\n\n" below gives two line ends, not three.
    QTest::newRow("last empty line not counted") << "A\n\nB\n" << QByteArray("A\r\n\r\nB\r\n");
    QTest::newRow("only empty lines") << "\n\n" << QByteArray("\r\n\r\n");
  }

  void sendWritesEachLineOfTheTextBox() {
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    form_->Memo1->setPlainText(text);
    form_->SendButton->click();
    // click() returns only after the handler has run, so the whole text has been sent by the time
    // the line is read.
    const Bytes arrived = pty_->ReadAllWritten();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(arrived.data()), arrived.size()), sent);
    QVERIFY(boxes_.boxes.empty());
  }

  // The paragraph holds no newline, so each line end inside the sent text comes from the text box
  // wrapping it to its width.
  void sendCountsEachWrappedPieceAsALine() {
    const QString paragraph =
        QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron");
    form_->Memo1->setPlainText(paragraph);
    form_->SendButton->click();
    const Bytes arrived = pty_->ReadAllWritten();
    const QString sent = QString::fromLatin1(reinterpret_cast<const char*>(arrived.data()),
                                             static_cast<qsizetype>(arrived.size()));
    QVERIFY(sent.endsWith(QStringLiteral("\r\n")));
    // The final line end is cut off first, otherwise split would add an empty last piece.
    const QStringList pieces = sent.chopped(2).split(QStringLiteral("\r\n"));
    QVERIFY2(pieces.size() >= 3, qPrintable(sent));
    // Joining without a separator must give the paragraph back, so the spaces at the wrap points
    // have to be sent too.
    QCOMPARE(pieces.join(QString()), paragraph);
    const QFontMetrics metrics(form_->Memo1->font());
    for (const QString& piece : pieces) {
      // Trimmed because a space at the wrap point may hang past the edge without counting towards
      // the line's width.
      QVERIFY2(metrics.horizontalAdvance(piece.trimmed()) < form_->Memo1->width(), qPrintable(piece));
    }
  }

  void continueReadTogglesWithEachClick() {
    EnabledChanges changes(form_->Button13);
    form_->Button13->click();
    QCOMPARE(pty_->ReadAllWritten(), (Bytes{0x10, 0x04, 0x0D, 0x72, 0x6C, 0x0D}));
    QCOMPARE(form_->Button13->text(), QStringLiteral("Stop Read"));
    // The button was disabled once and enabled again within the one click.
    QCOMPARE(changes.states, (QList<bool>{false, true}));

    form_->Button13->click();
    QCOMPARE(pty_->ReadAllWritten(), (Bytes{0x0D}));
    QCOMPARE(form_->Button13->text(), QStringLiteral("continue read"));
    QVERIFY(form_->Button13->isEnabled());
    QVERIFY(boxes_.boxes.empty());
  }

  // The caption decides what a click does, and its case matters: "stop read" is not "Stop Read",
  // so the click sends the starting bytes instead of the lone 0x0D.
  void aCaptionOnlyLikeStopReadCountsAsContinueRead() {
    form_->Button13->setText(QStringLiteral("stop read"));
    form_->Button13->click();
    QCOMPARE(pty_->ReadAllWritten(), (Bytes{0x10, 0x04, 0x0D, 0x72, 0x6C, 0x0D}));
    QCOMPARE(form_->Button13->text(), QStringLiteral("Stop Read"));
  }

  void portThatDoesNotOpenShowsTheHandlersMessage_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("Initializing the Printer") << "Button14"
                                              << "Open port failed";
    QTest::newRow("Change Mode") << "Button8"
                                 << "Can't open port";
    QTest::newRow("SEND") << "SendButton"
                          << "Open port failed";
    QTest::newRow("continue read") << "Button13"
                                   << "Open port failed";
  }

  void portThatDoesNotOpenShowsTheHandlersMessage() {
    QFETCH(QString, button);
    QFETCH(QString, message);
    MakeFormOnCom1(MissingDevice());
    // Looked up by object name, and only after the new form exists; a pointer taken earlier would
    // belong to the form from init.
    auto* control = form_->findChild<QPushButton*>(button);
    QVERIFY(control != nullptr);
    const QString caption = control->text();
    // click() also works on a button that is not on screen, so Button8 needs no keyword here.
    control->click();

    QCOMPARE(boxes_.boxes.size(), std::size_t(1));
    QCOMPARE(boxes_.boxes[0].kind, RecordingMessageBoxes::Kind::Plain);
    QCOMPARE(boxes_.boxes[0].caption, std::string("ZELT Download Tool "));
    QCOMPARE(QString::fromStdString(boxes_.boxes[0].text), message);
    // For Button13 this shows that a failed open does not toggle the caption.
    QCOMPARE(control->text(), caption);
    QVERIFY(control->isEnabled());
  }

  // The typed text replaces the selected entry. COM1 is wired to a working terminal here, yet the
  // click must end in the open failure and send nothing.
  void typedPortListTextOpensNoPort() {
    form_->ComboBox1->lineEdit()->selectAll();
    QTest::keyClicks(form_->ComboBox1->lineEdit(), QStringLiteral("COM1"));
    QTest::mouseClick(form_->Button14, Qt::LeftButton);
    QCOMPARE(boxes_.boxes.size(), std::size_t(1));
    QCOMPARE(boxes_.boxes[0].text, std::string("Open port failed"));
    QVERIFY(pty_->ReadAllWritten().empty());
  }

  void exceptionInAHandlerIsShownAndTheWindowGoesOn() {
    // A plain file opens but refuses serial line settings.
    QTemporaryDir folder;
    const QString notASerialPort = folder.filePath(QStringLiteral("not-a-tty"));
    QFile file(notASerialPort);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    MakeFormOnCom1(notASerialPort.toStdString());

    QTest::mouseClick(form_->Button14, Qt::LeftButton);
    // The second click shows that the first exception left the handler usable: it runs again and
    // reports the same error in a box of its own.
    QTest::mouseClick(form_->Button14, Qt::LeftButton);

    QCOMPARE(boxes_.boxes.size(), std::size_t(2));
    for (const auto& box : boxes_.boxes) {
      QCOMPARE(box.kind, RecordingMessageBoxes::Kind::Error);
      QCOMPARE(box.caption, std::string("ZELT Download Tool "));
      // rfind with position 0 matches only at the start of the text, so this is a prefix check;
      // the line settings may follow anywhere after it.
      QVERIFY2(box.text.rfind("Set port state fault because ", 0) == 0, box.text.c_str());
      QVERIFY2(box.text.find("\nBaudrate=115200;Parity=0;Data length=8;Stop bits=0") != std::string::npos,
               box.text.c_str());
    }
    QVERIFY(form_->isVisible());
    // The failure comes before any command byte is written, so the file stays empty.
    QCOMPARE(file.size(), qint64(0));
  }

  void linkPromptsGoThroughTheMessageBoxes() {
    boxes_.answers = {true, false};
    // The cast to a reference throws std::bad_cast if the form's host does not implement
    // PortPrompts, which fails the test here.
    auto& prompts = dynamic_cast<zelt::PortPrompts&>(form_->Host());
    QCOMPARE(prompts.AskRetry(), zelt::RetryAnswer::Yes);
    QCOMPARE(prompts.AskRetry(), zelt::RetryAnswer::No);
    prompts.ShowMessage(zelt::kUsbNotReadyText);
    // The answers are used in order, true for Yes and then false for No; the plain message is
    // recorded as the third box.
    QCOMPARE(boxes_.boxes.size(), std::size_t(3));
    QCOMPARE(boxes_.boxes[0].kind, RecordingMessageBoxes::Kind::Question);
    QCOMPARE(boxes_.boxes[0].caption, std::string("Time-out"));
    QCOMPARE(boxes_.boxes[0].text, std::string("Retry again?"));
    QCOMPARE(boxes_.boxes[2].kind, RecordingMessageBoxes::Kind::Plain);
    QCOMPARE(boxes_.boxes[2].caption, std::string("ZELT Download Tool "));
    QCOMPARE(boxes_.boxes[2].text, std::string("USB not ready"));
  }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(DirectCommandsWindowTest)
#include "direct_commands_window_test.moc"
