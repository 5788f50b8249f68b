/*
 * Builds the main window and turns clicks, typed keys and timer ticks into calls to the job
 * functions. The constructor creates the controls, links and connects them, sets the start
 * geometry and last hands the dialog, status bar, progress window and timer to host_, which the
 * file jobs need. A click runs its handler through the job lock or a plain guard; the handler
 * reads the controls and passes their values on with host_. Some jobs report back through a
 * callback that disables or relabels the button. Keys typed on Button1 collect in a buffer that
 * reveals hidden buttons.
 */
#include "unit1.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <utility>

#include "app_title.h"
#include "countdown.h"
#include "crc_ccitt.h"
#include "direct_commands.h"
#include "firmware_jobs.h"
#include "font_choice_wait.h"
#include "font_jobs.h"
#include "memo_lines.h"
#include "port_entries.h"
#include "progress.h"
#include "radio_jobs.h"
#include "status_text.h"
#include "system_os_port.h"
#include "unit2.h"
#include "window_fonts.h"

namespace zelt::app {
namespace {

constexpr int kStatusBarHeight = 20;
constexpr int kWindowFontHeight = 10;
// Button13's caption doubles as its state: Button13Click compares it with this text to choose
// between start and stop. Changing the caption elsewhere would change what the next click sends.
const QString kStopReadCaption = QStringLiteral("Stop Read");
const QString kContinueReadCaption = QStringLiteral("continue read");

// Pixels, measured from the top-left corner of the window's client area.
struct Place {
  int left, top, width, height;
};

void Put(QWidget* control, const char* name, Place place, const QFont& font, bool visible) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(place.left, place.top, place.width, place.height);
  control->setFont(font);
  // An explicit hide is remembered by Qt, so a control hidden here stays hidden when the window
  // itself is shown.
  control->setVisible(visible);
}

void SetTextColour(QWidget* control, const QColor& colour) {
  QPalette palette = control->palette();
  // Buttons draw their caption with ButtonText and labels with WindowText, so setting both roles
  // serves either kind of control.
  palette.setColor(QPalette::ButtonText, colour);
  palette.setColor(QPalette::WindowText, colour);
  control->setPalette(palette);
}

// Where "MS Sans Serif" is missing the substitute face runs wider; a label then grows
// to the right (keeping its place and height) rather than cutting its caption short.
void FitWidthToCaption(QLabel* label) {
  // The size hint depends on the font, so this must follow Put. A label placed 80 wide with a hint
  // of 95 becomes 95 wide; with a hint of 70 it stays at 80.
  label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
}

QStringList FontSlots() {
  QStringList names;
  // The position in the list is the slot number the font jobs receive: TA is 0, TB is 1 and TZ is
  // 25. Reordering the names would change the slots.
  for (char letter = 'A'; letter <= 'Z'; ++letter) names << QStringLiteral("T") + QChar(letter);
  return names;
}

// The selected entry's index; -1 when typed text selects none (the rule of the port list).
int SelectedIndex(const QComboBox& box) {
  // With TA selected and "T9" typed over it, the index is still 0 but the texts differ, so the
  // result is -1. A box without a selection gives -1 directly.
  const int index = box.currentIndex();
  if (index >= 0 && box.currentText() != box.itemText(index)) return -1;
  return index;
}

}  // namespace

WindowJobHost::OsPortFactory SystemOsPorts(const Settings& settings) {
  // The settings are captured by value, so the factory can be called after the caller's object is
  // gone.
  return [settings] { return MakeSystemOsPort(settings); };
}

// The host receives a function rather than a port code, so each call reads the selection of that
// moment. It must not be called before CreateControls has made ComboBox1. The message boxes are
// kept by reference and have to outlive the window.
TForm1::TForm1(MessageBoxes& boxes, WindowJobHost::OsPortFactory makeOsPort, QWidget* parent)
    : QWidget(parent),
      boxes_(boxes),
      host_([this] { return SelectedPortCode(); }, boxes, std::move(makeOsPort)) {
  setWindowTitle(QString::fromLatin1(kAppTitle));
  setFont(FormFont(kWindowFontHeight));
  QPalette palette = this->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    // Sets the colour for the active, inactive and disabled groups alike, so a desktop theme with
    // light text does not show through.
    palette.setColor(role, Qt::black);
  }
  setPalette(palette);
  // The system button-face colour; children at fixed places leave no room for scroll bars.
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  // CreateControls has to come first, because the steps after it dereference the controls;
  // FormCreate then passes some of them to the host.
  CreateControls();
  SetTabOrder();
  ConnectHandlers();
  ApplyStartGeometry();
  // The keywords are noticed only while Button1 has the focus, so it starts with it.
  Button1->setFocus();
  FormCreate();
}

// The controls and the progress window are children of this window, and Qt deletes them with it.
TForm1::~TForm1() = default;

void TForm1::CreateControls() {
  const QFont label = FormFont(15);
  const QFont bold15 = FormFont(15, true);
  const QFont bold11 = FormFont(11, true);
  const QFont window = font();

  auto button = [this](const char* caption) { return new QPushButton(QString::fromLatin1(caption), this); };
  auto labelOf = [this](const char* caption) { return new QLabel(QString::fromLatin1(caption), this); };
  auto combo = [this](const QStringList& entries, int selected) {
    auto* box = new QComboBox(this);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);  // typed text never becomes an entry
    box->addItems(entries);
    box->setCurrentIndex(selected);
    return box;
  };

  // Created in tab order, so the focus chain starts right.
  Button1 = button("Download Firmware");
  Put(Button1, "Button1", {0, 11, 177, 33}, bold15, true);
  SetTextColour(Button1, Qt::black);
  Button2 = button("Download DL Firmware");
  Put(Button2, "Button2", {0, 144, 176, 32}, bold15, false);
  Button3 = button("Download True Type Font");
  Put(Button3, "Button3", {0, 54, 177, 33}, bold11, true);
  Button4 = button("Download Font Code Table");
  Put(Button4, "Button4", {0, 211, 176, 33}, bold11, false);

  // Filled in the order of PortEntries(), which SelectedPortCode relies on when it uses the list
  // position as an index into the same table.
  QStringList ports;
  for (const PortEntry& entry : PortEntries()) ports << QString::fromStdString(entry.caption);
  ComboBox1 = combo(ports, 0);
  Put(ComboBox1, "ComboBox1", {181, 24, 119, 21}, window, true);
  cbDownloadTTFont = combo(FontSlots(), 0);
  Put(cbDownloadTTFont, "cbDownloadTTFont", {182, 67, 118, 21}, window, true);
  cbDownloadTable = combo(FontSlots(), 0);
  Put(cbDownloadTable, "cbDownloadTable", {182, 112, 118, 21}, window, false);

  Button5 = button("Continue");
  Put(Button5, "Button5", {0, 182, 98, 14}, bold11, false);
  SetTextColour(Button5, Qt::red);
  Button6 = button("Button6");
  Put(Button6, "Button6", {0, 202, 59, 13}, window, false);
  Button7 = button("Button7");
  Put(Button7, "Button7", {65, 202, 59, 13}, window, false);

  Combo_delay01 = combo({"0", "10", "50", "100", "200", "500"}, 0);
  Put(Combo_delay01, "Combo_delay01", {319, 23, 72, 21}, window, false);
  Combo_delay02 = combo({"0", "50", "100", "500", "1000", "2000"}, 0);
  Put(Combo_delay02, "Combo_delay02", {319, 67, 72, 21}, window, false);
  // The start index counts from 0, so 7 selects "512". Button1Click hands the text of this box to
  // ParseChunkSize.
  Combo_size = combo({"4", "8", "16", "32", "64", "128", "256", "512", "1024"}, 7);
  Put(Combo_size, "Combo_size", {319, 158, 72, 21}, window, false);
  Combo_delay03 = combo({"0", "2", "5", "10", "20", "50", "100"}, 0);
  Put(Combo_delay03, "Combo_delay03", {319, 112, 72, 21}, window, false);

  Button8 = button("Change Mode");
  Put(Button8, "Button8", {182, 143, 118, 33}, bold15, false);
  Button9 = button("Download Binary File");
  Put(Button9, "Button9", {0, 143, 176, 33}, bold15, false);
  SetTextColour(Button9, Qt::black);
  Button10 = button("Channel00");
  Put(Button10, "Button10", {0, 245, 66, 27}, window, false);
  Button11 = button("Channel25");
  Put(Button11, "Button11", {72, 245, 65, 27}, window, false);
  Button12 = button("Channel49");
  Put(Button12, "Button12", {143, 245, 66, 27}, window, false);
  Button13 = button("continue read");
  Put(Button13, "Button13", {221, 117, 72, 27}, window, false);

  Memo1 = new QPlainTextEdit(this);
  // The bar is shown permanently, so its width is always taken off the text width and the wrapping
  // does not shift as the text grows.
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Put(Memo1, "Memo1", {247, 176, 169, 120}, window, false);
  SendButton = button("SEND");
  Put(SendButton, "SendButton", {182, 111, 118, 33}, window, false);
  Button14 = button("Initializing the Printer");
  Put(Button14, "Button14", {0, 96, 177, 33}, bold11, true);
  SetTextColour(Button14, Qt::black);

  Label1 = labelOf("Connection Port");
  Put(Label1, "Label1", {182, 7, 94, 16}, label, true);
  Label2 = labelOf("Font  Number");
  Put(Label2, "Label2", {182, 51, 80, 16}, label, true);
  Label3 = labelOf("Table Number");
  Put(Label3, "Label3", {182, 96, 87, 16}, label, false);
  Label4 = labelOf("command delay");
  Put(Label4, "Label4", {319, 6, 97, 16}, label, false);
  Label5 = labelOf("wait delay");
  Put(Label5, "Label5", {319, 51, 60, 16}, label, false);
  Label6 = labelOf("package size");
  Put(Label6, "Label6", {319, 142, 81, 16}, label, false);
  Label7 = labelOf("package delay");
  Put(Label7, "Label7", {319, 97, 91, 16}, label, false);
  // Lies wholly under Button1 and is never seen.
  Label8 = labelOf("Input Command");
  Put(Label8, "Label8", {8, 15, 93, 16}, label, true);
  Label8->lower();
  for (QLabel* caption : {Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8}) {
    FitWidthToCaption(caption);
  }

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFont(window);
  // Qt holds back resize events until a widget is shown, so the bar gets its first place here.
  PlaceStatusBar();

  dlOpenBin = new QFileDialog(this);
  dlOpenBin->setObjectName(QStringLiteral("dlOpenBin"));
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(2000);
  // The countdown counts whole seconds; a coarse timer may tick up to 5 % early.
  Timer1->setTimerType(Qt::PreciseTimer);
}

void TForm1::SetTabOrder() {
  // Each call links one control behind its predecessor, which is why the loop starts at 1: 23
  // controls need 22 links. Hidden controls are in the chain too; Tab skips them until a keyword
  // shows them, and then they already have their place.
  QWidget* const order[] = {Button1,       Button2,       Button3,       Button4,
                            ComboBox1,     cbDownloadTTFont, cbDownloadTable, Button5,
                            Button6,       Button7,       Combo_delay01, Combo_delay02,
                            Combo_size,    Combo_delay03, Button8,       Button9,
                            Button10,      Button11,      Button12,      Button13,
                            Memo1,         SendButton,    Button14};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    setTabOrder(order[i - 1], order[i]);
  }
}

void TForm1::ConnectHandlers() {
  // Every handler that opens a port goes through the job lock (see JobLock).
  auto connectJob = [this](QPushButton* control, void (TForm1::*handler)()) {
    connect(control, &QPushButton::clicked, this,
            [this, handler] { jobs_.RunJob(boxes_, [this, handler] { (this->*handler)(); }); });
  };
  // These clicks do not take the job lock. Button6 and Button7 use it because their handlers open
  // no port, so they can run while a job is busy.
  auto connectClick = [this](QPushButton* control, void (TForm1::*handler)()) {
    connect(control, &QPushButton::clicked, this,
            [this, handler] { RunGuarded(boxes_, [this, handler] { (this->*handler)(); }); });
  };
  connectJob(Button1, &TForm1::Button1Click);
  connectJob(Button2, &TForm1::Button2Click);
  connectJob(Button3, &TForm1::Button3Click);
  connectJob(Button4, &TForm1::Button4Click);
  connectJob(Button5, &TForm1::Button5Click);
  connectClick(Button6, &TForm1::Button6Click);
  connectClick(Button7, &TForm1::Button7Click);
  connectJob(Button8, &TForm1::Button8Click);
  connectJob(Button9, &TForm1::Button9Click);
  connectJob(Button10, &TForm1::Button10Click);
  connectJob(Button11, &TForm1::Button11Click);
  connectJob(Button12, &TForm1::Button12Click);
  connectJob(Button13, &TForm1::Button13Click);
  connectJob(SendButton, &TForm1::SendButtonClick);
  connectJob(Button14, &TForm1::Button14Click);
  // The tick bypasses the job lock as well, so the countdown does not depend on whether a job
  // holds it.
  connect(Timer1, &QTimer::timeout, this,
          [this] { RunGuarded(boxes_, [this] { Timer1Timer(); }); });
  // The filter sits on Button1 alone; keys typed on other controls do not reach the keyword
  // buffer.
  Button1->installEventFilter(this);
}

void TForm1::FormCreate() {
  // Must follow CreateControls, since the host is given the dialog, status bar and timer made
  // there. The values are matched by position.
  frmProgress = new TfrmProgress(this, 0, 0, 0);
  host_.Attach({dlOpenBin, StatusBar1, frmProgress, Timer1});
}

PortCode TForm1::SelectedPortCode() const {
  // An editable list keeps its last index while the operator types over it.
  const int index = SelectedIndex(*ComboBox1);
  const auto& entries = PortEntries();
  // The list position is translated into the code of that entry. A position of -1 fails the check
  // and is returned as it is, so callers see -1 when no entry is selected.
  if (index >= 0 && index < static_cast<int>(entries.size())) return entries[index].code;
  return index;
}

// The buffer belongs to the one main window of the run rather than to the process, so
// each window (and each test) starts empty.
void TForm1::Button1KeyPress(char key) {
  keyBuffer_ += key;
  // Tested after the character is added, so the one that crosses the limit is dropped together
  // with the rest.
  if (keyBuffer_.size() > static_cast<std::size_t>(kKeyBufferLimit)) keyBuffer_.clear();
  // The whole buffer is compared, not its end: "xmesk" matches nothing, and the stray x blocks
  // every keyword until the limit empties the buffer. Clearing after a match lets the next keyword
  // start fresh.
  if (keyBuffer_ == "kavrin") {
    setClientHeight(kKeywordClientHeight);
    // Button2 and Button9 occupy almost the same rectangle at the left edge, so showing one
    // requires hiding the other.
    Button9->hide();
    Button2->show();
    keyBuffer_.clear();
  }
  if (keyBuffer_ == "tulipwander") {
    setClientHeight(kKeywordClientHeight);
    // Button8 lies to the right of that pair, from x = 182 on, so nothing has to be hidden for it.
    Button8->show();
    keyBuffer_.clear();
  }
  if (keyBuffer_ == "mesk") {
    setClientHeight(kKeywordClientHeight);
    Button2->hide();
    Button9->show();
    keyBuffer_.clear();
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Button1 && event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Keys such as Shift have no text and add nothing. A character outside Latin-1 becomes a zero
    // character, which still counts towards the limit and spoils a keyword in progress.
    for (QChar character : text) Button1KeyPress(character.toLatin1());
  }
  return QWidget::eventFilter(watched, event);  // the button still gets the key
}

void TForm1::SetStatusLine(const std::string& text) { host_.SetStatusLine(text); }

// The qualified name reaches the free function; the plain one would find this member and call
// itself without end.
const std::string& TForm1::StatusText() const { return zelt::StatusText(); }

// The width stays as it is, and the resulting resizeEvent moves the status bar to the new bottom
// edge.
void TForm1::setClientHeight(int height) { resize(width(), height); }

void TForm1::ApplyStartGeometry() {
  const QRect outer = frameGeometry();
  const QRect client = geometry();
  // resize() sets the client area, so the frame is subtracted from the outer size. For 400 x 260
  // and a frame taking 2 x 30 the client becomes 398 x 230. Before the window is framed both
  // rectangles are equal and the difference is 0, which is why showEvent repeats the calculation.
  const int frameWidth = outer.width() - client.width();
  const int frameHeight = outer.height() - client.height();
  resize(kOuterWidth - frameWidth, kOuterHeight - frameHeight);
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // This covers all screens of the desktop together. Two screens of 1920 side by side put a
  // 400-wide window at x = (3840 - 400) / 2 = 1720. The origin is added because it need not be 0.
  const QRect desktop = screen->virtualGeometry();
  // For a top-level window, move() places the outer frame.
  move(desktop.x() + (desktop.width() - kOuterWidth) / 2,
       desktop.y() + (desktop.height() - kOuterHeight) / 2);
}

void TForm1::PlaceStatusBar() {
  // In a client area 260 high the bar starts at 240 and spans the full width.
  StatusBar1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceStatusBar();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show sets the geometry, so a window that was moved and then hidden or minimised
  // returns where it was left.
  if (shownBefore_) return;
  shownBefore_ = true;
  // The frame is known only once the window manager has framed the window.
  ApplyStartGeometry();
  // The frame may still be unknown inside this event, so the calculation runs once more when
  // control is back in the event loop. Passing this as context drops the call if the window is
  // destroyed first.
  QTimer::singleShot(0, this, [this] { ApplyStartGeometry(); });
}

// --- Direct printer commands -------------------------------------------------------

void TForm1::Button14Click() { InitializePrinter(host_); }

void TForm1::Button8Click() { ChangeMode(host_); }

// Sends the lines as the box displays them, so a paragraph that wraps into two pieces goes out as
// two lines.
void TForm1::SendButtonClick() { SendLines(host_, MemoLines(*Memo1)); }

void TForm1::Button13Click() {
  // Read before the job runs, because the same value decides both the sequence to send and the
  // caption afterwards.
  const bool stopping = Button13->text() == kStopReadCaption;
  const JobResult result =
      SendReadSequence(host_, stopping ? ReadSequence::Stop : ReadSequence::Start,
                       [this](bool busy) { Button13->setEnabled(!busy); });
  // Any other result leaves the caption alone, so the next click tries the same sequence again.
  if (result == JobResult::Done) {
    Button13->setText(stopping ? kContinueReadCaption : kStopReadCaption);
  }
}

// Button7 has never had anything to do.
void TForm1::Button7Click() {}

// --- File jobs --------------------------------------------------------------------

void TForm1::Button1Click() { DownloadFirmware(host_, ParseChunkSize(Combo_size->currentText().toStdString())); }

void TForm1::Button5Click() {
  DownloadFirmwareRepeatedly(host_, [this](int pass) {
    // A pass value of 0 shows "Continue 1".
    Button5->setText(QStringLiteral("Continue ") + QString::number(pass + 1));
  });
}

void TForm1::Button2Click() { DownloadDlFirmware(host_); }

void TForm1::Button3Click() {
  if (fonts::Form2 == nullptr) return;  // no dialog, no choice
  const std::optional<FontChoice> choice = fonts::WaitForFontChoice(*fonts::Form2);
  // Without a choice nothing is downloaded, and the shared font texts cleared below keep their
  // content.
  if (!choice) return;
  DownloadTrueTypeFont(host_, *choice, SelectedIndex(*cbDownloadTTFont));
  // The shared choice is used up, whatever became of the download.
  fonts::SelectedFontName().clear();
  fonts::SelectedFontFile().clear();
  fonts::SelectedFontPath().clear();
}

// The table slot follows the same rule as the font slot: 0 to 25 for TA to TZ, or -1 when the
// typed text differs from the selected entry.
void TForm1::Button4Click() { DownloadFontTable(host_, SelectedIndex(*cbDownloadTable)); }

void TForm1::Button9Click() { DownloadRawFile(host_); }

// Qualified for the same reason as StatusText: the member hides the free function of the same
// name.
void TForm1::Timer1Timer() { zelt::Timer1Timer(*frmProgress, *Timer1); }

// --- CRC test and radio presets ----------------------------------------------------

void TForm1::Button6Click() { host_.ShowMessage(CrcTestChecksumText()); }

// Shared by the three channel buttons, which differ only in the channel. The callback disables
// just the button that was clicked while the preset is being sent, and the password is read at
// each click, so a later SetRadioPassword applies to the next one.
void TForm1::SendRadioPresetOf(QPushButton* button, RadioChannel channel) {
  SendRadioPreset(host_, channel, radioPassword_,
                  [button](bool busy) { button->setEnabled(!busy); });
}

void TForm1::Button10Click() { SendRadioPresetOf(Button10, RadioChannel::Channel00); }

void TForm1::Button11Click() { SendRadioPresetOf(Button11, RadioChannel::Channel25); }

void TForm1::Button12Click() { SendRadioPresetOf(Button12, RadioChannel::Channel49); }

}  // namespace zelt::app
