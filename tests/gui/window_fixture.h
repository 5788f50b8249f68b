#pragma once

// What the window tests share: the main window under test with its message boxes
// recorded, built on the port devices the test chooses.

#include <QComboBox>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QWidget>
#include <QtTest>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/main_window.h"
#include "gui/recording_message_boxes.h"
#include "port/settings.h"
#include "support/bytes.h"

namespace zelt::test {

// "COM1 115200" in the port list.
inline constexpr int kCom1Index = 2;

// Counts how often a widget is disabled and enabled again.
class EnabledChanges : public QObject {
 public:
  explicit EnabledChanges(QWidget* widget) { widget->installEventFilter(this); }
  QList<bool> states;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) states << static_cast<QWidget*>(watched)->isEnabled();
    return false;
  }
};

// The base of a window test class: the window in form_, the boxes it showed in boxes_.
class WindowFixture : public QObject {
 protected:
  // A window on the ports `makeOsPort` opens, shown and active.
  void MakeForm(app::qt::QtJobHost::OsPortFactory makeOsPort) {
    form_.reset();
    form_ = std::make_unique<app::qt::TForm1>(boxes_, std::move(makeOsPort));
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }

  // A window on the system's ports whose COM1 opens `com1Device`, with COM1 selected.
  void MakeFormOnCom1(const std::string& com1Device) {
    Settings settings;
    settings.portDevices["COM1"] = com1Device;
    MakeFormOnCom1(settings);
  }

  // A window on the system's ports as `settings` set them, with COM1 selected.
  void MakeFormOnCom1(const Settings& settings) {
    form_.reset();
    form_ = std::make_unique<app::qt::TForm1>(boxes_, app::qt::SystemOsPorts(settings));
    if (fileDialogs_ != nullptr) form_->SetFileDialogs(*fileDialogs_);
    form_->ComboBox1->setCurrentIndex(kCom1Index);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  RecordingMessageBoxes boxes_;
  std::unique_ptr<app::qt::TForm1> form_;
  app::qt::FileDialogs* fileDialogs_ = nullptr;  // the file choice answered by the test, if set
};

}  // namespace zelt::test
