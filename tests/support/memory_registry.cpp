/*
 * Keeps a registry tree in one flat map from normalized path to key, where each key lists its
 * subkey names and its values. The setters all go through SetValue, which calls AddKey first, so
 * setting a value also creates its key and the keys above it. The readers go through Find and
 * return copies, with an empty result for a key that is not there.
 */
#include "support/memory_registry.h"

#include <algorithm>
#include <cctype>

namespace zelt::test {
namespace {

std::string LowerCase(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string MemoryRegistry::Normalize(const std::string& keyPath) {
  std::string path = keyPath;
  while (!path.empty() && path.front() == '\\') path.erase(path.begin());
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return LowerCase(path);
}

void MemoryRegistry::AddKey(const std::string& keyPath) {
  std::string path = keyPath;
  while (!path.empty() && path.front() == '\\') path.erase(path.begin());
  std::string parent;
  std::size_t start = 0;
  // Each turn handles one name. "A\B" has size 3: start goes 0, 2, 4, and the loop ends after
  // adding "A" and then "A\B". A trailing backslash gives one more turn with an empty name, whose
  // path normalizes to the key just added, so nothing is added twice.
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    const std::string current = parent.empty() ? name : parent + "\\" + name;
    if (!keys_.count(Normalize(current))) {
      keys_[Normalize(current)];
      // Only a new key is listed under its parent, so a name appears once, in the spelling it was
      // first added with.
      if (!parent.empty()) keys_[Normalize(parent)].subKeys.push_back(name);
    }
    parent = current;
    start = end + 1;
  }
}

void MemoryRegistry::SetValue(const std::string& keyPath, const std::string& name, RegistryValue value) {
  AddKey(keyPath);
  Key& key = keys_[Normalize(keyPath)];
  for (auto& [existing, stored] : key.values) {
    if (LowerCase(existing) == LowerCase(name)) {
      // A name that differs only in case replaces the stored value but keeps its place in the
      // order and its first spelling.
      stored = std::move(value);
      return;
    }
  }
  key.values.emplace_back(name, std::move(value));
}

void MemoryRegistry::SetString(const std::string& keyPath, const std::string& name, const std::string& text) {
  SetValue(keyPath, name, {RegistryValue::Type::String, text, 0});
}

void MemoryRegistry::SetInteger(const std::string& keyPath, const std::string& name, std::int64_t number) {
  SetValue(keyPath, name, {RegistryValue::Type::Integer, {}, number});
}

void MemoryRegistry::SetBinary(const std::string& keyPath, const std::string& name) {
  // Only the type is recorded; a reader sees Type::Other with no text and the number 0.
  SetValue(keyPath, name, {RegistryValue::Type::Other, {}, 0});
}

MemoryRegistry::Key* MemoryRegistry::Find(const std::string& keyPath) {
  auto it = keys_.find(Normalize(keyPath));
  return it == keys_.end() ? nullptr : &it->second;
}

const MemoryRegistry::Key* MemoryRegistry::Find(const std::string& keyPath) const {
  auto it = keys_.find(Normalize(keyPath));
  return it == keys_.end() ? nullptr : &it->second;
}

bool MemoryRegistry::KeyExists(const std::string& keyPath) const { return Find(keyPath) != nullptr; }

std::vector<std::string> MemoryRegistry::SubKeyNames(const std::string& keyPath) const {
  const Key* key = Find(keyPath);
  return key ? key->subKeys : std::vector<std::string>{};
}

std::vector<std::string> MemoryRegistry::ValueNames(const std::string& keyPath) const {
  std::vector<std::string> names;
  // A missing key and a key without values both give an empty list; KeyExists tells them apart.
  if (const Key* key = Find(keyPath)) {
    for (const auto& [name, value] : key->values) names.push_back(name);
  }
  return names;
}

std::optional<RegistryValue> MemoryRegistry::Value(const std::string& keyPath,
                                                   const std::string& valueName) const {
  const Key* key = Find(keyPath);
  if (!key) return std::nullopt;
  for (const auto& [name, value] : key->values) {
    if (LowerCase(name) == LowerCase(valueName)) return value;
  }
  return std::nullopt;
}

}  // namespace zelt::test
