#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/bench_run.h"
#include "app/core/bench_settings.h"
#include "app/core/bench_view.h"
#include "app/qt/bench_tile.h"
#include "line/printer_spec.h"
#include "port/settings.h"

namespace zelt::app::qt {

// The production line's window: printers picked from the port list (or a printers
// file) with a label each, one of the main window's jobs or a recipe (with its retries),
// a bench (once) or a station (until stopped), a log folder, the dashboard, Start and
// Stop, and one tile per printer. The tiles are redrawn from the board's rows five times
// a second on the window's own timer: the printers' workers never wait for the window.
// What the operator chose is kept in the settings file's [line] section.
class LineWindow : public QWidget {
  Q_OBJECT

 public:
  using Systems = std::function<BenchSystem(const Settings&)>;

  // `keptSettingsPath`: the settings file the window keeps its choice in (at Start and
  // on closing); empty: kept nowhere. `settings` carries the choice it last kept.
  LineWindow(Settings settings, Systems systems, std::string keptSettingsPath = {},
             QWidget* parent = nullptr);
  ~LineWindow() override;

  // Adds the printers of a printers file; false (the reason shown) when it cannot be read.
  bool OpenPrintersFile(const QString& path);
  // The printers as the table holds them now.
  std::vector<PrinterSpec> Printers() const;
  const BenchView& View() const { return view_; }
  const std::vector<BenchTileWidget*>& TileWidgets() const { return tiles_; }
  // From Start until the window has shown the run's end.
  bool Running() const { return run_ && timer_.isActive(); }

  // The controls, named for the tests as the main window's are.
  QTableWidget* const printerTable;
  QComboBox* const portChoice;
  QPushButton* const addButton;
  QPushButton* const removeButton;
  QPushButton* const openButton;
  QPushButton* const saveButton;
  QComboBox* const jobChoice;
  QLineEdit* const fileEdit;
  QPushButton* const browseButton;
  QComboBox* const slotChoice;
  QComboBox* const chunkChoice;
  QSpinBox* const retriesChoice;  // a recipe's steps that sent nothing, tried again
  QDoubleSpinBox* const retryDelayChoice;
  QRadioButton* const benchChoice;
  QRadioButton* const stationChoice;
  QPushButton* const startButton;
  QPushButton* const stopButton;
  QLineEdit* const logDirEdit;  // empty: no logs
  QPushButton* const logDirButton;
  QCheckBox* const dashboardCheck;
  QLineEdit* const dashboardAddressEdit;
  QLineEdit* const dashboardTokenEdit;  // never kept
  QLabel* const servingLabel;           // where the dashboard serves, and a token made for it
  QLabel* const totalsLabel;
  QLabel* const elapsedLabel;
  QLabel* const messageLabel;   // why a run cannot start; "Stopping..."
  QLabel* const selectedLabel;  // the selected tile's last error in full

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void AddChosenPort();
  void AddPrinter(const PrinterSpec& spec);
  void RemovePrinter();
  void ChooseFile();
  void SavePrintersFile();
  void JobChanged();
  void DashboardChanged();
  void ChooseLogDir();
  bool RecipeChosen() const;
  // The kept choice into the controls; the values it could not read are shown.
  void ShowChoice(const KeptBenchChoice& kept);
  // Writes the choice into the settings file; why it could not, or empty.
  QString KeepChoice() const;
  void ShowServing();
  void ShowRunEnd();
  void AddRetryRows(QFormLayout* jobLayout);
  QWidget* MakeRecordBox();
  void Start();
  void Stop();
  void Tick();
  void ShowTiles();
  void PlaceTiles();
  void ShowSelected(const BenchTileWidget* tile);
  void SetSetupEnabled(bool enabled);
  // A problem in red; a note as plain text.
  void ShowMessage(const QString& text, bool problem);
  BenchChoice Choice() const;

  const Settings settings_;
  const Systems systems_;
  const std::string keptSettingsPath_;
  // The job's file while the field shows the recipe, or the recipe while it shows the file.
  QString otherFile_;
  bool recipeShown_ = false;
  WindowJob windowJob_ = WindowJob::Firmware;  // the main window's job chosen last
  std::unique_ptr<BenchRun> run_;
  BenchView view_{false};
  QScrollArea* tileArea_;
  QWidget* tileHolder_;
  QGridLayout* tileGrid_;
  std::vector<BenchTileWidget*> tiles_;
  int columns_ = 0;
  const BenchTileWidget* selected_ = nullptr;
  QTimer timer_;
};

}  // namespace zelt::app::qt
