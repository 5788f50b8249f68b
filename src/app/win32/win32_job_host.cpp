/*
 * Carries out a job's requests on the windows: it pumps messages, asks for a file, and updates the
 * progress strip and the status line. The countdown runs apart from its caller: StartCountdown
 * prepares the strip and starts a timer, and each Timer1Timer call advances it until the last one
 * stops the timer and hides the strip. The window handles and the progress pointer in windows_ are
 * used unchecked, so they must be set first.
 */
#include "app/win32/win32_job_host.h"

#include <commctrl.h>
#include <commdlg.h>

#include <vector>

#include "app/core/control_table.h"
#include "app/win32/message_pump.h"
#include "app/win32/wide_text.h"

namespace zelt::app::win32 {
namespace {

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A result equal to the buffer size means the path was cut off, so the buffer doubles and the
  // call is repeated. A failure returns 0, which ends the loop and yields an empty folder.
  while (length == path.size()) {
    path.resize(path.size() * 2);
    length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  }
  path.resize(length);
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

// Turns "Text|*.txt|All|" into Text, NUL, *.txt, NUL and a closing NUL. The pair with the empty
// pattern is skipped, since two NULs in a row would end the list early; a last part without a
// partner is dropped.
std::wstring OpenDialogFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::wstring result;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i + 1].empty()) continue;
    result += Wide(parts[i]) + L'\0' + Wide(parts[i + 1]) + L'\0';
  }
  return result + L'\0';
}

void Win32JobHost::ProcessMessages() {
  ProcessPendingMessages();
  // Checked after pumping, so a stop requested by a handler that just ran takes effect in this
  // same call.
  ThrowIfStopRequested();
}

std::optional<std::string> Win32JobHost::ChooseFile(const std::string& filter) {
  // The dialog structure keeps only pointers, so these strings must live until GetOpenFileNameW
  // returns.
  const std::wstring filterText = OpenDialogFilter(filter);
  const std::wstring folder = ProgramFolder();
  std::wstring file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = windows_.main;
  dialog.lpstrFilter = filterText.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  // Cuts the buffer at the terminator; otherwise the result would carry the unused NULs.
  file.resize(wcslen(file.c_str()));
  return Narrow(file);
}

void Win32JobHost::ShowProgress() { windows_.progress->Show(); }

void Win32JobHost::HideProgress() { windows_.progress->Hide(); }

void Win32JobHost::SetProgressColor(GaugeColor color) {
  windows_.progress->SetForeColor(color == GaugeColor::Red ? RGB(255, 0, 0) : RGB(0, 0, 255));
}

void Win32JobHost::SetProgressMax(std::int64_t value) { windows_.progress->SetMaxValue(value); }

void Win32JobHost::SetProgress(std::int64_t value) { windows_.progress->SetProgress(value); }

std::int64_t Win32JobHost::Progress() { return windows_.progress->Range().Progress(); }

void Win32JobHost::SetStatusLine(const std::string& text) {
  // SendMessageW returns only after the text is handled, so the temporary wide string lives long
  // enough.
  SendMessageW(windows_.statusBar, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Wide(text).c_str()));
  UpdateWindow(windows_.statusBar);
}

// Progress 0, MaxValue 5, red, Timer1 at 1000 ms, show, enable Timer1; returns at once.
void Win32JobHost::StartCountdown() {
  windows_.progress->SetProgress(0);
  windows_.progress->SetMaxValue(kCountdownSeconds);
  windows_.progress->SetForeColor(RGB(255, 0, 0));
  windows_.progress->Show();
  // Starting again while the timer runs replaces it, as the window and id are the same.
  SetTimer(windows_.main, kTimer1Id, static_cast<UINT>(kCountdownTickMs), nullptr);
}

void Win32JobHost::Timer1Timer() {
  ProgressWindow& progress = *windows_.progress;
  progress.SetProgress(progress.Range().Progress() + 1);
  // With a maximum of 5, ticks one to four leave the strip up; the fifth makes the progress 5,
  // which is above 4, and ends the countdown.
  if (progress.Range().Progress() > progress.Range().MaxValue() - 1) {
    KillTimer(windows_.main, kTimer1Id);
    progress.Hide();
  }
}

}  // namespace zelt::app::win32
