/*
 * Carries out a job's requests on the main window's widgets. Attach must have supplied the widgets
 * before a file job runs, since the methods use the pointers unchecked. A running job calls
 * ProcessMessages to keep the window alive, and that call is also where a requested stop
 * interrupts it.
 */
#include "app/qt/qt_job_host.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QStatusBar>
#include <QTimer>

#include "app/qt/countdown.h"
#include "app/qt/name_filters.h"
#include "app/qt/progress_window.h"

namespace zelt::app::qt {

void QtJobHost::ProcessMessages() {
  QCoreApplication::processEvents();
  // Checked after the events, so a stop that one of them asked for takes effect in this call, not
  // the next.
  ThrowIfStopRequested();
}

std::optional<std::string> QtJobHost::ChooseFile(const std::string& filter) {
  QFileDialog& dialog = *widgets_.openDialog;
  // One dialog serves all file jobs, so each call sets everything again; otherwise the previous
  // job's filter and last folder would remain.
  dialog.setOptions({});
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(NameFilters(filter));
  dialog.setDirectory(QCoreApplication::applicationDirPath());
  std::optional<std::string> chosen = fileDialogs_->Execute(dialog);
  HideNameCompletion(dialog);
  return chosen;
}

void QtJobHost::ShowProgress() { widgets_.progress->show(); }

void QtJobHost::HideProgress() { widgets_.progress->hide(); }

void QtJobHost::SetProgressColor(GaugeColor color) {
  widgets_.progress->ggProgress->SetForeColor(color == GaugeColor::Red ? Qt::red : Qt::blue);
}

void QtJobHost::SetProgressMax(std::int64_t value) { widgets_.progress->ggProgress->SetMaxValue(value); }

void QtJobHost::SetProgress(std::int64_t value) { widgets_.progress->ggProgress->SetProgress(value); }

std::int64_t QtJobHost::Progress() { return widgets_.progress->ggProgress->Progress(); }

void QtJobHost::SetStatusLine(const std::string& text) {
  // No timeout is given, so the text stays until another message replaces it.
  widgets_.statusBar->showMessage(QString::fromLocal8Bit(text));
}

// The qualifier is needed: inside the class the plain name finds this member, not the free
// function.
void QtJobHost::StartCountdown() { qt::StartCountdown(*widgets_.progress, *widgets_.countdownTimer); }

}  // namespace zelt::app::qt
