#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelt {

// A registry error, such as a value of the wrong type.
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RegistryValue {
  enum class Type { String, Integer, Other };
  Type type = Type::Other;
  std::string text;         // for String
  std::int64_t number = 0;  // for Integer
};

// Read-only view of HKEY_LOCAL_MACHINE. Key paths use backslashes and are taken from
// the root ("SYSTEM\\Select"); a leading backslash is allowed and ignored.
class Registry {
 public:
  virtual ~Registry() = default;
  virtual bool KeyExists(const std::string& keyPath) const = 0;
  // Subkey names in the order the registry gives them.
  virtual std::vector<std::string> SubKeyNames(const std::string& keyPath) const = 0;
  // Value names in the order the registry gives them.
  virtual std::vector<std::string> ValueNames(const std::string& keyPath) const = 0;
  virtual std::optional<RegistryValue> Value(const std::string& keyPath,
                                             const std::string& valueName) const = 0;
};

// Typed reads with the registry layer's errors: a value of another type throws
// "Invalid data type for '<name>'"; a missing string reads as empty.
std::int64_t ReadRegistryInteger(const Registry& registry, const std::string& keyPath,
                                 const std::string& valueName);
std::string ReadRegistryString(const Registry& registry, const std::string& keyPath,
                               const std::string& valueName);

}  // namespace zelt
