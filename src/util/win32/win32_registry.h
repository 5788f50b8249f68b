#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/registry.h"

namespace zelt {

// HKEY_LOCAL_MACHINE through the Win32 registry calls, opened with KEY_READ only:
// nothing is ever created or written.
class Win32Registry final : public Registry {
 public:
  bool KeyExists(const std::string& keyPath) const override;
  std::vector<std::string> SubKeyNames(const std::string& keyPath) const override;
  std::vector<std::string> ValueNames(const std::string& keyPath) const override;
  // REG_DWORD and REG_QWORD read as Integer, REG_SZ and REG_EXPAND_SZ (unexpanded) as
  // String, every other type as Other.
  std::optional<RegistryValue> Value(const std::string& keyPath, const std::string& valueName) const override;
};

}  // namespace zelt
