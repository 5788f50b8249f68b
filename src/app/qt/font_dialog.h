// The "Select Font" dialog on Linux (Qt 6 Widgets), TForm2; its Win32 twin is win32/font_dialog.

#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "fonts/font_catalog.h"

namespace zelt::app::qt {

// The operator's font choice, shared between the dialog and the font download:
// empty when no choice has been made.
std::string& SelectedFontName();  // column 0 of the chosen row: the entry name
std::string& SelectedFontFile();  // column 1 of the chosen row: the file name as listed
std::string& SelectedFontPath();  // the full path of that file, read for the download
// Empties all three: no choice.
void ClearSelectedFont();

// "Select Font": the installed TrueType fonts with their files and sizes, and a
// preview of the selected one in its own face. Modeless; closing only hides it.
class TForm2 : public QWidget {
  Q_OBJECT

 public:
  using MessageBox = std::function<void(const std::string& text)>;

  explicit TForm2(FontCatalog& catalog, QWidget* parent = nullptr);
  ~TForm2() override;

  // The plain message box ("Can't open font"); a QMessageBox unless set.
  void SetMessageBox(MessageBox showMessage) { showMessage_ = std::move(showMessage); }

  // Empties the choice and lists the fonts. Errors of the catalog (a registry value
  // of the wrong type) are thrown with the grid as it was.
  void FillFontList();

  QTableWidget* StringGrid1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

  void FormShow();
  void FormActivate();
  void StringGrid1SelectCell(int aCol, int aRow, bool& canSelect);
  void Button1Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Preview(int row);
  QString CellText(int row, int column) const;
  void CentreOnDesktop();
  void ApplyOuterSize();
  // The family and style of the font in `path`, loaded for this application.
  std::optional<std::pair<QString, QString>> FaceFromFile(const QString& path);

  FontCatalog& catalog_;
  MessageBox showMessage_;
  bool centredOnDesktop_ = false;  // the position rule, once FillFontList has run
  bool sizedOnce_ = false;
  bool filling_ = false;  // FillFontList refreshes no preview
  std::map<QString, std::optional<std::pair<QString, QString>>> facesByFile_;
};

// The one dialog of the run, created hidden at start-up; nullptr before and after.
extern TForm2* Form2;

}  // namespace zelt::app::qt
