// The main window on Linux (Qt 6 Widgets), TForm1; its Win32 twin is win32/main_window.

#pragma once

#include <QPalette>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/button_jobs.h"
#include "app/core/handler_guard.h"
#include "app/core/job_buttons.h"
#include "app/core/job_window.h"
#include "app/core/keywords.h"
#include "app/core/message_boxes.h"
#include "app/qt/file_dialogs.h"
#include "app/qt/qt_job_host.h"
#include "port/port_code.h"
#include "port/settings.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTimer;

namespace zelt::app::qt {

class TfrmProgress;

// The OS layer of this platform with the devices the settings name.
QtJobHost::OsPortFactory SystemOsPorts(const Settings& settings);

// The main window on Linux (Qt): the port list, the job buttons, the hidden keywords and
// the status line. Controls sit at fixed places from the top-left corner; the status bar
// follows the bottom edge.
//
// The buttons (captions in control_table.cpp, jobs in button_jobs.h and window_jobs.cpp;
// the Win32 window has the same), with the command line's way to the same job:
//
//   button      caption                    job                         zelt-dl
//   Button1     Download Firmware          DownloadFirmware            firmware FILE [--chunk-size N]
//   Button2     Download DL Firmware       DownloadDlFirmware          dl-firmware FILE
//   Button3     Download True Type Font    DownloadTrueTypeFont        font ENTRY [--slot S]
//   Button4     Download Font Code Table   DownloadFontTable           table FILE [--slot S]
//   Button5     Continue                   DownloadFirmwareRepeatedly  firmware --repeat FILE
//   Button6     Button6                    CrcTestChecksumText         crc-test
//   Button7     Button7                    (nothing)                   -
//   Button8     Change Mode                ChangeMode                  change-mode
//   Button9     Download Binary File       DownloadRawFile             raw FILE
//   Button10    Channel00                  SendRadioPreset             radio --channel 0
//   Button11    Channel25                  SendRadioPreset             radio --channel 25
//   Button12    Channel49                  SendRadioPreset             radio --channel 49
//   Button13    continue read / Stop Read  SendReadSequence            read start / read stop
//   SendButton  SEND                       SendLines                   send [LINE...]
//   Button14    Initializing the Printer   InitializePrinter           init
class TForm1 : public QWidget, private JobWindow {
  Q_OBJECT

 public:
  TForm1(MessageBoxes& boxes, QtJobHost::OsPortFactory makeOsPort, QWidget* parent = nullptr);
  ~TForm1() override;

  // Controls, in the order the window declares them. Qt owns them through the window.
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QFileDialog* dlOpenBin = nullptr;  // the file jobs set its filter and start folder
  QTimer* Timer1 = nullptr;
  QComboBox* cbDownloadTTFont = nullptr;
  QComboBox* cbDownloadTable = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  // dlFont has no member: nothing ever opens it, and QFontDialog cannot be limited to
  // the face-only, scalable-fonts-only choice it stood for.
  QStatusBar* StatusBar1 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QPushButton* Button7 = nullptr;
  QComboBox* Combo_delay01 = nullptr;
  QComboBox* Combo_delay02 = nullptr;
  QComboBox* Combo_size = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QComboBox* Combo_delay03 = nullptr;
  QLabel* Label7 = nullptr;
  QPushButton* Button8 = nullptr;
  QPushButton* Button9 = nullptr;
  QPushButton* Button10 = nullptr;
  QPushButton* Button11 = nullptr;
  QPushButton* Button12 = nullptr;
  QPushButton* Button13 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* SendButton = nullptr;
  QLabel* Label8 = nullptr;
  QPushButton* Button14 = nullptr;

  // The PortCode of the port list's selected entry (see app::SelectedPortCode).
  PortCode SelectedPortCode() const;

  // One character typed on Button1: collects the keywords that reveal hidden buttons.
  void Button1KeyPress(char key);
  const std::string& KeyBuffer() const { return keywords_.Text(); }

  // The status line (one text across the whole bar). It shows the transfers' StatusText,
  // and after a firmware download that text with the CRC behind it.
  void SetStatusLine(const std::string& text);
  // The transfers' byte count: the core's one process-wide text, never a copy.
  const std::string& StatusText() const;

  // Moves the bottom edge; the top-left corner stays where it is.
  void setClientHeight(int height);

  // 400 x 260 outer pixels, centred on the desktop.
  void ApplyStartGeometry();

  // The progress window, created by FormCreate and owned by this window.
  TfrmProgress* frmProgress = nullptr;

  // The radio module's four-digit password (settings.ini [radio] password); empty:
  // the presets are refused.
  void SetRadioPassword(const std::string& password) { radioPassword_ = password; }
  // Who answers the open dialog; the dialog itself unless set.
  void SetFileDialogs(FileDialogs& dialogs) { host_.SetFileDialogs(dialogs); }

  TransferHost& Host() { return host_; }
  MessageBoxes& Boxes() { return boxes_; }
  // Held while a port job runs; the job buttons ignore clicks meanwhile and look disabled.
  const JobLock& Jobs() const { return buttons_.Lock(); }

 public slots:
  void Button1Click();
  void Timer1Timer();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void Button10Click();
  void Button11Click();
  void Button12Click();
  void Button13Click();
  void SendButtonClick();
  void Button14Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // During a port job: asks whether to stop it and close (see JobButtons).
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  void ConnectHandlers();
  void FormCreate();
  void PlaceStatusBar();

  // The job of a button, run on this window's controls; the handlers above are each one
  // of these.
  void RunJob(WindowJob job);

  // JobWindow: the controls as the button jobs see them.
  std::string ControlText(std::string_view control) const override;
  int SelectedIndex(std::string_view combo) const override;
  std::vector<std::string> MemoLines(std::string_view memo) const override;
  void SetCaption(std::string_view control, std::string_view caption) override;
  void SetEnabled(std::string_view control, bool enabled) override;
  void SetLooksLocked(std::string_view control, bool locked) override;
  std::optional<FontChoice> ChooseFont() override;
  void ClearFontChoice() override;

  MessageBoxes& boxes_;
  QtJobHost host_;
  JobButtons buttons_;
  std::map<QWidget*, QPalette> unlockedPalettes_;
  std::string radioPassword_;
  KeywordBuffer keywords_;
  bool shownBefore_ = false;
};

}  // namespace zelt::app::qt
