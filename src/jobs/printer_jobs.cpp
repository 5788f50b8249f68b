/*
 * Binds each printer job's arguments into a function and hands it to the job runners, which return
 * the exit status. Downloads go through RunFileJob, so the host can serve the file, and commands
 * without a file through RunDirectJob. A font is first resolved to a name and path, and the
 * repeated firmware run does its own preparing, printing and exit status because it has many
 * passes to report.
 */
#include "jobs/printer_jobs.h"

#include <filesystem>
#include <optional>

#include "fonts/font_catalog.h"
#include "jobs/font_file_entry.h"
#include "jobs/job_exit.h"
#include "jobs/job_runs.h"
#include "transfer/firmware_jobs.h"
#include "transfer/font_jobs.h"
#include "transfer/radio_jobs.h"
#include "util/file_path.h"

namespace zelt {
namespace {

std::string Passes(int count) { return std::to_string(count) + (count == 1 ? " pass" : " passes"); }

// The entry as the font list names it (the first of that name), else a font file that
// need not be installed.
std::optional<FontChoice> ChooseFont(JobRunHost& host, const std::string& wanted) {
  // An installed entry wins over a file of the same name. The file is tried even when the font
  // list could not be had, so a missing list fails only a name that is no file either.
  const auto entries = SystemFontCatalog()->List();
  if (entries) {
    if (const auto entry = FindFontEntry(*entries, wanted)) return FontChoice{entry->name, entry->path};
  }
  std::error_code error;
  // The error_code overload gives false for a path that cannot be examined, where the other
  // overload would throw.
  if (std::filesystem::is_regular_file(FilePath(wanted), error)) {
    const FontEntry entry = UninstalledFontEntry(wanted);
    return FontChoice{entry.name, entry.path};
  }
  if (!entries) {
    host.ReportFailure(kCantOpenFont, {});
  } else {
    host.ReportFailure("No installed font is listed as '" + wanted +
                           "' and no such file exists (zelt-dl fonts lists the entry names)",
                       {});
  }
  return std::nullopt;
}

}  // namespace

int RunFirmwareJob(JobRunHost& host, const std::string& file, int chunkSize) {
  return RunFileJob(host, "firmware", file, [&host, chunkSize] { return DownloadFirmware(host, chunkSize); });
}

int RunFirmwareRepeatedly(JobRunHost& host, const std::string& file) {
  PrepareFileJob(host, "firmware", file);
  int passesDone = 0;
  int passesPrinted = 0;
  int currentPass = 0;
  // Prints a status line for each pass finished since the last call. With passesDone at 3 and
  // passesPrinted at 2 it prints one line, and a second call prints none, so it can be called at
  // each pass start and again at the end without repeating a line.
  const auto printCompletedPasses = [&] {
    for (; passesPrinted < passesDone; ++passesPrinted) host.PrintStatusLine();
  };
  const auto onPass = [&](int pass) {
    // The finished pass must be printed before the job is renumbered, or its line would come out
    // under the next pass's number.
    printCompletedPasses();
    currentPass = pass;
    host.SetProgressJob("firmware", pass);
    host.Inform("Pass " + std::to_string(pass));
  };

  const std::optional<JobResult> result = RunInterruptibly(
      host, [&] { return DownloadFirmwareRepeatedly(host, onPass, &passesDone); },
      [&] {
        printCompletedPasses();
        // With 2 passes done and currentPass 2, the stop came between passes: "Interrupted after
        // pass 2". With 2 done and currentPass 3, the third was under way: "Interrupted during
        // pass 3 (cut short)", and still 2 passes completed.
        const std::string when =
            passesDone == currentPass
                ? "Interrupted after pass " + std::to_string(currentPass)
                : "Interrupted during pass " + std::to_string(currentPass) + " (cut short)";
        return when + ": " + Passes(passesDone) + " completed; the port is closed";
      });
  // A stop request is the usual way to end this run, so one whole pass is enough for success; with
  // none completed it counts as failed.
  if (!result) return passesDone > 0 ? kExitDone : kExitFailed;
  printCompletedPasses();
  if (*result == JobResult::Done) {
    host.Tell(Passes(passesDone) + " completed; the port no longer opens");
  }
  return ExitCodeFor(*result);
}

int RunDlFirmwareJob(JobRunHost& host, const std::string& file) {
  return RunFileJob(host, "dl-firmware", file, [&host] { return DownloadDlFirmware(host); });
}

int RunFontJob(JobRunHost& host, const std::string& entry, int slot) {
  const std::optional<FontChoice> choice = ChooseFont(host, entry);
  if (!choice) return kExitFailed;
  return RunChosenFontJob(host, *choice, slot);
}

// The job captures `choice` by reference, which holds because RunFileJob runs it before returning.
int RunChosenFontJob(JobRunHost& host, const FontChoice& choice, int slot) {
  return RunFileJob(host, "font", choice.path,
                    [&host, &choice, slot] { return DownloadTrueTypeFont(host, choice, slot); });
}

int RunTableJob(JobRunHost& host, const std::string& file, int slot) {
  return RunFileJob(host, "table", file, [&host, slot] { return DownloadFontTable(host, slot); });
}

int RunRawJob(JobRunHost& host, const std::string& file) {
  return RunFileJob(host, "raw", file, [&host] { return DownloadRawFile(host); });
}

int RunInitJob(JobRunHost& host) {
  return RunDirectJob(host, [&host] { return InitializePrinter(host); });
}

int RunChangeModeJob(JobRunHost& host) {
  return RunDirectJob(host, [&host] { return ChangeMode(host); });
}

int RunSendJob(JobRunHost& host, const std::vector<std::string>& lines) {
  return RunDirectJob(host, [&host, &lines] { return SendLines(host, lines); });
}

int RunReadJob(JobRunHost& host, ReadSequence sequence) {
  return RunDirectJob(host, [&host, sequence] { return SendReadSequence(host, sequence); });
}

int RunRadioJob(JobRunHost& host, int channel, const std::string& password) {
  return RunDirectJob(host, [&host, channel, &password] {
    return SendRadioPreset(host, *RadioChannelFromNumber(channel), password);
  });
}

}  // namespace zelt
