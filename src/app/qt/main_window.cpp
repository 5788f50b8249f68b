// The main window on Linux (Qt 6 Widgets), TForm1; its Win32 twin is win32/main_window.

#include "app/qt/main_window.h"

#include <QCloseEvent>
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
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "app/core/app_title.h"
#include "app/core/centring.h"
#include "app/core/control_table.h"
#include "app/core/window_jobs.h"
#include "app/qt/countdown.h"
#include "app/qt/font_choice_wait.h"
#include "app/qt/font_dialog.h"
#include "app/qt/frame_wait.h"
#include "app/qt/memo_lines.h"
#include "app/qt/progress_window.h"
#include "app/qt/window_fonts.h"
#include "port/system_os_port.h"

namespace zelt::app::qt {
namespace {

QString Latin(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
QString Latin(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void Put(QWidget* control, const ControlSpec& spec, const QFont& font) {
  const Bounds& b = spec.bounds;
  control->setObjectName(Latin(spec.name));
  control->setGeometry(b.left, b.top, b.width, b.height);
  control->setFont(font);
  control->setVisible(spec.visibleAtStart);
}

void SetTextColour(QWidget* control, const QColor& colour) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::ButtonText, colour);
  palette.setColor(QPalette::WindowText, colour);
  control->setPalette(palette);
}

// Where "MS Sans Serif" is missing the substitute face runs wider; a label then grows
// to the right (keeping its place and height) rather than cutting its caption short.
void FitWidthToCaption(QLabel* label) {
  label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
}

// The selected entry's index; -1 when typed text selects none (the rule of the port list).
int SelectedEntry(const QComboBox& box) {
  const int index = box.currentIndex();
  if (index >= 0 && box.currentText() != box.itemText(index)) return -1;
  return index;
}

}  // namespace

QtJobHost::OsPortFactory SystemOsPorts(const Settings& settings) {
  return [settings] { return MakeSystemOsPort(settings); };
}

TForm1::TForm1(MessageBoxes& boxes, QtJobHost::OsPortFactory makeOsPort, QWidget* parent)
    : QWidget(parent),
      boxes_(boxes),
      host_([this] { return SelectedPortCode(); }, boxes, std::move(makeOsPort)),
      buttons_(*this, boxes, [this] { close(); }) {
  host_.SetStopRequest([this] { return buttons_.StopRequested(); });
  setWindowTitle(QString::fromLatin1(kAppTitle));
  setFont(FormFont(kWindowFontHeight));
  QPalette palette = this->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(role, Qt::black);
  }
  setPalette(palette);
  // The system button-face colour; children at fixed places leave no room for scroll bars.
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  CreateControls();
  SetTabOrder();
  ConnectHandlers();
  ApplyStartGeometry();
  Button1->setFocus();
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
  const std::map<std::string_view, QPushButton**> buttons = {
      {"Button1", &Button1},   {"Button2", &Button2},   {"Button3", &Button3},      {"Button4", &Button4},
      {"Button5", &Button5},   {"Button6", &Button6},   {"Button7", &Button7},      {"Button8", &Button8},
      {"Button9", &Button9},   {"Button10", &Button10}, {"Button11", &Button11},    {"Button12", &Button12},
      {"Button13", &Button13}, {"Button14", &Button14}, {"SendButton", &SendButton}};
  const std::map<std::string_view, QComboBox**> combos = {{"ComboBox1", &ComboBox1},
                                                          {"cbDownloadTTFont", &cbDownloadTTFont},
                                                          {"cbDownloadTable", &cbDownloadTable},
                                                          {"Combo_delay01", &Combo_delay01},
                                                          {"Combo_delay02", &Combo_delay02},
                                                          {"Combo_size", &Combo_size},
                                                          {"Combo_delay03", &Combo_delay03}};
  const std::map<std::string_view, QLabel**> labels = {
      {"Label1", &Label1}, {"Label2", &Label2}, {"Label3", &Label3}, {"Label4", &Label4},
      {"Label5", &Label5}, {"Label6", &Label6}, {"Label7", &Label7}, {"Label8", &Label8}};

  // The table lists the controls in tab order first, so the focus chain starts right.
  for (const ControlSpec& spec : MainWindowControls()) {
    const QFont font = spec.font.height == 0 ? this->font() : FormFont(spec.font.height, spec.font.bold);
    QWidget* control = nullptr;
    switch (spec.kind) {
      case ControlKind::PushButton:
        control = *buttons.at(spec.name) = new QPushButton(Latin(spec.caption), this);
        control->installEventFilter(this);  // Return presses it
        break;
      case ControlKind::ComboBox: {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);  // typed text never becomes an entry
        for (const std::string& entry : spec.entries) box->addItem(Latin(entry));
        box->setCurrentIndex(spec.selected);
        control = *combos.at(spec.name) = box;
        break;
      }
      case ControlKind::Label: control = *labels.at(spec.name) = new QLabel(Latin(spec.caption), this); break;
      case ControlKind::Memo:
        Memo1 = new QPlainTextEdit(this);
        Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        control = Memo1;
        break;
      case ControlKind::StatusBar:
        StatusBar1 = new QStatusBar(this);
        StatusBar1->setObjectName(Latin(spec.name));
        StatusBar1->setFont(font);
        continue;  // placed along the bottom edge
    }
    Put(control, spec, font);
    if (spec.colour != TextColour::Inherited)
      SetTextColour(control, spec.colour == TextColour::Red ? Qt::red : Qt::black);
  }
  // Lies wholly under Button1 and is never seen.
  Label8->lower();
  for (const auto& [name, label] : labels) FitWidthToCaption(*label);
  PlaceStatusBar();

  dlOpenBin = new QFileDialog(this);
  dlOpenBin->setObjectName(QStringLiteral("dlOpenBin"));
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kTimer1Interval);
  // The countdown counts whole seconds; a coarse timer may tick up to 5 % early.
  Timer1->setTimerType(Qt::PreciseTimer);
}

void TForm1::SetTabOrder() {
  const std::vector<std::string>& order = MainWindowTabOrder();
  for (std::size_t i = 1; i < order.size(); ++i) {
    setTabOrder(findChild<QWidget*>(Latin(order[i - 1])), findChild<QWidget*>(Latin(order[i])));
  }
}

void TForm1::ConnectHandlers() {
  for (const ButtonJob& job : ButtonJobs()) {
    auto* button = findChild<QPushButton*>(Latin(job.button));
    connect(button, &QPushButton::clicked, this, [this, name = job.button] {
      buttons_.Press(name, [this](WindowJob pressed) { RunJob(pressed); });
    });
  }
  connect(Timer1, &QTimer::timeout, this, [this] { RunGuarded(boxes_, [this] { Timer1Timer(); }); });
}

void TForm1::FormCreate() {
  frmProgress = new TfrmProgress(this, 0, 0, 0);
  host_.Attach({dlOpenBin, StatusBar1, frmProgress, Timer1});
}

PortCode TForm1::SelectedPortCode() const { return app::SelectedPortCode(*this); }

// The buffer belongs to the one main window of the run rather than to the process, so
// each window (and each test) starts empty.
void TForm1::Button1KeyPress(char key) {
  const std::optional<KeywordEffect> effect = keywords_.Type(key);
  if (!effect) return;
  setClientHeight(effect->clientHeight);
  for (const VisibilityChange& change : effect->changes) {
    findChild<QWidget*>(Latin(change.control))->setVisible(change.visible);
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* button = qobject_cast<QPushButton*>(watched);
    // Return on the focused button presses it, as Space does.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (button && plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      button->click();
      return true;
    }
    if (watched == Button1) {
      for (QChar character : key->text()) Button1KeyPress(character.toLatin1());
    }
  }
  return QWidget::eventFilter(watched, event);  // the button still gets the key
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (buttons_.RequestClose() != CloseRequest::CloseNow) {
    event->ignore();  // open until the stopped job has ended, or for good
    return;
  }
  // Nothing of the program stays on the screen, so nothing keeps it running.
  if (Form2 != nullptr) Form2->hide();
  frmProgress->hide();
  event->accept();
}

void TForm1::SetStatusLine(const std::string& text) { host_.SetStatusLine(text); }

const std::string& TForm1::StatusText() const { return host_.StatusText(); }

void TForm1::setClientHeight(int height) { resize(width(), height); }

void TForm1::ApplyStartGeometry() {
  ResizeOuter(*this, {kMainOuterWidth, kMainOuterHeight});
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect desktop = screen->virtualGeometry();
  const Bounds at = CentredIn({desktop.x(), desktop.y(), desktop.width(), desktop.height()}, kMainOuterWidth,
                              kMainOuterHeight);
  // For a top-level window, move() places the outer frame.
  move(at.left, at.top);
}

void TForm1::PlaceStatusBar() {
  StatusBar1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceStatusBar();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownBefore_) return;
  shownBefore_ = true;
  PlaceWhenFramed(*this, [this] { ApplyStartGeometry(); });
}

// --- The controls as the button jobs see them ---------------------------------------

std::string TForm1::ControlText(std::string_view control) const {
  const QWidget* widget = findChild<QWidget*>(Latin(control));
  if (const auto* button = qobject_cast<const QPushButton*>(widget)) return button->text().toStdString();
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText().toStdString();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text().toStdString();
  return {};
}

// An editable list keeps its last index while the operator types over it.
int TForm1::SelectedIndex(std::string_view combo) const {
  return SelectedEntry(*findChild<QComboBox*>(Latin(combo)));
}

std::vector<std::string> TForm1::MemoLines(std::string_view memo) const {
  return qt::MemoLines(*findChild<QPlainTextEdit*>(Latin(memo)));
}

void TForm1::SetCaption(std::string_view control, std::string_view caption) {
  findChild<QPushButton*>(Latin(control))->setText(Latin(caption));
}

void TForm1::SetEnabled(std::string_view control, bool enabled) {
  findChild<QWidget*>(Latin(control))->setEnabled(enabled);
}

// Greyed as the style greys a disabled button, while the button keeps its focus and keys.
void TForm1::SetLooksLocked(std::string_view control, bool locked) {
  auto* button = findChild<QWidget*>(Latin(control));
  if (locked) {
    if (unlockedPalettes_.count(button)) return;
    unlockedPalettes_.emplace(button, button->palette());
    QPalette greyed = button->palette();
    const QColor grey = QGuiApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      greyed.setColor(group, QPalette::ButtonText, grey);
    }
    button->setPalette(greyed);
    return;
  }
  const auto saved = unlockedPalettes_.find(button);
  if (saved == unlockedPalettes_.end()) return;
  button->setPalette(saved->second);
  unlockedPalettes_.erase(saved);
}

std::optional<FontChoice> TForm1::ChooseFont() {
  if (Form2 == nullptr) return std::nullopt;  // no dialog, no choice
  return WaitForFontChoice(*Form2);
}

void TForm1::ClearFontChoice() { ClearSelectedFont(); }

// --- The handlers: each the job of its button ---------------------------------------

void TForm1::RunJob(WindowJob job) { RunWindowJob(job, *this, host_, radioPassword_); }

void TForm1::Button1Click() { RunJob(WindowJob::Firmware); }
void TForm1::Button2Click() { RunJob(WindowJob::DlFirmware); }
void TForm1::Button3Click() { RunJob(WindowJob::TrueTypeFont); }
void TForm1::Button4Click() { RunJob(WindowJob::FontTable); }
void TForm1::Button5Click() { RunJob(WindowJob::RepeatedFirmware); }
void TForm1::Button6Click() { RunJob(WindowJob::CrcTest); }
void TForm1::Button7Click() { RunJob(WindowJob::Nothing); }
void TForm1::Button8Click() { RunJob(WindowJob::ChangeMode); }
void TForm1::Button9Click() { RunJob(WindowJob::RawFile); }
void TForm1::Button10Click() { RunJob(WindowJob::RadioChannel00); }
void TForm1::Button11Click() { RunJob(WindowJob::RadioChannel25); }
void TForm1::Button12Click() { RunJob(WindowJob::RadioChannel49); }
void TForm1::Button13Click() { RunJob(WindowJob::ReadSequence); }
void TForm1::SendButtonClick() { RunJob(WindowJob::SendLines); }
void TForm1::Button14Click() { RunJob(WindowJob::InitializePrinter); }

void TForm1::Timer1Timer() { qt::Timer1Timer(*frmProgress, *Timer1); }

}  // namespace zelt::app::qt
