/*
 * Lets an operator set up a bench or station of printers, run a job on them and watch each printer
 * as a tile. Start gathers the controls into one BenchChoice, has it checked, keeps it in the
 * settings and hands it to a new BenchRun. A timer then calls Tick, which has the run update
 * view_, draws tiles and totals from it and unlocks the setup when the run has ended. One file
 * field serves both recipes and plain jobs, so recipeShown_, otherFile_ and windowJob_ have to
 * stay in step with the job chooser.
 */
#include "app/qt/line_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/core/bench_settings.h"
#include "app/core/bench_setup.h"
#include "app/core/control_table.h"
#include "dashboard/dashboard_access.h"
#include "port/port_entries.h"
#include "port/port_listing.h"

namespace zelt::app::qt {
namespace {

// Gives a timer interval of 1000 / 5 = 200 ms.
constexpr int kTicksPerSecond = 5;
constexpr int kTileWidth = 180;
constexpr int kSetupWidth = 290;
// The job chooser's entry for a recipe, after the main window's jobs.
constexpr int kRecipeEntry = -1;
// The order matches the header labels set in the constructor; Printers and AddPrinter address the
// cells through these names.
enum Column { kLabelColumn, kEntryColumn, kDeviceColumn };

QString Text(const std::string& text) { return QString::fromStdString(text); }

QLabel* BuddyLabel(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// The controls are created without a parent; the layouts they join below give them one, and with
// it an owner. The order at the end matters: the choosers are filled first, then the signals are
// connected, then ShowChoice puts in the kept settings, so that its changes pass through the
// connected handlers.
LineWindow::LineWindow(Settings settings, Systems systems, std::string keptSettingsPath, QWidget* parent)
    : QWidget(parent),
      printerTable(new QTableWidget(0, 3)),
      portChoice(new QComboBox),
      addButton(new QPushButton(QStringLiteral("&Add"))),
      removeButton(new QPushButton(QStringLiteral("&Remove"))),
      openButton(new QPushButton(QStringLiteral("&Open..."))),
      saveButton(new QPushButton(QStringLiteral("Sa&ve..."))),
      jobChoice(new QComboBox),
      fileEdit(new QLineEdit),
      browseButton(new QPushButton(QStringLiteral("Bro&wse..."))),
      slotChoice(new QComboBox),
      chunkChoice(new QComboBox),
      retriesChoice(new QSpinBox),
      retryDelayChoice(new QDoubleSpinBox),
      benchChoice(new QRadioButton(QStringLiteral("&Bench: each printer once"))),
      stationChoice(new QRadioButton(QStringLiteral("Statio&n: printer after printer"))),
      startButton(new QPushButton(QStringLiteral("&Start"))),
      stopButton(new QPushButton(QStringLiteral("Sto&p"))),
      logDirEdit(new QLineEdit),
      logDirButton(new QPushButton(QStringLiteral("&Choose..."))),
      dashboardCheck(new QCheckBox(QStringLiteral("Also serve the &dashboard"))),
      dashboardAddressEdit(new QLineEdit),
      dashboardTokenEdit(new QLineEdit),
      servingLabel(new QLabel),
      totalsLabel(new QLabel),
      elapsedLabel(new QLabel),
      messageLabel(new QLabel),
      selectedLabel(new QLabel),
      settings_(std::move(settings)),
      systems_(std::move(systems)),
      keptSettingsPath_(std::move(keptSettingsPath)),
      tileArea_(new QScrollArea),
      tileHolder_(new QWidget),
      tileGrid_(new QGridLayout(tileHolder_)) {
  setWindowTitle(QStringLiteral("Production line"));

  // The printers: picked from the port list, a label each (edited in place).
  printerTable->setHorizontalHeaderLabels(
      {QStringLiteral("Label"), QStringLiteral("Port"), QStringLiteral("Device")});
  printerTable->horizontalHeader()->setStretchLastSection(true);
  printerTable->setColumnWidth(kLabelColumn, 90);
  printerTable->setColumnWidth(kEntryColumn, 50);
  printerTable->verticalHeader()->hide();
  printerTable->setWordWrap(false);
  printerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  printerTable->setTabKeyNavigation(false);  // Tab leaves the table; arrows move in it
  // F2 or a double click edits a label; a typed key stays free for the window's Alt keys.
  printerTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::SelectedClicked);
  // The ports are listed once, when the window is built. Each item shows a readable text and
  // carries the bare entry as its data, which is what AddChosenPort reads.
  for (const ListedPortEntry& entry : ListPorts(settings_).entries) {
    portChoice->addItem(Text(PortChoiceText(entry)), Text(entry.entry));
  }
  auto* printerBox = new QGroupBox(QStringLiteral("Printers"));
  auto* printerLayout = new QVBoxLayout(printerBox);
  printerLayout->addWidget(printerTable, 1);
  auto* addRow = new QHBoxLayout;
  addRow->addWidget(portChoice, 1);
  addRow->addWidget(addButton);
  printerLayout->addLayout(addRow);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(removeButton);
  fileRow->addWidget(openButton);
  fileRow->addWidget(saveButton);
  printerLayout->addLayout(fileRow);

  // The job: one of the main window's, with its file or font, slot and chunk size.
  for (const WindowJob job : BenchJobs()) jobChoice->addItem(Text(BenchJobName(job)), static_cast<int>(job));
  // The item data tells the entries apart: a job's enum value for the others, kRecipeEntry here.
  // RecipeChosen tests it.
  jobChoice->addItem(QStringLiteral("Recipe"), kRecipeEntry);
  for (const std::string& slot : MainWindowControl("cbDownloadTTFont").entries)
    slotChoice->addItem(Text(slot));
  const ControlSpec& sizes = MainWindowControl("Combo_size");
  for (const std::string& size : sizes.entries) chunkChoice->addItem(Text(size));
  // The table's default size; ShowChoice replaces it if the kept size is in the list.
  chunkChoice->setCurrentIndex(sizes.selected);
  auto* jobBox = new QGroupBox(QStringLiteral("Job"));
  auto* jobLayout = new QFormLayout(jobBox);
  jobLayout->addRow(BuddyLabel(QStringLiteral("&Job:"), jobChoice), jobChoice);
  auto* fileLine = new QHBoxLayout;
  fileLine->addWidget(fileEdit, 1);
  fileLine->addWidget(browseButton);
  jobLayout->addRow(BuddyLabel(QStringLiteral("&File:"), fileEdit), fileLine);
  jobLayout->addRow(BuddyLabel(QStringLiteral("S&lot:"), slotChoice), slotChoice);
  jobLayout->addRow(BuddyLabel(QStringLiteral("C&hunk size:"), chunkChoice), chunkChoice);
  AddRetryRows(jobLayout);
  benchChoice->setChecked(true);
  auto* modes = new QButtonGroup(this);
  modes->addButton(benchChoice);
  modes->addButton(stationChoice);
  jobLayout->addRow(benchChoice);
  jobLayout->addRow(stationChoice);

  auto* runRow = new QHBoxLayout;
  runRow->addWidget(startButton);
  runRow->addWidget(stopButton);
  stopButton->setEnabled(false);
  startButton->setDefault(true);
  messageLabel->setWordWrap(true);

  auto* setup = new QWidget;
  setup->setFixedWidth(kSetupWidth);
  auto* setupLayout = new QVBoxLayout(setup);
  setupLayout->setContentsMargins(0, 0, 0, 0);
  setupLayout->addWidget(printerBox, 1);
  setupLayout->addWidget(jobBox);
  setupLayout->addWidget(MakeRecordBox());
  setupLayout->addLayout(runRow);
  setupLayout->addWidget(messageLabel);

  // The bench: totals and elapsed time on top, the tiles, the selected tile's error.
  QFont big = totalsLabel->font();
  big.setBold(true);
  // QFontInfo reports the size in points even for a font set in pixels, where QFont itself would
  // return -1. A 10 point font becomes 12.
  big.setPointSizeF(QFontInfo(big).pointSizeF() * 1.2);
  totalsLabel->setFont(big);
  elapsedLabel->setFont(big);
  auto* top = new QHBoxLayout;
  top->addWidget(totalsLabel, 1);
  top->addWidget(elapsedLabel);
  servingLabel->setWordWrap(true);
  servingLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  servingLabel->hide();
  tileGrid_->setSpacing(4);
  tileGrid_->setContentsMargins(0, 0, 0, 0);
  tileGrid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  tileArea_->setWidget(tileHolder_);
  // Lets the tile holder follow the viewport's width, the same width PlaceTiles computes its
  // columns from.
  tileArea_->setWidgetResizable(true);
  tileArea_->setFrameShape(QFrame::NoFrame);
  selectedLabel->setWordWrap(true);
  selectedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* bench = new QVBoxLayout;
  bench->addLayout(top);
  bench->addWidget(servingLabel);
  bench->addWidget(tileArea_, 1);
  bench->addWidget(selectedLabel);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(setup);
  layout->addLayout(bench, 1);

  connect(addButton, &QPushButton::clicked, this, &LineWindow::AddChosenPort);
  connect(removeButton, &QPushButton::clicked, this, &LineWindow::RemovePrinter);
  connect(openButton, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open printers file"));
    if (!path.isEmpty()) OpenPrintersFile(path);
  });
  connect(saveButton, &QPushButton::clicked, this, &LineWindow::SavePrintersFile);
  connect(browseButton, &QPushButton::clicked, this, &LineWindow::ChooseFile);
  connect(jobChoice, &QComboBox::currentIndexChanged, this, &LineWindow::JobChanged);
  connect(startButton, &QPushButton::clicked, this, &LineWindow::Start);
  connect(stopButton, &QPushButton::clicked, this, &LineWindow::Stop);
  connect(&timer_, &QTimer::timeout, this, &LineWindow::Tick);
  timer_.setInterval(1000 / kTicksPerSecond);
  ShowChoice(ReadKeptBenchChoice(settings_));
  resize(1280, 720);
}

LineWindow::~LineWindow() {
  timer_.stop();
  run_.reset();  // stops the run and waits for every port to close
}

// Adds the file's printers below those already in the table instead of replacing them. The file is
// read before the first row is added, so a PrinterListError leaves the table as it was.
bool LineWindow::OpenPrintersFile(const QString& path) {
  try {
    for (const PrinterSpec& spec : ReadPrintersFile(path.toStdString())) AddPrinter(spec);
    messageLabel->clear();
    return true;
  } catch (const PrinterListError& error) {
    ShowMessage(Text(error.what()), true);
    return false;
  }
}

std::vector<PrinterSpec> LineWindow::Printers() const {
  std::vector<PrinterSpec> printers;
  for (int row = 0; row < printerTable->rowCount(); ++row) {
    const auto cell = [this, row](int column) {
      const QTableWidgetItem* item = printerTable->item(row, column);
      // A cell without an item reads as empty text, as does one holding blanks.
      return item ? item->text().trimmed().toStdString() : std::string();
    };
    // The last field says where the printer came from, counted from 1 as the operator sees it:
    // index 0 becomes "row 1".
    printers.push_back(
        {cell(kLabelColumn), cell(kEntryColumn), cell(kDeviceColumn), "row " + std::to_string(row + 1)});
  }
  return printers;
}

void LineWindow::AddChosenPort() {
  const std::string entry = portChoice->currentData().toString().toStdString();
  // An empty chooser has no current data, which turns into an empty string here.
  if (entry.empty()) return;
  AddPrinter({NewPrinterLabel(entry, Printers()), entry, "", ""});
}

void LineWindow::AddPrinter(const PrinterSpec& spec) {
  const int row = printerTable->rowCount();
  printerTable->insertRow(row);
  printerTable->setItem(row, kLabelColumn, new QTableWidgetItem(Text(spec.label)));
  auto* entry = new QTableWidgetItem(Text(spec.entry));
  // The port cell is locked against editing, so a port is changed by removing the row and adding
  // another. Label and device stay editable.
  entry->setFlags(entry->flags() & ~Qt::ItemIsEditable);
  printerTable->setItem(row, kEntryColumn, entry);
  printerTable->setItem(row, kDeviceColumn, new QTableWidgetItem(Text(spec.device)));
}

void LineWindow::RemovePrinter() {
  const int row = printerTable->currentRow();
  // currentRow is -1 when no row is current.
  if (row >= 0) printerTable->removeRow(row);
}

void LineWindow::ChooseFile() {
  // The recipe is tested first because its item data is not a job that BenchJobTakesFont could be
  // asked about.
  const QString filter = RecipeChosen() ? QStringLiteral("Recipes (*.toml);;All files (*)")
                         : BenchJobTakesFont(static_cast<WindowJob>(jobChoice->currentData().toInt()))
                             ? QStringLiteral("TrueType fonts (*.ttf *.TTF);;All files (*)")
                             : QStringLiteral("All files (*)");
  const QString path =
      QFileDialog::getOpenFileName(this, QStringLiteral("Choose the file to send"), fileEdit->text(), filter);
  if (!path.isEmpty()) fileEdit->setText(path);
}

void LineWindow::SavePrintersFile() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save printers file"));
  if (path.isEmpty()) return;
  // The app:: prefix reaches the free function; the bare name would find this member instead.
  ShowMessage(Text(app::SavePrintersFile(path.toStdString(), Printers())), true);
}

// Sets which job fields are open. It runs when the chooser changes, and also from ShowChoice and
// SetSetupEnabled. The texts are swapped only when the choice crosses between recipe and plain
// job: with a.bin shown and r.toml waiting, picking the recipe shows r.toml and puts a.bin aside,
// while a move between two plain jobs, or a repeated call, swaps nothing.
void LineWindow::JobChanged() {
  const bool recipe = RecipeChosen();
  if (recipe != recipeShown_) {
    // The field holds the recipe or the job's file; the other waits for its turn.
    const QString shown = fileEdit->text();
    fileEdit->setText(otherFile_);
    otherFile_ = shown;
    recipeShown_ = recipe;
  }
  const auto job = static_cast<WindowJob>(jobChoice->currentData().toInt());
  // Remembers the last plain job while a recipe is chosen; Choice stores it, so that it is not
  // lost from the settings.
  if (!recipe) windowJob_ = job;
  // For the recipe entry, job holds no real job and fields mean nothing, so each use of fields
  // below is guarded by recipe.
  const BenchJobFields fields = BenchJobFieldsOf(job);
  const bool takesFile = recipe || fields.file;
  fileEdit->setEnabled(takesFile);
  browseButton->setEnabled(takesFile);
  fileEdit->setPlaceholderText(recipe        ? QStringLiteral("recipe (.toml)")
                               : fields.font ? QStringLiteral("font name or .ttf file")
                                             : QString());
  slotChoice->setEnabled(!recipe && fields.slot);
  chunkChoice->setEnabled(!recipe && fields.chunk);
  retriesChoice->setEnabled(recipe);
  retryDelayChoice->setEnabled(recipe);
}

bool LineWindow::RecipeChosen() const { return jobChoice->currentData().toInt() == kRecipeEntry; }

void LineWindow::AddRetryRows(QFormLayout* jobLayout) {
  retriesChoice->setRange(0, recipe::kMaxRetries);
  retriesChoice->setToolTip(
      QStringLiteral("A recipe's step that failed before its first byte went out (the port did not open, no "
                     "clear-to-send, a network printer refused) is tried again, up to this many times"));
  retryDelayChoice->setRange(0, recipe::kMaxRetryDelaySeconds);
  retryDelayChoice->setDecimals(1);
  retryDelayChoice->setSuffix(QStringLiteral(" s"));
  // The starting value is the default of RecipeRetries, so it is defined in one place; ShowChoice
  // then puts in the kept one.
  retryDelayChoice->setValue(recipe::RecipeRetries{}.delaySeconds);
  retryDelayChoice->setToolTip(
      QStringLiteral("Seconds before the first retry, doubled before each next one"));
  auto* retryLine = new QHBoxLayout;
  retryLine->addWidget(retriesChoice);
  retryLine->addWidget(BuddyLabel(QStringLiteral("dela&y:"), retryDelayChoice));
  retryLine->addWidget(retryDelayChoice, 1);
  jobLayout->addRow(BuddyLabel(QStringLiteral("Re&tries:"), retriesChoice), retryLine);
}

QWidget* LineWindow::MakeRecordBox() {
  auto* box = new QGroupBox(QStringLiteral("Logs and dashboard"));
  auto* layout = new QFormLayout(box);
  logDirEdit->setPlaceholderText(QStringLiteral("none"));
  logDirEdit->setToolTip(QStringLiteral("A log per printer (LABEL.log) and summary.log, appended to"));
  auto* logLine = new QHBoxLayout;
  logLine->addWidget(logDirEdit, 1);
  logLine->addWidget(logDirButton);
  layout->addRow(BuddyLabel(QStringLiteral("Lo&g folder:"), logDirEdit), logLine);
  layout->addRow(dashboardCheck);
  dashboardAddressEdit->setToolTip(
      QStringLiteral("[HOST:]PORT; port 0 takes a free one. Another address than loopback always asks for a "
                     "token"));
  layout->addRow(BuddyLabel(QStringLiteral("Addr&ess:"), dashboardAddressEdit), dashboardAddressEdit);
  dashboardTokenEdit->setEchoMode(QLineEdit::Password);
  dashboardTokenEdit->setPlaceholderText(QStringLiteral("optional; made off loopback"));
  dashboardTokenEdit->setToolTip(QStringLiteral("Never kept in the settings file"));
  layout->addRow(BuddyLabel(QStringLiteral("To&ken:"), dashboardTokenEdit), dashboardTokenEdit);
  connect(logDirButton, &QPushButton::clicked, this, &LineWindow::ChooseLogDir);
  // toggled also fires when setChecked changes the box from code, so the two fields below follow
  // it without a click.
  connect(dashboardCheck, &QCheckBox::toggled, this, &LineWindow::DashboardChanged);
  return box;
}

void LineWindow::DashboardChanged() {
  // The box must be enabled as well as ticked: SetSetupEnabled disables it for the run, and
  // address and token are locked along with it.
  const bool serve = dashboardCheck->isChecked() && dashboardCheck->isEnabled();
  dashboardAddressEdit->setEnabled(serve);
  dashboardTokenEdit->setEnabled(serve);
}

void LineWindow::ChooseLogDir() {
  const QString folder =
      QFileDialog::getExistingDirectory(this, QStringLiteral("Choose the log folder"), logDirEdit->text());
  if (!folder.isEmpty()) logDirEdit->setText(folder);
}

// Fills the controls from the kept settings. Setting the job index may call JobChanged, which can
// swap the file texts and overwrite windowJob_, so windowJob_, recipeShown_ and both texts are set
// after it. The JobChanged call at the end then finds nothing to swap and just opens or closes the
// fields.
void LineWindow::ShowChoice(const KeptBenchChoice& kept) {
  const BenchChoice& choice = kept.choice;
  for (const PrinterSpec& printer : choice.printers) AddPrinter(printer);
  // A job that is not among the chooser's entries leaves the index where it is.
  const int job = jobChoice->findData(choice.runsRecipe ? kRecipeEntry : static_cast<int>(choice.job));
  if (job >= 0) jobChoice->setCurrentIndex(job);
  windowJob_ = choice.job;
  recipeShown_ = RecipeChosen();
  fileEdit->setText(Text(recipeShown_ ? choice.recipe : choice.file));
  otherFile_ = Text(recipeShown_ ? choice.file : choice.recipe);
  slotChoice->setCurrentIndex(choice.slot);
  // A kept size that the chooser does not offer leaves the default selected.
  if (const int chunk = chunkChoice->findText(QString::number(choice.chunkSize)); chunk >= 0) {
    chunkChoice->setCurrentIndex(chunk);
  }
  (choice.station ? stationChoice : benchChoice)->setChecked(true);
  retriesChoice->setValue(choice.retries.retries);
  retryDelayChoice->setValue(choice.retries.delaySeconds);
  logDirEdit->setText(Text(choice.logDir));
  dashboardCheck->setChecked(choice.dashboard.serve);
  dashboardAddressEdit->setText(Text(choice.dashboard.address));
  QStringList problems;
  for (const std::string& problem : kept.problems) problems << Text(problem);
  if (!problems.isEmpty()) ShowMessage(problems.join(QLatin1Char('\n')), true);
  JobChanged();
  DashboardChanged();
}

// Returns the text of the problem to show, empty when no settings path was given and nothing is
// written.
QString LineWindow::KeepChoice() const {
  if (keptSettingsPath_.empty()) return {};
  return Text(KeepBenchChoice(keptSettingsPath_, Choice()));
}

// Needs run_ to be set, so Start calls it after handing the run over. The label is hidden for a
// run without a dashboard, which also removes the text of an earlier run.
void LineWindow::ShowServing() {
  const std::optional<BenchServing> serving = run_->Serving();
  if (!serving) {
    servingLabel->hide();
    return;
  }
  servingLabel->setText(Text(BenchServingText(*serving)));
  servingLabel->show();
}

void LineWindow::ShowRunEnd() {
  // Replaced only if this run served a dashboard; otherwise the label is hidden already.
  if (run_->Serving()) servingLabel->setText(Text(DashboardStoppedNote()));
  const std::vector<std::string> lost = run_->RecordProblems();
  // Any record that was lost turns the closing message into a problem and colours it.
  ShowMessage(Text(RunEndedText(run_->Station(), lost)), !lost.empty());
}

// Takes a snapshot of the controls, for Start and KeepChoice alike. Both file texts go in,
// whichever is on screen: with r.toml shown and a.bin in otherFile_, recipe becomes r.toml and
// file becomes a.bin.
BenchChoice LineWindow::Choice() const {
  BenchChoice choice;
  choice.printers = Printers();
  choice.job = static_cast<WindowJob>(jobChoice->currentData().toInt());
  choice.file = fileEdit->text().trimmed().toStdString();
  choice.slot = slotChoice->currentIndex();
  choice.chunkSize = chunkChoice->currentText().toInt();
  choice.station = stationChoice->isChecked();
  choice.runsRecipe = RecipeChosen();
  if (choice.runsRecipe) choice.job = windowJob_;  // kept for when the operator goes back to it
  const std::string other = otherFile_.trimmed().toStdString();
  if (choice.runsRecipe) {
    choice.recipe = choice.file;
    choice.file = other;
  } else {
    choice.recipe = other;
  }
  choice.retries = {retriesChoice->value(), retryDelayChoice->value()};
  choice.logDir = logDirEdit->text().trimmed().toStdString();
  choice.dashboard.serve = dashboardCheck->isChecked();
  choice.dashboard.address = dashboardAddressEdit->text().trimmed().toStdString();
  // Not trimmed, unlike the other texts: blanks may belong to the token.
  choice.dashboard.token = dashboardTokenEdit->text().toStdString();
  return choice;
}

void LineWindow::Start() {
  if (Running()) return;
  const BenchChoice choice = Choice();
  BenchSystem system = systems_(settings_);
  // Checked before anything is changed: a refusal leaves the kept settings and the previous run
  // untouched.
  if (const std::string problem = CheckBenchStart(choice, settings_, system); !problem.empty()) {
    ShowMessage(Text(problem), true);
    return;
  }
  // The result is held back until the run has started, as a problem that stops the start is the
  // more important message.
  const QString notKept = KeepChoice();
  // The previous run is destroyed before the new one is made. If the new one then fails to start,
  // run_ stays empty, and Stop and Tick return at once.
  run_.reset();
  auto run = std::make_unique<BenchRun>(choice, std::move(system));
  // The recipe, the log folder and the dashboard are readied first: a problem there
  // (a recipe's line, a folder that takes no file, a busy address) starts nothing.
  if (const std::string problem = run->Start(); !problem.empty()) {
    ShowMessage(Text(problem), true);
    return;
  }
  // An empty text clears the message left by an earlier attempt.
  ShowMessage(notKept, true);  // the run goes on without it
  selectedLabel->clear();
  // A fresh view, so that nothing of the last run's tiles or totals carries over.
  view_ = BenchView(choice.station);
  run_ = std::move(run);
  ShowServing();
  SetSetupEnabled(false);
  // Comes after SetSetupEnabled, which enables this button; a disabled widget cannot take the
  // focus.
  stopButton->setFocus(Qt::OtherFocusReason);
  // Draws the tiles at once instead of after the first 200 ms.
  Tick();
  timer_.start();
}

// Asks the run to stop and returns without waiting. The timer keeps going, and Tick unlocks the
// setup once the run reports its end. Disabling the button keeps the operator from asking twice.
void LineWindow::Stop() {
  if (!run_) return;
  run_->Stop();
  stopButton->setEnabled(false);
  ShowMessage(Text(StoppingNote()), false);
}

// The tiles are drawn before the end is acted on, so the final state of every printer is on
// screen. run_ is kept after the end, because ShowRunEnd still reads from it; the next Start
// replaces it.
void LineWindow::Tick() {
  if (!run_) return;
  const bool ended = run_->UpdateView(view_);
  ShowTiles();
  if (!ended) return;
  timer_.stop();
  // Must come before the focus moves, as the start button is disabled during a run.
  SetSetupEnabled(true);
  ShowRunEnd();
  startButton->setFocus(Qt::OtherFocusReason);
}

// Matches the widgets to the tiles of view_ by index and reuses those that exist, so an ordinary
// tick only updates their content. The layout is redone only when the number of tiles has changed.
void LineWindow::ShowTiles() {
  const std::vector<BenchTile>& tiles = view_.Tiles();
  // Taken before the loops below make the two sizes equal.
  const bool placed = tiles.size() == tiles_.size();
  while (tiles_.size() > tiles.size()) {
    // The selection is dropped before its widget is deleted, or ShowSelected at the end would read
    // a dead tile.
    if (selected_ == tiles_.back()) selected_ = nullptr;
    delete tiles_.back();
    tiles_.pop_back();
  }
  while (tiles_.size() < tiles.size()) {
    auto* tile = new BenchTileWidget(tileHolder_);
    connect(tile, &BenchTileWidget::Selected, this, [this, tile] { ShowSelected(tile); });
    tiles_.push_back(tile);
  }
  for (std::size_t i = 0; i < tiles.size(); ++i) tiles_[i]->SetTile(tiles[i]);
  if (!placed) {
    // Zero makes PlaceTiles see a changed column count; otherwise it would return early and leave
    // new tiles out of the grid.
    columns_ = 0;
    PlaceTiles();
  }
  const BenchTotals& totals = view_.Totals();
  totalsLabel->setText(Text(totals.text));
  elapsedLabel->setText(Text(totals.elapsed));
  // Renews the text of the selected tile, whose printer may have moved on since the last tick.
  ShowSelected(selected_);
}

// Lays the tiles out row by row. With 4 columns, the tile at index 5 goes to row 5 / 4 = 1, column
// 5 % 4 = 1. Called on each resize, it returns early while the column count stays the same. The
// count has to be at least 1, since the index is divided by it.
void LineWindow::PlaceTiles() {
  const int width = tileArea_->viewport()->width();
  const int columns = TileColumns(width, kTileWidth, tileGrid_->spacing());
  if (columns == columns_) return;
  columns_ = columns;
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    // Takes the tile out of the layout without deleting it, so that it can be added at its new
    // cell.
    tileGrid_->removeWidget(tiles_[i]);
    tileGrid_->addWidget(tiles_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
  }
  // The tab order follows the grid, after the setup's controls.
  QWidget* previous = stopButton;
  for (BenchTileWidget* tile : tiles_) {
    setTabOrder(previous, tile);
    previous = tile;
  }
}

void LineWindow::ShowSelected(const BenchTileWidget* tile) {
  selected_ = tile;
  // Without a selection the last text stays on screen; Start clears it.
  if (tile == nullptr) return;
  selectedLabel->setText(Text(SelectedTileText(tile->Tile())));
}

void LineWindow::ShowMessage(const QString& text, bool problem) {
  // An empty style sheet gives the label its normal colour back after a problem.
  messageLabel->setStyleSheet(problem ? QStringLiteral("color: #b00020") : QString());
  messageLabel->setText(text);
}

// Locks the setup for a run and opens it again afterwards. When unlocking, the job's own fields
// are left to JobChanged, since enabling them all would open fields the chosen job does not take.
void LineWindow::SetSetupEnabled(bool enabled) {
  for (QWidget* widget : std::initializer_list<QWidget*>{
           printerTable, portChoice, addButton, removeButton, openButton, saveButton, jobChoice, benchChoice,
           stationChoice, startButton, logDirEdit, logDirButton, dashboardCheck}) {
    widget->setEnabled(enabled);
  }
  if (enabled) {
    JobChanged();
  } else {
    for (QWidget* widget : std::initializer_list<QWidget*>{fileEdit, browseButton, slotChoice, chunkChoice,
                                                           retriesChoice, retryDelayChoice}) {
      widget->setEnabled(false);
    }
  }
  // Comes after the loop because it reads whether the dashboard box is enabled.
  DashboardChanged();
  stopButton->setEnabled(!enabled);
}

// A new width may hold another number of columns.
void LineWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceTiles();
}

void LineWindow::closeEvent(QCloseEvent* event) {
  // A window that goes has nowhere left to say the settings could not be written.
  KeepChoice();
  // Closing ends the run as Stop does; the window goes once every port is closed.
  if (run_) {
    // Stop only asks, so Wait follows and blocks until the run is over; the window stays up for
    // that time.
    run_->Stop();
    run_->Wait();
  }
  QWidget::closeEvent(event);
}

}  // namespace zelt::app::qt
