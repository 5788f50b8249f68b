#include "settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "ascii_case.h"
#include "port_entries.h"

namespace zelt {

// The user's configuration folder of this tool, without a trailing separator; defined
// once per OS (posix/config_folder.cpp, win32/config_folder.cpp).
std::string UserConfigFolder();

namespace {

std::string Trim(const std::string& text) {
  const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
  auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
  return std::string(begin, end);
}

// A ';' or '#' at the start of a line, or after white space, begins a comment; inside
// a word (a device path such as /dev/serial/by-id/a#b) it is kept.
std::string StripComment(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((line[i] == ';' || line[i] == '#') &&
        (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])) != 0)) {
      return line.substr(0, i);
    }
  }
  return line;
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

bool IsFourDigits(const std::string& text) {
  return text.size() == 4 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
           return std::isdigit(c) != 0;
         });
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
      ParseLine(Trim(StripComment(raw)));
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

  void ParseLine(const std::string& line) {
    if (line.empty()) return;
    if (line.front() == '[') {
      if (line.back() != ']') Fail("expected '[section]', got '" + line + "'");
      const std::string name = LowerCase(Trim(line.substr(1, line.size() - 2)));
      if (name != "ports" && name != "usb" && name != "radio") {
        Fail("unknown section [" + name + "] (known: [ports], [usb], [radio])");
      }
      section_ = name;
      return;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos) Fail("expected 'key = value', got '" + line + "'");
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (key.empty()) Fail("expected a key before '=', got '" + line + "'");
    if (section_.empty()) Fail(key + ": a setting outside any section (start with [ports], [usb] or [radio])");

    if (section_ == "ports") {
      SetPortDevice(key, value);
    } else if (section_ == "usb") {
      SetVendorId(key, value);
    } else {
      SetRadio(key, value);
    }
  }

  void SetPortDevice(const std::string& key, const std::string& value) {
    const std::string entry = UpperCase(key);
    if (!IsPortEntryName(entry)) FailKey(key, "unknown port entry (known: " + PortEntryNames() + ")");
    if (value.empty()) FailKey(key, "expected a device path, got nothing");
    settings_.portDevices[entry] = value;
  }

  void SetVendorId(const std::string& key, const std::string& value) {
    const std::string name = LowerCase(key);
    std::string* target = nullptr;
    if (name == "vendor_id_1") target = &settings_.usbVendorIds.first;
    if (name == "vendor_id_2") target = &settings_.usbVendorIds.second;
    if (target == nullptr) FailKey(key, "unknown key (known: vendor_id_1, vendor_id_2)");
    if (!IsVendorId(value)) FailKey(key, "expected four hexadecimal digits, got '" + value + "'");
    *target = UpperCase(value);
  }

  void SetRadio(const std::string& key, const std::string& value) {
    if (LowerCase(key) != "password") FailKey(key, "unknown key (known: password)");
    if (!IsFourDigits(value)) FailKey(key, "expected four decimal digits, got '" + value + "'");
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
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return Settings{};
  if (error) throw SettingsError(path + ": cannot read the settings file: " + error.message());
  if (std::filesystem::is_directory(status)) {
    throw SettingsError(path + ": cannot read the settings file: it is a folder");
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  if (!file || file.bad()) {
    throw SettingsError(path + ": cannot read the settings file: " +
                        std::generic_category().message(errno));
  }
  return ParseSettings(text.str(), path);
}

Settings LoadSettings() { return LoadSettingsFile(SettingsFilePath()); }

}  // namespace zelt
