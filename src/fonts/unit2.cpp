/*
 * Runs a font picker window: a grid of catalog entries, a sample label in the highlighted face,
 * and OK and Cancel buttons. FillFontList loads the grid, and a move to another row leads to
 * Preview, which takes the face from that row's file. OK copies the current row into three
 * process-wide strings and Cancel empties them; both then close the window, so the choice is read
 * from those strings afterwards. Empty strings mean that nothing was chosen.
 */
#include "unit2.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMessageBox>
#include <QRawFont>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

#include "dialog_fonts.h"

namespace zelt::fonts {
namespace {

// The file cell in column 1 keeps the full path under this role, while its text shows only the
// file name.
constexpr int kPathRole = Qt::UserRole;
const QString kTrueTypeMark = QStringLiteral("(TrueType)");

constexpr int kOuterWidth = 659;
constexpr int kOuterHeight = 414;
// The client area under a usual frame, until the window system has framed the window.
constexpr int kClientWidth = 643;
constexpr int kClientHeight = 375;

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }
std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace

// The string is created on the first call and shared by the whole process; callers write through
// the returned reference.
std::string& SelectedFontName() {
  static std::string text;
  return text;
}

std::string& SelectedFontFile() {
  static std::string text;
  return text;
}

std::string& SelectedFontPath() {
  static std::string text;
  return text;
}

TForm2* Form2 = nullptr;

TForm2::TForm2(FontCatalog& catalog, QWidget* parent) : QWidget(parent, Qt::Window), catalog_(catalog) {
  setWindowTitle(QStringLiteral("Select Font"));
  // Closing the picker must not count as closing the application's last window, which would end
  // the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(DialogFont(13));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  resize(kClientWidth, kClientHeight);
  move(633, 494);

  StringGrid1 = new QTableWidget(5, 3, this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->horizontalHeader()->setDefaultSectionSize(200);
  StringGrid1->verticalHeader()->setDefaultSectionSize(24);
  StringGrid1->setShowGrid(true);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  StringGrid1->setGeometry(9, 9, 632, 288);

  GroupBox1 = new QGroupBox(QStringLiteral("Example"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setFocusPolicy(Qt::NoFocus);
  GroupBox1->setGeometry(8, 312, 449, 49);

  Label1 = new QLabel(QStringLiteral("Label1"), GroupBox1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(DialogFont(23));
  Label1->setGeometry(32, 16, 409, 29);

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setFont(DialogFont(17));
  Button1->setGeometry(464, 320, 80, 40);

  Button2 = new QPushButton(QStringLiteral("Cancel"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setFont(DialogFont(17));
  Button2->setGeometry(560, 320, 80, 40);

  setTabOrder(StringGrid1, Button1);
  setTabOrder(Button1, Button2);

  connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    // filling_ mutes previews while FillFontList rebuilds the grid, and a negative row means that
    // there is no current cell.
    if (filling_ || row < 0) return;
    bool canSelect = true;
    // Qt reports the row first, but this handler takes the column first.
    StringGrid1SelectCell(column, row, canSelect);
  });
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

  showMessage_ = [this](const std::string& text) {
    QMessageBox::information(this, QGuiApplication::applicationDisplayName(), Local(text));
  };
  // Only the first live form takes the global pointer, and the destructor clears it only when it
  // points to the form being destroyed.
  if (!Form2) Form2 = this;
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

void TForm2::FillFontList() {
  // The old choice is dropped before the list is read, so a failed read cannot leave an earlier
  // font selected.
  SelectedFontName().clear();
  SelectedFontFile().clear();
  SelectedFontPath().clear();
  // Replaces the constructor's fixed position; showEvent reads this flag and centres the window
  // again on later shows.
  centredOnDesktop_ = true;
  CentreOnDesktop();

  const auto entries = catalog_.List();
  if (!entries) {
    showMessage_(kCantOpenFont);
    return;
  }

  filling_ = true;
  const int rows = static_cast<int>(entries->size());
  // Row 0 keeps what it held when nothing qualifies: the grid never has fewer than one row.
  StringGrid1->setRowCount(std::max(rows, 1));
  for (int r = 0; r < rows; ++r) {
    const FontEntry& entry = (*entries)[static_cast<std::size_t>(r)];
    auto* file = new QTableWidgetItem(Local(entry.fileName));
    file->setData(kPathRole, Local(entry.path));
    // The table owns the items set here and deletes those they replace.
    StringGrid1->setItem(r, 0, new QTableWidgetItem(Local(entry.name)));
    StringGrid1->setItem(r, 1, file);
    StringGrid1->setItem(r, 2, new QTableWidgetItem(QString::number(entry.size) + QStringLiteral(" Bytes")));
  }
  StringGrid1->setColumnWidth(0, 280);
  StringGrid1->setColumnWidth(1, 150);
  StringGrid1->setColumnWidth(2, 150);
  filling_ = false;
}

// Without a current row (-1) the first row is previewed, but it is not made current.
void TForm2::FormShow() { Preview(std::max(StringGrid1->currentRow(), 0)); }

void TForm2::FormActivate() {
  StringGrid1->setGeometry(9, 9, 633, 300);
  GroupBox1->setGeometry(8, 312, 449, 49);
  Label1->setGeometry(32, 16, 409, 29);
  Button1->setGeometry(472, 320, 80, 40);
  Button2->setGeometry(560, 320, 80, 40);
}

void TForm2::StringGrid1SelectCell(int /*aCol*/, int aRow, bool& canSelect) {
  Preview(aRow);
  canSelect = true;
}

void TForm2::Button1Click() {
  // Without a current row this is -1, and all three strings end up empty, as after Cancel.
  const int row = StringGrid1->currentRow();
  SelectedFontName() = Local(CellText(row, 0));
  SelectedFontFile() = Local(CellText(row, 1));
  const QTableWidgetItem* file = row >= 0 ? StringGrid1->item(row, 1) : nullptr;
  SelectedFontPath() = file ? Local(file->data(kPathRole).toString()) : std::string();
  close();
}

void TForm2::Button2Click() {
  SelectedFontName().clear();
  SelectedFontFile().clear();
  SelectedFontPath().clear();
  close();
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous shows come from the window system, such as a restore from minimised, and leave
  // position and preview alone.
  if (event->spontaneous()) return;
  if (!sizedOnce_) {
    sizedOnce_ = true;
    // The frame is known only once the window system has framed the window.
    ApplyOuterSize();
    // The call above may still see no frame, so sizing and centring are repeated once control is
    // back in the event loop.
    QTimer::singleShot(0, this, [this] {
      ApplyOuterSize();
      if (centredOnDesktop_) CentreOnDesktop();
    });
  }
  if (centredOnDesktop_) CentreOnDesktop();
  FormShow();
}

// Turns the wanted outer size into a client size. With a frame that adds 16 by 39 pixels, 659 by
// 414 becomes 643 by 375, the size set in the constructor.
void TForm2::ApplyOuterSize() {
  const int frameWidth = frameGeometry().width() - geometry().width();
  const int frameHeight = frameGeometry().height() - geometry().height();
  resize(kOuterWidth - frameWidth, kOuterHeight - frameHeight);
}

bool TForm2::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // The base class has handled the event by now; each activation then puts the controls back at
  // their fixed places.
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return handled;
}

QString TForm2::CellText(int row, int column) const {
  const QTableWidgetItem* item = row >= 0 ? StringGrid1->item(row, column) : nullptr;
  return item ? item->text() : QString();
}

// The caption is the entry name up to the blank before "(TrueType)"; the face is the
// one in the entry's file where that file can be loaded, else the name without the blank.
void TForm2::Preview(int row) {
  const QString name = CellText(row, 0);
  // For "Arial (TrueType)" the mark is at index 6, so p is 7: the caption is the first 6
  // characters, blank included, and the fallback family is the first 5, "Arial".
  const qsizetype p = name.indexOf(kTrueTypeMark) + 1;  // 1-based; 0 when absent
  Label1->setText(p > 1 ? name.left(p - 1) : QString());
  // With p at 2 or less no name stands before the blank, so the label keeps the font it had.
  if (p <= 2) return;

  QFont face = Label1->font();
  const QTableWidgetItem* file = StringGrid1->item(row, 1);
  const QString path = file ? file->data(kPathRole).toString() : QString();
  if (const auto loaded = FaceFromFile(path)) {
    face.setFamily(loaded->first);
    face.setStyleName(loaded->second);
  } else {
    face.setFamily(name.left(p - 2));
    face.setStyleName(QString());
  }
  Label1->setFont(face);
}

// Registers a path's font with the application at most once per form. The outcome is cached by
// path, and a failure is cached too, as nullopt, so a bad file is not tried again on each preview.
std::optional<std::pair<QString, QString>> TForm2::FaceFromFile(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const auto known = facesByFile_.find(path);
  if (known != facesByFile_.end()) return known->second;

  std::optional<std::pair<QString, QString>> face;
  const int id = QFontDatabase::addApplicationFont(path);
  const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
  if (!families.isEmpty()) {
    // The family list carries no style, so the raw font supplies it; an empty style name is used
    // if the raw font is not valid.
    const QRawFont raw(path, 23);
    face = std::make_pair(families.first(), raw.isValid() ? raw.styleName() : QString());
  }
  facesByFile_.emplace(path, face);
  return face;
}

void TForm2::CentreOnDesktop() {
  const QScreen* desktop = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!desktop) return;
  // This area spans all screens of the virtual desktop, not just one. On a single 1920 by 1080
  // screen, a 659 by 414 frame lands at 630, 333.
  const QRect area = desktop->virtualGeometry();
  const QRect frame = frameGeometry();
  // For a top-level window, move() places the outer frame.
  move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

}  // namespace zelt::fonts
