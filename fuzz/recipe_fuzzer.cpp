// libFuzzer entry for recipes: any text is read or refused with a message naming the
// recipe, and whatever is read holds only what the jobs take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "recipe/recipe_parser.h"
#include "transfer/file_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Every file holds "x" (SHA-256 2d711642...), except those named "missing...".
  const auto readFile = [](const std::string& path, std::int64_t /*limit*/) {
    if (path.find("missing") != std::string::npos) throw zelt::FileReadError("Cannot open " + path);
    return std::make_shared<const std::vector<std::uint8_t>>(1, 'x');
  };
  try {
    const zelt::recipe::Recipe recipe = zelt::recipe::ParseRecipe(text, "dir/fuzz.toml", readFile);
    if (recipe.steps.empty()) std::abort();
    for (const zelt::recipe::RecipeStep& step : recipe.steps) {
      if (step.JobName().empty() || step.line < 1) std::abort();
      if (const auto* font = std::get_if<zelt::recipe::FontStep>(&step.job);
          font && (font->slot < 0 || font->slot > 25)) {
        std::abort();
      }
      if (const auto* table = std::get_if<zelt::recipe::TableStep>(&step.job);
          table && (table->slot < 0 || table->slot > 25)) {
        std::abort();
      }
      if (const auto* firmware = std::get_if<zelt::recipe::FirmwareStep>(&step.job);
          firmware && (firmware->chunkSize < 1 || firmware->chunkSize > 2048)) {
        std::abort();
      }
      if (const zelt::recipe::PinnedFile* file = step.File()) {
        const bool resolved = file->path.rfind("dir/", 0) == 0 || file->path.rfind("/", 0) == 0;
        if (!file->bytes || !resolved) std::abort();
      }
      (void)recipe.StepTitle(0);
    }
  } catch (const zelt::recipe::RecipeError& error) {
    if (std::string(error.what()).rfind("dir/fuzz.toml:", 0) != 0) std::abort();  // says where
  }
  return 0;
}
