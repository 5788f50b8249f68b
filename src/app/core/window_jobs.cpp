/*
 * Connects button clicks to the transfer jobs. PressButton looks up the control's job and hands it
 * to the caller's callback, either through the job lock or only guarded against exceptions.
 * RunWindowJob takes such a job, reads its input from the window's controls and passes it on with
 * the host. Jobs that change a button while they run get a callback into the window.
 */
#include "app/core/window_jobs.h"

#include <optional>

#include "port/port_entries.h"
#include "transfer/checksums/crc_ccitt.h"
#include "transfer/direct_commands.h"
#include "transfer/firmware_jobs.h"
#include "transfer/font_jobs.h"
#include "transfer/radio_jobs.h"

namespace zelt::app {
namespace {

void SendRadioPresetOf(JobWindow& window, TransferHost& host, std::string_view button, RadioChannel channel,
                       const std::string& radioPassword) {
  // The callback keeps button as a view, so the name must outlive the job; the callers below pass
  // string literals.
  SendRadioPreset(host, channel, radioPassword,
                  [&window, button](bool busy) { window.SetEnabled(button, !busy); });
}

}  // namespace

PortCode SelectedPortCode(const JobWindow& window) {
  const int index = window.SelectedIndex("ComboBox1");
  const auto& entries = PortEntries();
  // The lower bound is tested before the cast, because -1 as std::size_t would be a huge index.
  if (index >= 0 && index < static_cast<int>(entries.size()))
    return entries[static_cast<std::size_t>(index)].code;
  return index;
}

void RunWindowJob(WindowJob job, JobWindow& window, TransferHost& host, const std::string& radioPassword) {
  switch (job) {
    case WindowJob::Firmware: DownloadFirmware(host, ParseChunkSize(window.ControlText("Combo_size"))); break;
    case WindowJob::DlFirmware: DownloadDlFirmware(host); break;
    case WindowJob::TrueTypeFont: {
      const std::optional<FontChoice> choice = window.ChooseFont();
      // Without a choice nothing is sent, and the window's font choice is left as it is.
      if (!choice) return;
      DownloadTrueTypeFont(host, *choice, window.SelectedIndex("cbDownloadTTFont"));
      window.ClearFontChoice();  // used up, whatever became of the download
      break;
    }
    case WindowJob::FontTable: DownloadFontTable(host, window.SelectedIndex("cbDownloadTable")); break;
    case WindowJob::RepeatedFirmware:
      DownloadFirmwareRepeatedly(
          host, [&window](int pass) { window.SetCaption("Button5", ContinueCaption(pass)); });
      break;
    case WindowJob::CrcTest: host.ShowMessage(CrcTestChecksumText()); break;
    case WindowJob::Nothing: break;  // Button7 has never had anything to do
    case WindowJob::ChangeMode: ChangeMode(host); break;
    case WindowJob::RawFile: DownloadRawFile(host); break;
    case WindowJob::RadioChannel00:
      SendRadioPresetOf(window, host, "Button10", RadioChannel::Channel00, radioPassword);
      break;
    case WindowJob::RadioChannel25:
      SendRadioPresetOf(window, host, "Button11", RadioChannel::Channel25, radioPassword);
      break;
    case WindowJob::RadioChannel49:
      SendRadioPresetOf(window, host, "Button12", RadioChannel::Channel49, radioPassword);
      break;
    case WindowJob::ReadSequence: {
      // Button13's caption tells whether this click starts or stops the reading. It is read before
      // the job and changed only on JobResult::Done, so after any other result the next click
      // sends the same sequence again.
      const bool stopping = ReadButtonStops(window.ControlText("Button13"));
      const JobResult result =
          SendReadSequence(host, stopping ? ReadSequence::Stop : ReadSequence::Start,
                           [&window](bool busy) { window.SetEnabled("Button13", !busy); });
      if (result == JobResult::Done) window.SetCaption("Button13", ReadButtonCaptionAfter(stopping));
      break;
    }
    case WindowJob::SendLines: SendLines(host, window.MemoLines("Memo1")); break;
    case WindowJob::InitializePrinter: InitializePrinter(host); break;
  }
}

bool PressButton(std::string_view control, JobLock& jobs, MessageBoxes& boxes,
                 const std::function<void(WindowJob)>& run) {
  const std::optional<ButtonJob> button = JobOfButton(control);
  if (!button) return false;
  const WindowJob job = button->job;
  if (button->usesPort) {
    // The lambda holds run by reference, so it must be called before PressButton returns.
    jobs.RunJob(boxes, [&run, job] { run(job); });
  } else {
    RunGuarded(boxes, [&run, job] { run(job); });
  }
  // True says only that the control has a job, not that the job ran or succeeded.
  return true;
}

}  // namespace zelt::app
