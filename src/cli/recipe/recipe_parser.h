#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/recipe/recipe.h"

namespace zelt::cli {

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

// Reads a file a step names (its path resolved against the recipe's folder); throws
// FileReadError with the reason when it cannot.
using RecipeFileReader =
    std::function<std::shared_ptr<const std::vector<std::uint8_t>>(const std::string& path)>;

// Parses and checks `text`, the recipe read from `recipePath`: the format, every step's
// job and keys, each file read once through `readFile` and matched against its pinned
// SHA-256, the slots, chunk sizes, channels and sizes the jobs would refuse. Throws
// RecipeError at the first problem. Nothing here opens a port.
Recipe ParseRecipe(std::string_view text, const std::string& recipePath, const RecipeFileReader& readFile);

// The recipe file and every file it names, read from disk and checked as ParseRecipe does.
Recipe LoadRecipe(const std::string& recipePath);

}  // namespace zelt::cli
