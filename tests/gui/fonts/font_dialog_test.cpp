// The "Select Font" dialog: filling the grid, the preview, OK and Cancel, and the wait
// of the font download, on a font list the test makes. Set ZELT_SELECT_FONT_PNG to a
// file name to keep a picture of the filled dialog.

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QRawFont>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <optional>

#include "app/qt/font_choice_wait.h"
#include "app/qt/font_dialog.h"
#include "util/registry.h"

using zelt::FontEntry;
using zelt::app::qt::SelectedFontFile;
using zelt::app::qt::SelectedFontName;
using zelt::app::qt::SelectedFontPath;
using zelt::app::qt::TForm2;

namespace {

// Runs the dialog on a catalog whose entries each test sets, while the previews load real font
// files from the folder below. The choice is kept outside the form, in SelectedFontName,
// SelectedFontFile and SelectedFontPath, so it outlives a form and has to be reset between tests.
// init() builds a fresh form before each test and cleanup() destroys it. Most tests show and fill
// the form through ShowFilled; the wait tests schedule their clicks with OnceActive first, because
// WaitForFontChoice returns only when the wait is over.
const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");  // fonts-dejavu-core

// Gives the dialog one of three outcomes: a list, no list at all, or an exception. The form keeps
// using this object after construction, so a test can change the fields and call FillFontList
// again to see the next outcome.
class ListedCatalog : public zelt::FontCatalog {
 public:
  std::optional<std::vector<FontEntry>> List() override {
    if (throwRegistryError) throw zelt::RegistryError("Invalid data type for 'Broken'");
    return entries;
  }
  // An empty vector is a readable list without fonts, and nullopt is a list that could not be
  // read. The dialog tells them apart: only nullopt brings the "Can't open font" message.
  std::optional<std::vector<FontEntry>> entries;
  bool throwRegistryError = false;
};

// The size is whatever the caller passes and is not read from the disk, so the grid's third column
// can be checked against fixed numbers.
FontEntry Entry(const std::string& name, const std::string& file, std::int64_t size = -1) {
  return FontEntry{name, file, kDejaVu.toStdString() + file, size};
}

// The order matters: the tests address fonts by grid row, and row n shows entry n, counted from 0.
// Row 4 has a file that does not load, and row 5 has a name without "(TrueType)". A new entry
// belongs at the end, and the row counts of 6 change with it.
std::vector<FontEntry> FixtureFonts() {
  return {Entry("DejaVu Sans (TrueType)", "DejaVuSans.ttf", 757076),
          Entry("DejaVu Sans Bold (TrueType)", "DejaVuSans-Bold.ttf", 705684),
          Entry("DejaVu Sans Mono (TrueType)", "DejaVuSansMono.ttf", 340712),
          Entry("DejaVu Serif Italic (TrueType)", "DejaVuSerif-Italic.ttf", 363268),
          Entry("Gone Font (TrueType)", "gone.ttf", -1),
          Entry("TrueType Without Brackets", "plain.ttf", 12)};
}

}  // namespace

class FontDialogTest : public QObject {
  Q_OBJECT

 private:
  // Declared before form_ so that it is destroyed after it: the form refers to this catalog as
  // long as it lives.
  ListedCatalog catalog_;
  std::unique_ptr<TForm2> form_;
  std::vector<std::string> messages_;

  // A cell that was never filled has no item, and reads as an empty string here.
  QString Cell(int row, int column) const {
    const QTableWidgetItem* item = form_->StringGrid1->item(row, column);
    return item ? item->text() : QString();
  }
  // The first activation sets the final bounds and previews the grid as it stands, so the fonts
  // are filled in only after it.
  void ShowFilled() {
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    form_->FillFontList();
  }
  // Acts as the operator does: once the dialog has become the active window.
  void OnceActive(std::function<void()> act) {
    // The form owns the timer, so a poll that never found the dialog active goes away with the
    // form in cleanup().
    auto* poll = new QTimer(form_.get());
    connect(poll, &QTimer::timeout, form_.get(), [this, poll, act = std::move(act)] {
      if (QApplication::activeWindow() != form_.get()) return;
      poll->stop();
      // The running lambda belongs to the timer's connection, so deleting the timer here directly
      // would destroy the lambda before act() is called. Stopping it first keeps act() from
      // running twice when the action itself processes events.
      poll->deleteLater();
      act();
    });
    poll->start(1);
  }

 private slots:
  void initTestCase() {
    QVERIFY2(QFileInfo::exists(kDejaVu + "DejaVuSans.ttf"), "install fonts-dejavu-core");
  }

  void init() {
    catalog_.entries = FixtureFonts();
    catalog_.throwRegistryError = false;
    messages_.clear();
    // Values no font has: a later check for an empty choice then proves that the dialog cleared
    // it, not that it was never set.
    SelectedFontName() = "stale";
    SelectedFontFile() = "stale";
    form_ = std::make_unique<TForm2>(catalog_);
    // Messages are collected in place of a box on the screen, which would wait for somebody to
    // close it.
    form_->SetMessageBox([this](const std::string& text) { messages_.push_back(text); });
  }

  // Qt Test calls this after a failed test too, so a dialog left open does not take the activation
  // from the next one.
  void cleanup() { form_.reset(); }

  void designAndBoundsOnActivation() {
    QCOMPARE(zelt::app::qt::Form2, form_.get());
    QCOMPARE(form_->windowTitle(), QStringLiteral("Select Font"));
    QCOMPARE(form_->StringGrid1->columnCount(), 3);
    // The designed row count; filling replaces it with the number of fonts.
    QCOMPARE(form_->StringGrid1->rowCount(), 5);
    QCOMPARE(form_->StringGrid1->columnWidth(0), 200);
    QCOMPARE(form_->GroupBox1->title(), QStringLiteral("Example"));
    QCOMPARE(form_->Button1->text(), QStringLiteral("OK"));
    QCOMPARE(form_->Button2->text(), QStringLiteral("Cancel"));
    QCOMPARE(form_->Button1->geometry(), QRect(464, 320, 80, 40));  // as designed, until activated

    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // Tried repeatedly, since a window system may apply the new size some time after the
    // activation.
    QTRY_COMPARE(form_->frameGeometry().size(), QSize(659, 414));
    QCOMPARE(form_->StringGrid1->geometry(), QRect(9, 9, 633, 300));
    QCOMPARE(form_->GroupBox1->geometry(), QRect(8, 312, 449, 49));
    QCOMPARE(form_->Label1->geometry(), QRect(32, 16, 409, 29));
    QCOMPARE(form_->Button1->geometry(), QRect(472, 320, 80, 40));
    QCOMPARE(form_->Button2->geometry(), QRect(560, 320, 80, 40));
    QCOMPARE(form_->Label1->text(), QString());  // the first showing previews an empty grid
    QCOMPARE(QApplication::focusWidget(), form_->StringGrid1);
    QCOMPARE(form_->GroupBox1->focusPolicy(), Qt::NoFocus);
  }

  void fillListsTheCatalogAndCentresTheDialog() {
    ShowFilled();
    QVERIFY(SelectedFontName().empty());
    QVERIFY(SelectedFontFile().empty());
    // There is no heading row: six fonts give six rows, and row 1 is the second font.
    QCOMPARE(form_->StringGrid1->rowCount(), 6);
    QCOMPARE(Cell(1, 0), QStringLiteral("DejaVu Sans Bold (TrueType)"));
    QCOMPARE(Cell(1, 1), QStringLiteral("DejaVuSans-Bold.ttf"));
    QCOMPARE(Cell(1, 2), QStringLiteral("705684 Bytes"));
    QCOMPARE(Cell(4, 2), QStringLiteral("-1 Bytes"));
    QCOMPARE(form_->StringGrid1->columnWidth(0), 280);
    QCOMPARE(form_->StringGrid1->columnWidth(1), 150);
    QCOMPARE(form_->StringGrid1->columnWidth(2), 150);
    const QRect desktop = form_->screen()->virtualGeometry();
    // One pixel of difference is allowed for the rounding of centres to whole pixels.
    QTRY_VERIFY((form_->frameGeometry().center() - desktop.center()).manhattanLength() <= 1);
  }

  void anEmptyUnreadableOrBrokenListKeepsTheGrid() {
    ShowFilled();
    catalog_.entries = std::vector<FontEntry>{};
    form_->FillFontList();
    // An empty list still leaves one row, not none, and brings no message: the single message
    // checked below comes from the unreadable list.
    QCOMPARE(form_->StringGrid1->rowCount(), 1);
    QCOMPARE(Cell(0, 0), QStringLiteral("DejaVu Sans (TrueType)"));  // row 0 keeps what it held

    catalog_.entries = FixtureFonts();
    form_->FillFontList();
    catalog_.entries.reset();
    form_->FillFontList();
    QCOMPARE(messages_, std::vector<std::string>{"Can't open font"});
    QCOMPARE(form_->StringGrid1->rowCount(), 6);

    // The exception passes through FillFontList to its caller and leaves the six rows as they
    // were.
    catalog_.throwRegistryError = true;
    QVERIFY_THROWS_EXCEPTION(zelt::RegistryError, form_->FillFontList());
    QCOMPARE(form_->StringGrid1->rowCount(), 6);
  }

  void selectingARowPreviewsItInItsOwnFace() {
    ShowFilled();
    // Column 2 is made current on purpose: the preview takes the name from column 0 whichever cell
    // of the row is chosen. The text is cut before "(TrueType)", which leaves the space at its
    // end.
    form_->StringGrid1->setCurrentCell(1, 2);
    QCOMPARE(form_->Label1->text(), QStringLiteral("DejaVu Sans Bold "));
    // Family and style are those of the font file; the listed name alone would have given "DejaVu
    // Sans Bold" as the family.
    QCOMPARE(form_->Label1->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(form_->Label1->font().styleName(), QStringLiteral("Bold"));
    QCOMPARE(form_->Label1->font().pixelSize(), 23);

    QTest::keyClick(form_->StringGrid1, Qt::Key_Down);  // arrow keys select like clicks
    QCOMPARE(form_->Label1->text(), QStringLiteral("DejaVu Sans Mono "));
    QCOMPARE(form_->Label1->font().family(), QStringLiteral("DejaVu Sans Mono"));

    form_->StringGrid1->setCurrentCell(5, 0);  // "TrueType" without "(TrueType)"
    QCOMPARE(form_->Label1->text(), QString());
    // A row without a usable name empties the text but leaves the label in the previous row's
    // font.
    QCOMPARE(form_->Label1->font().family(), QStringLiteral("DejaVu Sans Mono"));

    form_->StringGrid1->setCurrentCell(4, 0);  // its file will not load: the name is the face
    QCOMPARE(form_->Label1->text(), QStringLiteral("Gone Font "));
    QCOMPARE(form_->Label1->font().family(), QStringLiteral("Gone Font"));
  }

  void okTakesTheCurrentRowAndCancelEmptiesTheChoice() {
    ShowFilled();
    form_->StringGrid1->setCurrentCell(3, 0);
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
    QCOMPARE(SelectedFontName(), std::string("DejaVu Serif Italic (TrueType)"));
    QCOMPARE(SelectedFontFile(), std::string("DejaVuSerif-Italic.ttf"));
    QCOMPARE(SelectedFontPath(), (kDejaVu + "DejaVuSerif-Italic.ttf").toStdString());

    ShowFilled();
    QTest::mouseClick(form_->Button2, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
    QVERIFY(SelectedFontName().empty() && SelectedFontFile().empty() && SelectedFontPath().empty());
  }

  void okOnAnEmptyRowGivesNoChoice() {
    // Set before the first filling, so row 0 has never held a font. Emptying a filled grid would
    // leave the old name in that row.
    catalog_.entries = std::vector<FontEntry>{};
    ShowFilled();
    form_->StringGrid1->setCurrentCell(0, 0);
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QVERIFY(SelectedFontName().empty() && SelectedFontFile().empty());
  }

  void waitEndsOnOkWithTheChoice() {
    // Scheduled before the wait starts, as the timer fires only while the wait processes events.
    // The test does not fill the grid itself: the wait does.
    OnceActive([this] {
      form_->StringGrid1->setCurrentCell(2, 0);
      QTest::mouseClick(form_->Button1, Qt::LeftButton);
    });
    const auto choice = zelt::app::qt::WaitForFontChoice(*form_);
    QVERIFY(choice.has_value());
    QCOMPARE(choice->name, std::string("DejaVu Sans Mono (TrueType)"));
    QCOMPARE(choice->path, (kDejaVu + "DejaVuSansMono.ttf").toStdString());
  }

  void waitEndsWithoutChoiceOnCancelAndCloseBox() {
    OnceActive([this] { QTest::mouseClick(form_->Button2, Qt::LeftButton); });
    QVERIFY(!zelt::app::qt::WaitForFontChoice(*form_).has_value());

    OnceActive([this] {
      // A row is current when the dialog is closed, so the empty result shows that closing does
      // not count as OK.
      form_->StringGrid1->setCurrentCell(1, 0);
      form_->close();
    });
    QVERIFY(!zelt::app::qt::WaitForFontChoice(*form_).has_value());
    QVERIFY(SelectedFontName().empty() && SelectedFontFile().empty());
  }

  void waitEndsWhenTheMainWindowIsActivatedAndTheDialogStays() {
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));

    QTimer::singleShot(150, &main, [&main] { main.activateWindow(); });
    QElapsedTimer took;
    took.start();
    QVERIFY(!zelt::app::qt::WaitForFontChoice(*form_).has_value());
    // The timer of 150 ms was started before this clock, so slightly less than 150 may be
    // measured; 100 leaves room for that.
    QVERIFY(took.elapsed() >= 100);  // it waited for the activation, not less
    QVERIFY(took.elapsed() < 5000);
    QVERIFY(form_->isVisible());
    QCOMPARE(QApplication::activeWindow(), &main);

    // A choice made in the still-open dialog afterwards is not taken by anyone, and
    // the next wait lists the fonts again from an empty choice.
    form_->StringGrid1->setCurrentCell(0, 0);
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QCOMPARE(SelectedFontName(), std::string("DejaVu Sans (TrueType)"));
    OnceActive([this] { QTest::mouseClick(form_->Button2, Qt::LeftButton); });
    QVERIFY(!zelt::app::qt::WaitForFontChoice(*form_).has_value());
  }

  void picture() {
    const QByteArray target = qgetenv("ZELT_SELECT_FONT_PNG");
    if (target.isEmpty()) QSKIP("ZELT_SELECT_FONT_PNG not set");
    std::vector<FontEntry> shown;
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                             "DejaVuSansCondensed.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                             "DejaVuSerif.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerifCondensed.ttf"}) {
      const QFileInfo info(kDejaVu + file);
      const QRawFont raw(info.filePath(), 12);
      // "Book" is the plain face and is left out of the name: DejaVuSans.ttf is listed as "DejaVu
      // Sans (TrueType)", its bold file as "DejaVu Sans Bold (TrueType)".
      const QString style = raw.styleName() == QStringLiteral("Book") ? QString() : " " + raw.styleName();
      shown.push_back(Entry((raw.familyName() + style + " (TrueType)").toStdString(), file, info.size()));
    }
    catalog_.entries = shown;
    ShowFilled();
    form_->StringGrid1->setCurrentCell(1, 0);
    QTest::qWait(50);
    QVERIFY(form_->grab().save(QString::fromLocal8Bit(target)));
  }
};

QTEST_MAIN(FontDialogTest)
#include "font_dialog_test.moc"
