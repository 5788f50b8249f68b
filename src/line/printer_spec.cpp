#include "line/printer_spec.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "net/tcp_device.h"
#include "port/port_device.h"
#include "port/port_entries.h"
#include "util/file_path.h"
#include "util/quoted_text.h"
#include "util/utf8_text.h"

namespace zelt {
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

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The same device under any spelling: a link and its target, "./x" and "x"; a network
// printer by its host (in any case) and port, with or without a trailing slash.
std::string DeviceKey(const std::string& device) {
  if (IsTcpDevice(device)) {
    std::string text = device;
    while (text.size() > 6 && text.back() == '/') text.pop_back();
    const TcpAddressParse parsed = ParseTcpDevice(text);
    if (parsed.address) return "tcp:" + Lower(FormatHostPort(*parsed.address));
    return device;
  }
  std::error_code error;
  const std::filesystem::path canonical =
      std::filesystem::weakly_canonical(std::filesystem::absolute(FilePath(device), error), error);
  return error ? device : PathText(canonical);
}

// Windows opens a device for a file named CON, NUL, COM3 or LPT1, whatever follows the
// first dot: a printer labelled "COM3" would get its log written to the port. The same
// names change everywhere, so a bench file keeps its log names on every system.
bool NamesWindowsDevice(const std::string& name) {
  const std::string stem = Lower(name.substr(0, name.find('.')));
  static const std::set<std::string> kDevices = {"con", "prn", "aux", "nul"};
  if (kDevices.count(stem) != 0) return true;
  return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::vector<PrinterSpec> ParsePrintersText(const std::string& text, const std::string& source) {
  std::vector<PrinterSpec> printers;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string where = source + ":" + std::to_string(number) + ": ";
    const std::optional<std::vector<std::string>> words = SplitWords(line);
    if (!words) throw PrinterListError(where + "a quote that does not close, or a word right after one");
    const std::vector<std::string>& fields = *words;
    if (fields.empty()) continue;
    if (fields.size() < 2 || fields.size() > 3) {
      throw PrinterListError(where + "expected LABEL ENTRY [DEVICE], found " + std::to_string(fields.size()) +
                             " field" + (fields.size() == 1 ? "" : "s"));
    }
    const std::string entry = KnownEntry(fields[1]);
    if (entry.empty()) {
      throw PrinterListError(where + "unknown port entry '" + fields[1] + "' (USB, LPT1, COM1 ... COM8)");
    }
    if (fields[0].size() > kMaxLabelLength) {
      throw PrinterListError(where + "the label is " + std::to_string(fields[0].size()) +
                             " characters long; at most " + std::to_string(kMaxLabelLength));
    }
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
  if (std::filesystem::is_directory(FilePath(path), error)) {
    throw PrinterListError("The printers file \"" + path +
                           "\" is a folder; name a file (LABEL ENTRY [DEVICE] a line)");
  }
  std::ifstream file(FilePath(path), std::ios::binary);
  if (!file) throw PrinterListError("Cannot read the printers file \"" + path + "\"");
  std::ostringstream text;
  text << file.rdbuf();
  return ParsePrintersText(text.str(), path);
}

std::vector<PrinterSpec> PrintersFromPorts(const std::vector<std::string>& entries) {
  std::vector<PrinterSpec> printers;
  for (const std::string& text : entries) {
    const std::string entry = KnownEntry(text);
    printers.push_back({entry, entry, {}, "--port " + text});
  }
  return printers;
}

void CheckPrintersDistinct(const std::vector<PrinterSpec>& printers, const Settings& settings) {
  struct Named {
    const PrinterSpec* printer;
    std::string device;  // what it opens, when known
  };
  const auto both = [](const Named& first, const Named& second) {
    const auto one = [](const Named& named) {
      std::string text = named.printer->origin.empty() ? std::string() : named.printer->origin + " ";
      text += "'" + named.printer->label + "'";
      if (!named.device.empty()) text += " on " + named.device;
      return text;
    };
    return " (" + one(first) + " and " + one(second) + ")";
  };
  std::map<std::string, Named> labels;
  std::map<std::string, Named> logs;
  std::map<std::string, Named> shown;
  std::map<std::string, Named> ports;
  for (const PrinterSpec& printer : printers) {
    // The device the entry opens when the printer names none: two entries whose
    // ZELT_PORT_<ENTRY> or [ports] name one device are one printer.
    std::string device = printer.device;
    if (device.empty()) {
      if (const auto chosen = ChosenPortDevice(printer.entry, settings)) device = chosen->device;
    }
    const Named named{&printer, device};
    const std::string key = device.empty() ? "entry:" + printer.entry : "device:" + DeviceKey(device);
    if (auto [seen, fresh] = ports.emplace(key, named); !fresh) {
      throw PrinterListError("The port " + printer.PortText() + " is named twice" +
                             both(seen->second, named) + ": each printer needs a port of its own");
    }
    if (auto [seen, fresh] = labels.emplace(printer.label, named); !fresh) {
      throw PrinterListError("The label '" + printer.label + "' names two printers" +
                             both(seen->second, named));
    }
    // The page and the JSON read a byte that is no UTF-8 as Latin-1: one tile would hide the other.
    if (auto [seen, fresh] = shown.emplace(ValidUtf8(printer.label), named); !fresh) {
      throw PrinterListError("The labels '" + ValidUtf8(seen->second.printer->label) + "' and '" +
                             ValidUtf8(printer.label) + "' read the same once shown" +
                             both(seen->second, named) +
                             ": write every label of a bench in one encoding (UTF-8)");
    }
    // Case too: the same bench file must work where file names ignore it.
    const std::string log = LabelFileName(printer.label, ".log");
    if (auto [seen, fresh] = logs.emplace(Lower(log), named); !fresh) {
      throw PrinterListError("The labels '" + seen->second.printer->label + "' and '" + printer.label +
                             "' would write the same log, " + log + both(seen->second, named) +
                             ": give labels that differ in more than case or than the characters other "
                             "than letters, digits, '-', '_' and '.'");
    }
  }
}

Settings SettingsForPrinter(Settings settings, const PrinterSpec& spec) {
  if (!spec.device.empty()) settings.runDevices[spec.entry] = spec.device;
  if (!spec.origin.empty()) settings.runDeviceOrigins[spec.entry] = spec.origin;
  return settings;
}

std::string LabelFileName(const std::string& label, const std::string& extension) {
  std::string name;
  for (const char c : label) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    name += plain ? c : '_';
  }
  if (name.empty() || name.front() == '.' || NamesWindowsDevice(name)) name.insert(name.begin(), '_');
  return name + extension;
}

}  // namespace zelt
