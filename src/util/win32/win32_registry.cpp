/*
 * Answers each registry query by opening the key afresh, calling the wide Win32 functions and
 * converting names and text between UTF-8 and UTF-16 on the way. The key guard closes the handle
 * when the call returns, so no state passes from one query to the next. A key that does not open,
 * for whatever reason, reads as absent: false, an empty list or nullopt. Value data is fetched as
 * raw bytes first and interpreted by its type afterwards.
 */
#include "util/win32/win32_registry.h"

#include <windows.h>

#include <cstring>

#include "util/win32/utf16_text.h"

namespace zelt {
namespace {

// An open key of HKEY_LOCAL_MACHINE, closed on every path.
class OpenKey {
 public:
  explicit OpenKey(const std::string& keyPath) {
    const std::string path = !keyPath.empty() && keyPath[0] == '\\' ? keyPath.substr(1) : keyPath;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Utf16FromUtf8(path).c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) {
      // Null is the one sign of a key that is not open; the bool test and the destructor both go
      // by it.
      key_ = nullptr;
    }
  }
  ~OpenKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Key names are at most 255 characters, value names at most 16383.
constexpr DWORD kMaxKeyName = 256;
// Both sizes have one place more than the longest name, for the terminating zero the enumeration
// calls write.
constexpr DWORD kMaxValueName = 16384;

}  // namespace

bool Win32Registry::KeyExists(const std::string& keyPath) const {
  // The temporary closes the key again before the caller sees the answer.
  return static_cast<bool>(OpenKey(keyPath));
}

std::vector<std::string> Win32Registry::SubKeyNames(const std::string& keyPath) const {
  std::vector<std::string> names;
  OpenKey key(keyPath);
  if (!key) return names;
  wchar_t name[kMaxKeyName];
  for (DWORD index = 0;; ++index) {
    // Goes in as the room in the buffer and comes back as the name's length without its zero, so
    // it has to be set again for each name.
    DWORD length = kMaxKeyName;
    const LSTATUS status = RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    // The end of the list and any other error both stop here; the names read so far are returned.
    if (status != ERROR_SUCCESS) break;
    names.push_back(Utf8FromUtf16(std::wstring_view(name, length)));
  }
  return names;
}

std::vector<std::string> Win32Registry::ValueNames(const std::string& keyPath) const {
  std::vector<std::string> names;
  OpenKey key(keyPath);
  if (!key) return names;
  // At two bytes a unit this is 32 KB, held on the heap and reused for every name.
  std::wstring name(kMaxValueName, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = kMaxValueName;
    const LSTATUS status =
        RegEnumValueW(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    names.push_back(Utf8FromUtf16(std::wstring_view(name.data(), length)));
  }
  return names;
}

std::optional<RegistryValue> Win32Registry::Value(const std::string& keyPath,
                                                  const std::string& valueName) const {
  OpenKey key(keyPath);
  if (!key) return std::nullopt;

  const std::wstring wideName = Utf16FromUtf8(valueName);
  DWORD type = 0;
  DWORD size = 0;
  std::string data;
  for (;;) {
    // Without a buffer the call only reports the size. Another process may change the value before
    // the second call, hence the loop.
    LSTATUS status = RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    data.assign(size, '\0');
    status = RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
    if (status == ERROR_MORE_DATA) continue;  // the value grew in between
    if (status != ERROR_SUCCESS) return std::nullopt;
    // The second call sets size to the bytes it really wrote, which may be fewer than were asked
    // for.
    data.resize(size);
    break;
  }

  RegistryValue value;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      value.type = RegistryValue::Type::String;
      {
        // UTF-16 units; stored strings may or may not carry their terminating zero.
        std::wstring text(data.size() / sizeof(wchar_t), L'\0');
        // The unit count was rounded down, so 7 bytes copy as 3 units and an odd last byte is
        // dropped.
        std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
        // Cuts at the first zero; without one, find gives npos and substr keeps the whole text.
        value.text = Utf8FromUtf16(text.substr(0, text.find(L'\0')));
      }
      break;
    case REG_DWORD:
      // Data too short for its type leaves the value as Other, which ReadRegistryInteger then
      // reports as an invalid type.
      if (data.size() < sizeof(DWORD)) break;
      {
        DWORD number = 0;
        std::memcpy(&number, data.data(), sizeof number);
        value.type = RegistryValue::Type::Integer;
        // Widened from unsigned, so 0xFFFFFFFF reads as 4294967295 and not as -1.
        value.number = number;
      }
      break;
    case REG_QWORD:
      if (data.size() < sizeof(ULONGLONG)) break;
      {
        ULONGLONG number = 0;
        std::memcpy(&number, data.data(), sizeof number);
        value.type = RegistryValue::Type::Integer;
        value.number = static_cast<std::int64_t>(number);
      }
      break;
    // The value is still returned, as Other, so callers can tell it from a missing one.
    default: break;
  }
  return value;
}

}  // namespace zelt
