// The "Select Font" dialog on Linux (Qt 6 Widgets), TForm2; its Win32 twin is win32/font_dialog.

#include "app/qt/font_dialog.h"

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

#include "app/core/centring.h"
#include "app/core/font_dialog_table.h"
#include "app/qt/frame_wait.h"
#include "app/qt/window_fonts.h"

namespace zelt::app::qt {
namespace {

// Item data role on the column 1 cells. The cell shows the file name as listed, and the full path
// travels with it under this role. FillFontList writes it, Button1Click and Preview read it back.
constexpr int kPathRole = Qt::UserRole;

// The client area under a usual frame, until the window system has framed the window.
constexpr int kClientWidth = 643;
constexpr int kClientHeight = 375;

QString Local(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
QString Local(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
// Goes back to bytes with the same local 8-bit encoding the two overloads above decode with. A
// name or path therefore has to survive both directions, because the shared strings are made from
// what the grid holds.
std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

void Place(QWidget* control, const Bounds& b) { control->setGeometry(b.left, b.top, b.width, b.height); }

// Name, caption, designed bounds and font of a control of the table.
template <typename Widget>
Widget* Made(Widget* control, const DialogControlSpec& spec) {
  // The object name is a key as well as a label: FormActivate looks up each control's bounds in
  // the table by it, so it has to stay equal to the table's name.
  control->setObjectName(Local(spec.name));
  Place(control, spec.designed);
  // A height of 0 in the table means no font of its own; the control then inherits its parent's.
  if (spec.fontHeight != 0) control->setFont(DialogFont(spec.fontHeight));
  return control;
}

}  // namespace

// The string is built on first use and handed out by reference, so callers read and write the one
// copy of the process. The two functions below work the same way.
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

void ClearSelectedFont() {
  SelectedFontName().clear();
  SelectedFontFile().clear();
  SelectedFontPath().clear();
}

TForm2* Form2 = nullptr;

TForm2::TForm2(FontCatalog& catalog, QWidget* parent) : QWidget(parent, Qt::Window), catalog_(catalog) {
  setWindowTitle(Local(kSelectFontCaption));
  // Without this, closing the dialog could count as closing the last window and end the
  // application.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(DialogFont(kSelectFontFontHeight));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  resize(kClientWidth, kClientHeight);
  move(kSelectFontDesignLeft, kSelectFontDesignTop);

  const auto columns = static_cast<int>(FontGridColumns().size());
  StringGrid1 = Made(new QTableWidget(kGridDesignRows, columns, this), FontDialogControl("StringGrid1"));
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->horizontalHeader()->setDefaultSectionSize(kGridDefaultColumnWidth);
  StringGrid1->verticalHeader()->setDefaultSectionSize(24);
  StringGrid1->setShowGrid(true);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  const DialogControlSpec& group = FontDialogControl("GroupBox1");
  GroupBox1 = Made(new QGroupBox(Local(group.caption), this), group);
  GroupBox1->setFocusPolicy(Qt::NoFocus);
  const DialogControlSpec& preview = FontDialogControl("Label1");
  Label1 = Made(new QLabel(Local(preview.caption), GroupBox1), preview);
  const DialogControlSpec& ok = FontDialogControl("Button1");
  Button1 = Made(new QPushButton(Local(ok.caption), this), ok);
  const DialogControlSpec& cancel = FontDialogControl("Button2");
  Button2 = Made(new QPushButton(Local(cancel.caption), this), cancel);

  setTabOrder(StringGrid1, Button1);
  setTabOrder(Button1, Button2);

  // Qt reports row before column, while StringGrid1SelectCell takes column before row, hence the
  // swap. Changes made while the grid is being filled are ignored, and so is row -1, which Qt
  // sends when there is no current cell.
  connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    if (filling_ || row < 0) return;
    bool canSelect = true;
    StringGrid1SelectCell(column, row, canSelect);
  });
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

  showMessage_ = [this](const std::string& text) {
    QMessageBox::information(this, QGuiApplication::applicationDisplayName(), Local(text));
  };
  // The first dialog built becomes Form2. The destructor resets the pointer only if it still names
  // that dialog, so a second instance leaves it alone.
  if (!Form2) Form2 = this;
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

void TForm2::FillFontList() {
  // Clearing comes before the listing, so a catalog that fails or throws cannot leave an earlier
  // choice standing.
  ClearSelectedFont();
  centredOnDesktop_ = true;
  CentreOnDesktop();

  const auto entries = catalog_.List();
  // No list means a message and a return with the grid's rows untouched.
  if (!entries) {
    showMessage_(kCantOpenFont);
    return;
  }

  // Set after the catalog call, because an exception from List would otherwise leave the flag on
  // and mute the preview for good.
  filling_ = true;
  const int rows = static_cast<int>(entries->size());
  // Row 0 keeps what it held when nothing qualifies: the grid never has fewer than one row.
  StringGrid1->setRowCount(std::max(rows, 1));
  // setItem takes ownership of the new item and deletes the one it replaces, so filling the grid
  // again needs no clean-up.
  for (int r = 0; r < rows; ++r) {
    const FontEntry& entry = (*entries)[static_cast<std::size_t>(r)];
    auto* file = new QTableWidgetItem(Local(entry.fileName));
    file->setData(kPathRole, Local(entry.path));
    StringGrid1->setItem(r, 0, new QTableWidgetItem(Local(entry.name)));
    StringGrid1->setItem(r, 1, file);
    StringGrid1->setItem(r, 2, new QTableWidgetItem(Local(SizeText(entry.size))));
  }
  int column = 0;
  for (const GridColumn& spec : FontGridColumns()) StringGrid1->setColumnWidth(column++, spec.widthAfterFill);
  filling_ = false;
}

// With no current row, currentRow is -1 and the preview falls back to row 0.
void TForm2::FormShow() { Preview(std::max(StringGrid1->currentRow(), 0)); }

// Moves the controls from the designed bounds given by Made to the table's active bounds. It runs
// on each activation, and repeating it changes nothing.
void TForm2::FormActivate() {
  for (QWidget* control :
       {static_cast<QWidget*>(StringGrid1), static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(Label1),
        static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2)}) {
    Place(control, FontDialogControl(Local(control->objectName())).active);
  }
}

void TForm2::StringGrid1SelectCell(int /*aCol*/, int aRow, bool& canSelect) {
  Preview(aRow);
  canSelect = true;
}

// With no current row all three strings end up empty, which counts as no choice. They are set
// before close(), so the choice is complete once the dialog is hidden.
void TForm2::Button1Click() {
  const int row = StringGrid1->currentRow();
  SelectedFontName() = Local(CellText(row, 0));
  SelectedFontFile() = Local(CellText(row, 1));
  const QTableWidgetItem* file = row >= 0 ? StringGrid1->item(row, 1) : nullptr;
  SelectedFontPath() = file ? Local(file->data(kPathRole).toString()) : std::string();
  close();
}

void TForm2::Button2Click() {
  ClearSelectedFont();
  close();
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show event comes from the window system, for example when a minimised window is
  // restored. The position and the preview are then left as they are.
  if (event->spontaneous()) return;
  // The outer size is applied on the first show only. Centring is repeated inside the callback
  // because it depends on the frame's size, which may be known only on the second call.
  if (!sizedOnce_) {
    sizedOnce_ = true;
    PlaceWhenFramed(*this, [this] {
      ApplyOuterSize();
      if (centredOnDesktop_) CentreOnDesktop();
    });
  }
  if (centredOnDesktop_) CentreOnDesktop();
  FormShow();
}

void TForm2::ApplyOuterSize() { ResizeOuter(*this, {kSelectFontOuterWidth, kSelectFontOuterHeight}); }

bool TForm2::event(QEvent* event) {
  const bool handled = QWidget::event(event);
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
  const FontPreview preview = PreviewOf(Local(CellText(row, 0)));
  Label1->setText(Local(preview.caption));
  // No face name to show, as with an empty cell: the label keeps its last font.
  if (preview.face.empty()) return;

  QFont face = Label1->font();
  const QTableWidgetItem* file = StringGrid1->item(row, 1);
  const QString path = file ? file->data(kPathRole).toString() : QString();
  if (const auto loaded = FaceFromFile(path)) {
    face.setFamily(loaded->first);
    face.setStyleName(loaded->second);
  } else {
    face.setFamily(Local(preview.face));
    // Label1's font may still carry the style name of a file previewed earlier, which must not be
    // applied to a face chosen by name.
    face.setStyleName(QString());
  }
  Label1->setFont(face);
}

std::optional<std::pair<QString, QString>> TForm2::FaceFromFile(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  // Failures are remembered too, as an entry without a value. Each path is therefore loaded into
  // the font database at most once, however often its row is selected.
  const auto known = facesByFile_.find(path);
  if (known != facesByFile_.end()) return known->second;

  std::optional<std::pair<QString, QString>> face;
  // Returns -1 when the file cannot be loaded; the family list then stays empty and so does the
  // result.
  const int id = QFontDatabase::addApplicationFont(path);
  const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
  if (!families.isEmpty()) {
    const QRawFont raw(path, 23);
    face = std::make_pair(families.first(), raw.isValid() ? raw.styleName() : QString());
  }
  facesByFile_.emplace(path, face);
  return face;
}

void TForm2::CentreOnDesktop() {
  const QScreen* desktop = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!desktop) return;
  // The virtual geometry spans all the screens that form one desktop, so the dialog is centred
  // over the whole of it, not over a single monitor.
  const QRect area = desktop->virtualGeometry();
  const QRect frame = frameGeometry();
  const Bounds at =
      CentredIn({area.x(), area.y(), area.width(), area.height()}, frame.width(), frame.height());
  // For a top-level window, move() places the outer frame.
  move(at.left, at.top);
}

}  // namespace zelt::app::qt
