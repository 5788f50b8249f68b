/*
 * Puts typed reads on top of a registry lookup, where a value of the wrong type throws and a
 * missing one is treated differently by each read.
 */
#include "util/registry.h"

namespace zelt {
namespace {

[[noreturn]] void ThrowInvalidType(const std::string& valueName) {
  throw RegistryError("Invalid data type for '" + valueName + "'");
}

}  // namespace

std::int64_t ReadRegistryInteger(const Registry& registry, const std::string& keyPath,
                                 const std::string& valueName) {
  const auto value = registry.Value(keyPath, valueName);
  // A missing value throws the same error as a wrong type, so a 0 returned from here was really
  // stored.
  if (!value || value->type != RegistryValue::Type::Integer) ThrowInvalidType(valueName);
  return value->number;
}

std::string ReadRegistryString(const Registry& registry, const std::string& keyPath,
                               const std::string& valueName) {
  const auto value = registry.Value(keyPath, valueName);
  if (!value) return {};
  if (value->type != RegistryValue::Type::String) ThrowInvalidType(valueName);
  return value->text;
}

}  // namespace zelt
