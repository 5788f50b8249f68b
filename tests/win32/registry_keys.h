#pragma once

#include <cstdint>
#include <string>

namespace zelt::test {

// A key under HKEY_LOCAL_MACHINE that a test fills and that is deleted, with all below
// it, when the test is done. Only tests write the registry; the product only reads it.
class ScratchKey {
 public:
  explicit ScratchKey(std::string path);
  ~ScratchKey();
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  const std::string& Path() const { return path_; }

  // `subKey` is relative to this key ("" for the key itself); missing keys are created.
  void SetString(const std::string& subKey, const std::string& name, const std::string& text,
                 bool expand = false, bool withTerminator = true) const;
  void SetDword(const std::string& subKey, const std::string& name, std::uint32_t number) const;
  void SetQword(const std::string& subKey, const std::string& name, std::uint64_t number) const;
  void SetBinary(const std::string& subKey, const std::string& name) const;
  void AddKey(const std::string& subKey) const;
  // Deletes `subKey` with all below it, as Windows deletes a volatile key.
  void RemoveKey(const std::string& subKey) const;

 private:
  void Set(const std::string& subKey, const std::string& name, unsigned long type, const void* data,
           unsigned long size) const;
  std::string path_;
};

// A value the test adds to a key that is not its own (a volatile one of the system,
// such as HARDWARE\DEVICEMAP\SERIALCOMM), removed again when the test is done.
class ScratchValue {
 public:
  ScratchValue(std::string path, std::string name);
  ~ScratchValue();
  ScratchValue(const ScratchValue&) = delete;
  ScratchValue& operator=(const ScratchValue&) = delete;

  void SetString(const std::string& text) const;
  void Remove() const;

 private:
  std::string path_;
  std::string name_;
};

}  // namespace zelt::test
