/*
 * Converts between strings and byte vectors and joins byte vectors in order, copying byte for byte
 * without any encoding step, so embedded zero bytes survive.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zelt::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace zelt::test
