#include "port/settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>

#include "net/network_settings.h"
#include "net/tcp_device.h"
#include "port/port_entries.h"
#include "util/ascii_case.h"
#include "util/file_path.h"
#include "util/quoted_text.h"

namespace zelt {

// The user's configuration folder of this tool, without a trailing separator; defined
// once per OS (posix/posix_config_folder.cpp, win32/win32_config_folder.cpp).
std::string UserConfigFolder();

namespace {

std::string Trim(const std::string& text) {
  const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
  auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
  return std::string(begin, end);
}

// A ';' or '#' at the start of a line, or after white space, begins a comment; inside
// a word (a device path such as /dev/serial/by-id/a#b) it is kept, and with `quotes`
// inside quoted text too: a '"' at the start of a word that closes later on the line.
std::string StripComment(const std::string& line, bool quotes) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool afterSpace = i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])) != 0;
    if (quotes && line[i] == '"' && (afterSpace || line[i - 1] == '=')) {
      if (const std::optional<std::size_t> end = QuotedEnd(line, i)) i = *end - 1;
    } else if ((line[i] == ';' || line[i] == '#') && afterSpace) {
      return line.substr(0, i);
    }
  }
  return line;
}

// A value that is quoted text as a whole, without its quotes; any other as it is (a
// printers line holds quoted words of its own).
std::string UnquotedValue(const std::string& value) {
  if (value.empty() || value.front() != '"' || QuotedEnd(value, 0) != value.size()) return value;
  return Unquoted(value);
}

bool IsPortEntryName(const std::string& upperName) {
  const auto& entries = PortEntries();
  return std::any_of(entries.begin(), entries.end(),
                     [&](const PortEntry& entry) { return entry.name == upperName; });
}

std::string PortEntryNames() {
  std::string names;
  for (const PortEntry& entry : PortEntries()) {
    if (!names.empty()) names += ", ";
    names += entry.name;
  }
  return names;
}

// At most this many bytes of a line are quoted back in a message.
constexpr std::size_t kExcerptBytes = 32;

// A short, printable excerpt of text from the file for a message: bytes outside
// printable ASCII as \xNN (no escape sequence reaches the terminal), cut with "..."
// after kExcerptBytes bytes.
std::string Printable(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string printable;
  for (std::size_t i = 0; i < text.size() && i < kExcerptBytes; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      printable += static_cast<char>(byte);
    } else {
      printable += "\\x";
      printable += kHex[byte >> 4];
      printable += kHex[byte & 0x0F];
    }
  }
  if (text.size() > kExcerptBytes) printable += "...";
  return printable;
}

std::string Quoted(const std::string& text) { return "'" + Printable(text) + "'"; }

bool IsFourDigits(const std::string& text) {
  return text.size() == 4 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

class Parser {
 public:
  explicit Parser(const std::string& sourcePath) { settings_.sourcePath = sourcePath; }

  Settings Parse(const std::string& text) {
    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
      ++lineNumber_;
      if (lineNumber_ == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
      // The window's [line] keeps labels and paths that may hold anything: its values may
      // be quoted. The other sections' values never need it.
      ParseLine(Trim(StripComment(raw, section_ == "line")));
    }
    return settings_;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw SettingsError(settings_.sourcePath + ":" + std::to_string(lineNumber_) + ": " + what);
  }

  [[noreturn]] void FailKey(const std::string& key, const std::string& what) const {
    Fail("[" + section_ + "] " + key + ": " + what);
  }

  // [radio] holds the password: nothing of its lines is quoted back but a known key.
  bool QuotesNothing() const { return section_ == "radio"; }

  void ParseLine(const std::string& line) {
    if (line.empty()) return;
    if (line.front() == '[') {
      if (line.back() != ']') Fail("expected '[section]', got " + Quoted(line));
      const std::string name = LowerCase(Trim(line.substr(1, line.size() - 2)));
      if (name != "ports" && name != "usb" && name != "radio" && name != "network" && name != "line") {
        Fail("unknown section [" + Printable(name) + "] (known: [ports], [usb], [radio], [network], [line])");
      }
      section_ = name;
      return;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      if (!QuotesNothing()) Fail("expected 'key = value', got " + Quoted(line));
      const std::string firstWord = line.substr(0, line.find_first_of(" \t"));
      if (LowerCase(firstWord) == "password") FailKey("password", "expected 'password = value'");
      Fail("[radio] expected 'key = value'");
    }
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (key.empty()) {
      if (QuotesNothing()) Fail("[radio] expected a key before '='");
      Fail("expected a key before '=', got " + Quoted(line));
    }
    if (section_.empty()) {
      Fail(Printable(key) + ": a setting outside any section (start with [ports], [usb] or [radio])");
    }

    if (section_ == "ports") {
      SetPortDevice(key, value);
    } else if (section_ == "usb") {
      SetVendorId(key, value);
    } else if (section_ == "network") {
      SetNetworkTimeout(key, value);
    } else if (section_ == "line") {
      // The window's own choices: it checks each value when it reads them.
      settings_.productionLine.push_back({LowerCase(key), UnquotedValue(value), lineNumber_});
    } else {
      SetRadio(key, value);
    }
  }

  void SetPortDevice(const std::string& key, const std::string& value) {
    const std::string entry = UpperCase(key);
    if (!IsPortEntryName(entry)) {
      FailKey(Printable(key), "unknown port entry (known: " + PortEntryNames() + ")");
    }
    if (value.empty()) FailKey(key, "expected a device path, got nothing");
    if (IsTcpDevice(value)) {
      const TcpAddressParse parsed = ParseTcpDevice(value);
      // The reason repeats parts of the value: given only when the whole value may be quoted.
      if (!parsed.address && Printable(value) == value) FailKey(key, parsed.problem);
      if (!parsed.address) FailKey(key, "expected tcp://HOST[:PORT], got " + Quoted(value));
    }
    settings_.portDevices[entry] = value;
  }

  void SetVendorId(const std::string& key, const std::string& value) {
    const std::string name = LowerCase(key);
    std::string* target = nullptr;
    if (name == "vendor_id_1") target = &settings_.usbVendorIds.first;
    if (name == "vendor_id_2") target = &settings_.usbVendorIds.second;
    if (target == nullptr) FailKey(Printable(key), "unknown key (known: vendor_id_1, vendor_id_2)");
    if (!IsVendorId(value)) FailKey(key, "expected four hexadecimal digits, got " + Quoted(value));
    *target = UpperCase(value);
  }

  void SetNetworkTimeout(const std::string& key, const std::string& value) {
    std::chrono::milliseconds* target = NetworkTimeoutField(settings_.network, key);
    if (target == nullptr) {
      FailKey(Printable(key), "unknown key (known: connect_timeout, stall_timeout, drain_timeout)");
    }
    const auto parsed = ParseTimeoutSeconds(value);
    if (!parsed) FailKey(key, "expected a number of seconds above 0, got " + Quoted(value));
    *target = *parsed;
  }

  void SetRadio(const std::string& key, const std::string& value) {
    if (LowerCase(key) != "password") Fail("[radio] unknown key (known: password)");
    if (!IsFourDigits(value)) FailKey(key, "expected four decimal digits");
    settings_.radioPassword = value;
  }

  Settings settings_;
  std::string section_;
  int lineNumber_ = 0;
};

}  // namespace

std::string SettingsFilePath() {
  const char* named = std::getenv("ZELT_CONFIG");
  if (named != nullptr && *named != '\0') return named;
  return UserConfigFolder() + "/settings.ini";
}

Settings ParseSettings(const std::string& text, const std::string& sourcePath) {
  return Parser(sourcePath).Parse(text);
}

Settings LoadSettingsFile(const std::string& path) {
  const auto refuse = [&path](const std::string& reason) {
    return SettingsError(path + ": cannot read the settings file: " + reason);
  };
  std::error_code error;
  const auto status = std::filesystem::status(FilePath(path), error);
  // Missing means defaults; a path through a file ("settings.ini/x") is a mistake.
  if (status.type() == std::filesystem::file_type::not_found && error != std::errc::not_a_directory) {
    return Settings{};
  }
  if (error) throw refuse(error.message());
  // Only a regular file: a FIFO would block the start for ever, a device could be
  // endless, and neither is a settings file anyone keeps.
  switch (status.type()) {
    case std::filesystem::file_type::regular: break;
    case std::filesystem::file_type::directory: throw refuse("it is a folder");
    case std::filesystem::file_type::fifo: throw refuse("it is a FIFO, not a regular file");
    default: throw refuse("it is not a regular file");
  }

  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) throw refuse(std::generic_category().message(errno));
  std::string text;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const int readError = std::ferror(file) == 0 ? 0 : errno != 0 ? errno : EIO;
  std::fclose(file);
  if (readError != 0) throw refuse(std::generic_category().message(readError));
  return ParseSettings(text, path);
}

Settings LoadSettings() { return LoadSettingsFile(SettingsFilePath()); }

}  // namespace zelt
