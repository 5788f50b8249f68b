#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelt::app {

// What a button of the main window does when pressed.
enum class WindowJob {
  Firmware,           // Button1
  DlFirmware,         // Button2
  TrueTypeFont,       // Button3
  FontTable,          // Button4
  RepeatedFirmware,   // Button5
  CrcTest,            // Button6
  Nothing,            // Button7
  ChangeMode,         // Button8
  RawFile,            // Button9
  RadioChannel00,     // Button10
  RadioChannel25,     // Button11
  RadioChannel49,     // Button12
  ReadSequence,       // Button13
  SendLines,          // SendButton
  InitializePrinter,  // Button14
};

struct ButtonJob {
  std::string_view button;
  WindowJob job;
  // Opens a port: runs under the one-job lock, so a click meanwhile is ignored.
  bool usesPort;
};

const std::vector<ButtonJob>& ButtonJobs();

// The job of the button of that name; nothing for a control that is no job button.
std::optional<ButtonJob> JobOfButton(std::string_view button);

// Button5 counts the passes of the repeated firmware download: its caption as the job
// reports pass `pass` starting is "Continue " and pass + 1.
std::string ContinueCaption(int pass);

// Button13 toggles between starting and stopping the printer's read sequence.
inline constexpr std::string_view kContinueReadCaption = "continue read";
inline constexpr std::string_view kStopReadCaption = "Stop Read";

// Whether pressing Button13 with this caption stops the read sequence.
bool ReadButtonStops(std::string_view caption);
// The caption after a sequence that was sent in full; unchanged otherwise.
std::string_view ReadButtonCaptionAfter(bool stopped);

}  // namespace zelt::app
