#include "app/qt/font_choice_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace zelt::app::qt {
namespace {

// The window system activates a newly shown window a little later; until it has had
// that chance, the window that was active before (the main window) does not count as
// "another window".
constexpr int kActivationGraceMs = 1000;

bool ChoiceComplete() { return !SelectedFontName().empty() && !SelectedFontFile().empty(); }

// Active as far as this program is concerned: no other window of the program has
// taken the focus. Switching to another program does not end the wait.
bool IsActiveDialog(const TForm2& form) {
  const QWidget* active = QApplication::activeWindow();
  return form.isVisible() && (active == &form || active == nullptr);
}

void PumpOnce() {
  QApplication::processEvents(QEventLoop::AllEvents);
  QThread::msleep(1);
}

}  // namespace

std::optional<FontChoice> WaitForFontChoice(TForm2& form) {
  form.show();
  form.raise();
  form.activateWindow();
  form.FillFontList();

  QElapsedTimer grace;
  grace.start();
  while (form.isVisible() && QApplication::activeWindow() != &form && grace.elapsed() < kActivationGraceMs) {
    PumpOnce();
  }
  while (!ChoiceComplete() && IsActiveDialog(form)) PumpOnce();

  if (!ChoiceComplete()) {
    ClearSelectedFont();
    return std::nullopt;
  }
  return FontChoice{SelectedFontName(), SelectedFontPath()};
}

}  // namespace zelt::app::qt
