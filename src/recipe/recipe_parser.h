#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "recipe/recipe.h"

namespace zelt::recipe {

// A recipe that cannot run; the message names the recipe's file and line, the step and
// the key ("bench.toml:12: step 2 (font), slot: ...").
class RecipeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The highest recipe format this program reads.
inline constexpr int kRecipeFormat = 1;
// The longest pause a step may ask for: an hour.
inline constexpr double kMaxPauseSeconds = 3600;

// The largest recipe file: 1 MiB.
inline constexpr std::int64_t kMaxRecipeSize = 1 << 20;

// Reads a file a step names (its path resolved against the recipe's folder), at most
// `limit` bytes (the step's job's own limit); throws FileReadError with the reason when
// it cannot or the file holds more.
using RecipeFileReader = std::function<std::shared_ptr<const std::vector<std::uint8_t>>(
    const std::string& path, std::int64_t limit)>;

// Parses and checks `text`, the recipe read from `recipePath`: the format, every step's
// job and keys, each file read once through `readFile` and matched against its pinned
// SHA-256, the slots, chunk sizes, channels and sizes the jobs would refuse. Throws
// RecipeError at the first problem. Nothing here opens a port.
Recipe ParseRecipe(std::string_view text, const std::string& recipePath, const RecipeFileReader& readFile);

// The recipe file and every file it names, read from disk and checked as ParseRecipe does.
// A step's file must be a regular file (a device or a pipe never ends or never comes);
// each is read up to its job's size limit. Once `stopRequested` answers true (Ctrl-C),
// a read or an open that waits ends with Interrupted.
Recipe LoadRecipe(const std::string& recipePath, const std::function<bool()>& stopRequested = {});

}  // namespace zelt::recipe
