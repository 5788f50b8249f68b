#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "port/settings.h"

namespace zelt {

// One printer of a multi-printer run: its name on the bench, the port entry it is
// reached through and, optionally, the device that entry opens for it.
struct PrinterSpec {
  std::string label;
  std::string entry;     // upper-case port list entry: "USB", "LPT1", "COM3"
  std::string device;    // empty: the entry's own device
  std::string origin{};  // where it was named, for messages: "bench.txt:3", "--port COM1"

  // What the tables show as the printer's port.
  const std::string& PortText() const { return device.empty() ? entry : device; }
};

// LABEL plus `extension` as a file name (a printer's log, its trace): characters a file
// name should not hold become '_', and a name never starts with '.' nor names a Windows
// device (COM3.log becomes _COM3.log).
std::string LabelFileName(const std::string& label, const std::string& extension);

// The run's settings with this printer's device (and where it was named) in its entry.
Settings SettingsForPrinter(Settings settings, const PrinterSpec& spec);

// A printers file or a list of printers that cannot be used; the text says where.
class PrinterListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The longest label a printers file may give: it names the printer's log file too.
inline constexpr std::size_t kMaxLabelLength = 64;

// "LABEL ENTRY [DEVICE]" a line; blank lines and everything after a '#' outside quotes are
// ignored. A label or device with a space is in double quotes (util/quoted_text.h).
// `source` names the text in messages ("bench.txt").
std::vector<PrinterSpec> ParsePrintersText(const std::string& text, const std::string& source);
std::vector<PrinterSpec> ReadPrintersFile(const std::string& path);

// One printer per --port value; the label is the entry as written in upper case.
std::vector<PrinterSpec> PrintersFromPorts(const std::vector<std::string>& entries);

// Throws PrinterListError, naming both, when two printers share a label, a log file
// (labels that differ only in characters a file name cannot hold, or in case) or a
// port: the same entry without a device, or the same device however it is spelt or
// wherever it comes from (the printers file, ZELT_PORT_<ENTRY>, the settings file;
// "tcp://h:9" and "tcp://H:9/").
void CheckPrintersDistinct(const std::vector<PrinterSpec>& printers, const Settings& settings = {});

}  // namespace zelt
