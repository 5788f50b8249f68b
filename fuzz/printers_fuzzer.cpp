// libFuzzer entry for the printers file: any text is read or refused with a message
// naming the file, and every printer read has a label within the cap and a known entry.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "line/printer_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<zelt::PrinterSpec> printers;
  try {
    printers = zelt::ParsePrintersText(text, "bench.txt");
  } catch (const zelt::PrinterListError& error) {
    if (std::string(error.what()).find("bench.txt") == std::string::npos) std::abort();  // says where
    return 0;
  }
  for (const zelt::PrinterSpec& printer : printers) {
    if (printer.label.empty() || printer.label.size() > zelt::kMaxLabelLength) std::abort();
    if (printer.entry.empty()) std::abort();
    for (const char c : printer.entry) {
      if (std::islower(static_cast<unsigned char>(c)) != 0) std::abort();  // entries are upper case
    }
    if (printer.origin.rfind("bench.txt:", 0) != 0) std::abort();
  }
  try {
    zelt::CheckPrintersDistinct(printers);
  } catch (const zelt::PrinterListError&) {
    // Two printers on one port or one log: refused, as it should be.
  }
  return 0;
}
