#include "app/window_job_host.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QStatusBar>
#include <QTimer>

#include "app/name_filters.h"
#include "app/progress/countdown.h"
#include "app/progress/progress.h"

namespace zelt::app {

void WindowJobHost::ProcessMessages() { QCoreApplication::processEvents(); }

std::optional<std::string> WindowJobHost::ChooseFile(const std::string& filter) {
  QFileDialog& dialog = *widgets_.openDialog;
  dialog.setOptions({});
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(NameFilters(filter));
  dialog.setDirectory(QCoreApplication::applicationDirPath());
  std::optional<std::string> chosen = fileDialogs_->Execute(dialog);
  HideNameCompletion(dialog);
  return chosen;
}

void WindowJobHost::ShowProgress() { widgets_.progress->show(); }

void WindowJobHost::HideProgress() { widgets_.progress->hide(); }

void WindowJobHost::SetProgressColor(GaugeColor color) {
  widgets_.progress->ggProgress->SetForeColor(color == GaugeColor::Red ? Qt::red : Qt::blue);
}

void WindowJobHost::SetProgressMax(std::int64_t value) { widgets_.progress->ggProgress->SetMaxValue(value); }

void WindowJobHost::SetProgress(std::int64_t value) { widgets_.progress->ggProgress->SetProgress(value); }

std::int64_t WindowJobHost::Progress() { return widgets_.progress->ggProgress->Progress(); }

void WindowJobHost::SetStatusLine(const std::string& text) {
  widgets_.statusBar->showMessage(QString::fromLocal8Bit(text));
}

void WindowJobHost::StartCountdown() { zelt::StartCountdown(*widgets_.progress, *widgets_.countdownTimer); }

}  // namespace zelt::app
