/*
 * Turns printers-file text or --port values into PrinterSpec lists and rejects lists in which two
 * printers clash. ReadPrintersFile loads the text, and ParsePrintersText splits and checks it line
 * by line, throwing PrinterListError at the first bad one. Neither way of building a list looks
 * for duplicates, so CheckPrintersDistinct has to run on the finished list.
 */
#include "cli/line/printer_spec.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "net/tcp_device.h"
#include "port/port_entries.h"

namespace zelt::cli {
namespace {

// The upper-case entry, or empty when the port list has no such entry.
std::string KnownEntry(const std::string& text) {
  const auto code = PortCodeForEntry(text);
  if (!code) return {};
  for (const PortEntry& entry : PortEntries()) {
    if (entry.code == *code) return entry.name;
  }
  return {};
}

// The same device under any spelling: a link and its target, "./x" and "x".
std::string DeviceKey(const std::string& device) {
  std::error_code error;
  // The error_code overload keeps an unresolvable path from throwing; the text as given then
  // serves as the key.
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(device, error);
  return error ? device : canonical.string();
}

}  // namespace

std::vector<PrinterSpec> ParsePrintersText(const std::string& text, const std::string& source) {
  std::vector<PrinterSpec> printers;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Cut before splitting, so a '#' ends the line even inside a word: "B2 COM3 #left" leaves two
    // fields. Splitting at white space also drops the CR of a CR LF.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.empty()) continue;
    const std::string where = source + ":" + std::to_string(number) + ": ";
    if (fields.size() < 2 || fields.size() > 3) {
      throw PrinterListError(where + "expected LABEL ENTRY [DEVICE], found " + std::to_string(fields.size()) +
                             " field" + (fields.size() == 1 ? "" : "s"));
    }
    const std::string entry = KnownEntry(fields[1]);
    if (entry.empty()) {
      throw PrinterListError(where + "unknown port entry '" + fields[1] + "' (USB, LPT1, COM1 ... COM8)");
    }
    // Parsed here only to report a bad address with its line number; the spec keeps the device
    // text as written.
    if (fields.size() == 3 && IsTcpDevice(fields[2])) {
      if (const TcpAddressParse parsed = ParseTcpDevice(fields[2]); !parsed.address) {
        throw PrinterListError(where + parsed.problem);
      }
    }
    printers.push_back({fields[0], entry, fields.size() == 3 ? fields[2] : std::string(),
                        source + ":" + std::to_string(number)});
  }
  if (printers.empty()) throw PrinterListError(source + ": names no printer");
  return printers;
}

std::vector<PrinterSpec> ReadPrintersFile(const std::string& path) {
  std::error_code error;
  // Tested first because on POSIX a folder may open as a stream and fail only when read, which
  // would look like an empty list.
  if (std::filesystem::is_directory(path, error)) {
    throw PrinterListError("The printers file \"" + path +
                           "\" is a folder; name a file (LABEL ENTRY [DEVICE] a line)");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) throw PrinterListError("Cannot read the printers file \"" + path + "\"");
  std::ostringstream text;
  text << file.rdbuf();
  return ParsePrintersText(text.str(), path);
}

std::vector<PrinterSpec> PrintersFromPorts(const std::vector<std::string>& entries) {
  std::vector<PrinterSpec> printers;
  for (const std::string& text : entries) {
    const std::string entry = KnownEntry(text);
    printers.push_back({entry, entry, {}});
  }
  return printers;
}

void CheckPrintersDistinct(const std::vector<PrinterSpec>& printers) {
  std::map<std::string, const PrinterSpec*> labels;
  std::map<std::string, const PrinterSpec*> ports;
  for (const PrinterSpec& printer : printers) {
    // The prefixes keep an entry and a device of the same text apart. Two entries that open the
    // same device clash, while one entry used with two different devices does not.
    const std::string key =
        printer.device.empty() ? "entry:" + printer.entry : "device:" + DeviceKey(printer.device);
    // Tested before the labels, so USB given twice through --port is reported as a shared port
    // although its labels match too.
    if (auto [seen, fresh] = ports.emplace(key, &printer); !fresh) {
      throw PrinterListError("The port " + printer.PortText() + " is named twice ('" + seen->second->label +
                             "' and '" + printer.label + "'): each printer needs a port of its own");
    }
    if (auto [seen, fresh] = labels.emplace(printer.label, &printer); !fresh) {
      throw PrinterListError("The label '" + printer.label + "' names two printers");
    }
  }
}

}  // namespace zelt::cli
