#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace zelt::cli {

// One printer of a multi-printer run: its name on the bench, the port entry it is
// reached through and, optionally, the device that entry opens for it.
struct PrinterSpec {
  std::string label;
  std::string entry;   // upper-case port list entry: "USB", "LPT1", "COM3"
  std::string device;  // empty: the entry's own device
  std::string origin;  // "bench.txt:3" for a printer from a printers file

  // What the tables show as the printer's port.
  const std::string& PortText() const { return device.empty() ? entry : device; }
};

// A printers file or a list of printers that cannot be used; the text says where.
class PrinterListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "LABEL ENTRY [DEVICE]" a line; blank lines and everything after '#' are ignored.
// `source` names the text in messages ("bench.txt").
std::vector<PrinterSpec> ParsePrintersText(const std::string& text, const std::string& source);
std::vector<PrinterSpec> ReadPrintersFile(const std::string& path);

// One printer per --port value; the label is the entry as written in upper case.
std::vector<PrinterSpec> PrintersFromPorts(const std::vector<std::string>& entries);

// Throws PrinterListError when two printers share a label or a port (the same entry
// without a device, or the same device however it is spelt).
void CheckPrintersDistinct(const std::vector<PrinterSpec>& printers);

}  // namespace zelt::cli
