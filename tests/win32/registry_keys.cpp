/*
 * Puts test data under HKEY_LOCAL_MACHINE and takes it away again with the object that wrote it.
 * One class owns a whole key tree, and its typed setters go through one raw write that creates the
 * key, sets the value and closes the handle. The other adds a single value to a key it does not
 * own, so it deletes the value and leaves the key. Failed creates and writes throw, while the
 * status of a delete is ignored.
 */
#include "win32/registry_keys.h"

#include <windows.h>

#include <stdexcept>

namespace zelt::test {
namespace {

// Opens the key if it is there already, else creates it with its missing parents. The caller owns
// the handle and must close it.
HKEY CreateKey(const std::string& path) {
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                         nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create HKLM\\" + path + " (" + std::to_string(status) + ")");
  }
  return key;
}

}  // namespace

ScratchKey::ScratchKey(std::string path) : path_(std::move(path)) {
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, path_.c_str());  // left over from a killed run
  // Made at once, so the key exists and is empty even if the test sets nothing in it.
  RegCloseKey(CreateKey(path_));
}

ScratchKey::~ScratchKey() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, path_.c_str()); }

void ScratchKey::AddKey(const std::string& subKey) const {
  RegCloseKey(CreateKey(subKey.empty() ? path_ : path_ + "\\" + subKey));
}

void ScratchKey::RemoveKey(const std::string& subKey) const {
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, (path_ + "\\" + subKey).c_str());
}

void ScratchKey::Set(const std::string& subKey, const std::string& name, unsigned long type, const void* data,
                     unsigned long size) const {
  HKEY key = CreateKey(subKey.empty() ? path_ : path_ + "\\" + subKey);
  const LSTATUS status = RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  // Closed before the status is looked at, so the throw below does not leak the handle.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) throw std::runtime_error("cannot set " + name);
}

void ScratchKey::SetString(const std::string& subKey, const std::string& name, const std::string& text,
                           bool expand, bool withTerminator) const {
  // The size counts the closing NUL only on request: "COM1" is stored as 5 bytes with it and as 4
  // without, which lets a test make an unterminated string value.
  Set(subKey, name, expand ? REG_EXPAND_SZ : REG_SZ, text.c_str(),
      static_cast<unsigned long>(text.size() + (withTerminator ? 1 : 0)));
}

void ScratchKey::SetDword(const std::string& subKey, const std::string& name, std::uint32_t number) const {
  Set(subKey, name, REG_DWORD, &number, sizeof number);
}

void ScratchKey::SetQword(const std::string& subKey, const std::string& name, std::uint64_t number) const {
  Set(subKey, name, REG_QWORD, &number, sizeof number);
}

void ScratchKey::SetBinary(const std::string& subKey, const std::string& name) const {
  const unsigned char bytes[] = {1, 2, 3};
  Set(subKey, name, REG_BINARY, bytes, sizeof bytes);
}

ScratchValue::ScratchValue(std::string path, std::string name)
    : path_(std::move(path)), name_(std::move(name)) {
  Remove();  // left over from a killed run
}

ScratchValue::~ScratchValue() { Remove(); }

void ScratchValue::SetString(const std::string& text) const {
  HKEY key = nullptr;
  // Volatile: a key under HARDWARE may only have volatile subkeys.
  LSTATUS status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create HKLM\\" + path_ + " (" + std::to_string(status) + ")");
  }
  status = RegSetValueExA(key, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) throw std::runtime_error("cannot set " + name_);
}

// A missing key or value only gives an error status, which is dropped, so this may run before
// anything was set and again after the value is gone.
void ScratchValue::Remove() const { RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, path_.c_str(), name_.c_str()); }

}  // namespace zelt::test
