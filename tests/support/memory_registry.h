#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "util/registry.h"

namespace zelt::test {

// An in-memory registry. Keys and values keep the order they were added in, and key
// paths compare without regard to case, as in the Windows registry.
class MemoryRegistry final : public Registry {
 public:
  // Adds the key and every key above it.
  void AddKey(const std::string& keyPath);
  void SetString(const std::string& keyPath, const std::string& name, const std::string& text);
  void SetInteger(const std::string& keyPath, const std::string& name, std::int64_t number);
  void SetBinary(const std::string& keyPath, const std::string& name);

  bool KeyExists(const std::string& keyPath) const override;
  std::vector<std::string> SubKeyNames(const std::string& keyPath) const override;
  std::vector<std::string> ValueNames(const std::string& keyPath) const override;
  std::optional<RegistryValue> Value(const std::string& keyPath, const std::string& valueName) const override;

 private:
  struct Key {
    std::vector<std::string> subKeys;  // names as added
    std::vector<std::pair<std::string, RegistryValue>> values;
  };
  static std::string Normalize(const std::string& keyPath);
  Key* Find(const std::string& keyPath);
  const Key* Find(const std::string& keyPath) const;
  void SetValue(const std::string& keyPath, const std::string& name, RegistryValue value);

  std::map<std::string, Key> keys_;  // by normalized (lower-case) path
};

}  // namespace zelt::test
