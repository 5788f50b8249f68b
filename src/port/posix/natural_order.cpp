/*
 * Compares two names in step, digit runs by value and other characters one by one. Runs are never
 * converted to integers, so their length cannot overflow anything.
 */
#include "port/posix/natural_order.h"

#include <cctype>

namespace zelt {
namespace {

// The cast matters: isdigit is undefined for a negative char.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool NaturalLess(const std::string& left, const std::string& right) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < left.size() && j < right.size()) {
    if (IsDigit(left[i]) && IsDigit(right[j])) {
      // Compare the digit runs as numbers: skip leading zeros, then the longer is larger.
      while (i < left.size() && left[i] == '0') ++i;
      while (j < right.size() && right[j] == '0') ++j;
      std::size_t endI = i;
      std::size_t endJ = j;
      while (endI < left.size() && IsDigit(left[endI])) ++endI;
      while (endJ < right.size() && IsDigit(right[endJ])) ++endJ;
      // With zeros skipped, more digits means a larger number: "2" against "10" is 1 < 2, so "lp2"
      // comes first.
      if (endI - i != endJ - j) return endI - i < endJ - j;
      const int order = left.compare(i, endI - i, right, j, endJ - j);
      if (order != 0) return order < 0;
      i = endI;
      j = endJ;
      continue;
    }
    if (left[i] != right[j]) return left[i] < right[j];
    ++i;
    ++j;
  }
  // At least one name is used up here, so the one with text left sorts later. "lp01" and "lp1"
  // both end and count as equal.
  return left.size() - i < right.size() - j;
}

}  // namespace zelt
