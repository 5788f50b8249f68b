// The production line run from its window, for bench/run.sh: the printers of a printers
// file, a firmware image, Start, as an operator does it; the program ends when the window
// shows the run's end. The window is the product's own, redrawing its tiles from the
// board on its timer while the printers' workers send.
//   zelt_line_window_bench PRINTERS_FILE FIRMWARE_FILE
// Prints "cpu_during_run SECONDS" (user + system CPU of the whole process from Start to
// the end) and the window's totals line; exit status 0 when every printer is done.

#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/core/bench_session.h"
#include "app/qt/line_window.h"
#include "port/settings.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zelt_line_window_bench PRINTERS_FILE FIRMWARE_FILE\n");
    return 2;
  }
  QApplication application(argc, argv);
  zelt::app::qt::LineWindow window(zelt::Settings{}, zelt::app::SystemBench);
  if (!window.OpenPrintersFile(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "%s\n", qPrintable(window.messageLabel->text()));
    return 1;
  }
  window.fileEdit->setText(QString::fromLocal8Bit(argv[2]));
  window.show();

  double startCpu = 0;
  double endCpu = 0;
  bool started = false;
  QTimer::singleShot(0, &window, [&] {
    startCpu = CpuSeconds();
    window.startButton->click();
    started = window.Running();
    if (!started) {
      std::fprintf(stderr, "%s\n", qPrintable(window.messageLabel->text()));
      QApplication::exit(1);
    }
  });
  // The run has ended once the window has shown its end (it stops its own timer then).
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &window, [&] {
    if (!started || window.Running()) return;
    endCpu = CpuSeconds();
    QApplication::exit(0);
  });
  watch.start(100);
  if (QApplication::exec() != 0) return 1;

  std::printf("cpu_during_run %.3f\n%s\n", endCpu - startCpu, qPrintable(window.totalsLabel->text()));
  const auto& totals = window.View().Totals();
  return totals.done == totals.printers ? 0 : 1;
}
