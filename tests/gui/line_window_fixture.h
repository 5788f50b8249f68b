#pragma once

// What the production line's window tests share: a scratch folder for the virtual
// printers' links, firmware images, and the window over a printers file.

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/bench_session.h"
#include "app/qt/line_window.h"
#include "port/settings.h"

namespace zelt::test {

class LineWindowFixture : public QObject {
 protected:
  std::string Path(const std::string& name) const {
    return folder_.filePath(QString::fromStdString(name)).toStdString();
  }

  // A firmware image of `size` bytes with no run of equal bytes, in the scratch folder.
  std::string Firmware(std::size_t size) const {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const std::string path = Path("image.bin");
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }

  // The window on the system's ports, shown and active, with the printers of a printers
  // file made of `printers` ("label ENTRY device" lines) and `image` as the file to send;
  // null (the test fails) when it cannot be made.
  std::unique_ptr<app::qt::LineWindow> WindowOn(const std::string& printers, const std::string& image) {
    const std::string list = Path("printers.txt");
    std::ofstream(list) << printers;
    auto window = std::make_unique<app::qt::LineWindow>(Settings{}, app::SystemBench);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
    if (!window->OpenPrintersFile(QString::fromStdString(list))) return nullptr;
    window->fileEdit->setText(QString::fromStdString(image));
    return window;
  }

  // Whether this process still holds the device behind a virtual printer's link open.
  static bool HoldsDevice(const std::string& device) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
      if (std::filesystem::read_symlink(fd.path(), error) == device) return true;
    }
    return false;
  }

  QTemporaryDir folder_;
};

}  // namespace zelt::test
