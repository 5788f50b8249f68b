/*
 * Finds recipe jobs by name and describes recipe steps for display. Lookup and name list both
 * expand over the alternatives of the RecipeJob variant at compile time, so they follow its
 * declared order and need no separate table. Label and File instead visit the job a step holds,
 * with one lambda for each step type, and StepTitle puts the step's position in front of its
 * Label.
 */
#include "recipe/recipe.h"

#include <utility>

#include "transfer/font_jobs.h"
#include "util/overloaded.h"

namespace zelt::recipe {
namespace {

// The fold over || stops at the first alternative whose kJob equals the name; the "true" after
// emplace is what ends it. The step is created without arguments, and an unknown name leaves the
// result empty.
template <std::size_t... Index>
std::optional<RecipeJob> AlternativeNamed(std::string_view name, std::index_sequence<Index...>) {
  std::optional<RecipeJob> job;
  (void)((std::variant_alternative_t<Index, RecipeJob>::kJob == name &&
          (job.emplace(std::in_place_index<Index>), true)) ||
         ...);
  return job;
}

template <std::size_t... Index>
std::string AlternativeNames(std::index_sequence<Index...>) {
  std::string list;
  // Each name is preceded by its separator, chosen by index: nothing at 0, " or " at the last, a
  // comma between. Three names a, b and c give "a, b or c".
  const std::size_t last = sizeof...(Index) - 1;
  ((list += std::string(Index == 0      ? ""
                        : Index == last ? " or "
                                        : ", ") +
            std::string(std::variant_alternative_t<Index, RecipeJob>::kJob)),
   ...);
  return list;
}

}  // namespace

std::optional<RecipeJob> JobNamed(std::string_view name) {
  return AlternativeNamed(name, std::make_index_sequence<std::variant_size_v<RecipeJob>>());
}

std::string JobNameList() {
  return AlternativeNames(std::make_index_sequence<std::variant_size_v<RecipeJob>>());
}

std::string_view RecipeStep::JobName() const {
  return std::visit([](const auto& step) { return std::decay_t<decltype(step)>::kJob; }, job);
}

std::string RecipeStep::Label() const {
  const auto withSlot = [](std::string_view name, int slot) {
    return std::string(name) + " " + std::string(1, SlotLetter(slot));
  };
  // There is no catch-all lambda, so a step type added to the variant does not compile until it
  // gets a case here.
  return std::visit(Overloaded{
                        [](const FirmwareStep& step) { return std::string(step.kJob); },
                        [](const DlFirmwareStep& step) { return std::string(step.kJob); },
                        [&](const FontStep& step) { return withSlot(step.kJob, step.slot); },
                        [&](const TableStep& step) { return withSlot(step.kJob, step.slot); },
                        [](const RawStep& step) { return std::string(step.kJob); },
                        [](const InitStep& step) { return std::string(step.kJob); },
                        [](const ChangeModeStep& step) { return std::string(step.kJob); },
                        [](const SendStep& step) { return std::string(step.kJob); },
                        [](const RadioStep& step) { return std::string(step.kJob); },
                        [](const PauseStep& step) { return std::string(step.kJob); },
                    },
                    job);
}

// The pointer leads into this step's own job: it must not be used after the step is destroyed or
// its job replaced. Null means the step has no file.
const PinnedFile* RecipeStep::File() const {
  // std::visit needs one return type from every lambda, hence the spelled-out pointer type where a
  // bare nullptr would deduce another.
  return std::visit(Overloaded{
                        [](const FirmwareStep& step) { return &step.file; },
                        [](const DlFirmwareStep& step) { return &step.file; },
                        [](const FontStep& step) {
                          // A font's source can hold something other than a FontFile; get_if then
                          // gives null, and so does File.
                          const FontFile* font = std::get_if<FontFile>(&step.source);
                          return font != nullptr ? &font->file : nullptr;
                        },
                        [](const TableStep& step) { return &step.file; },
                        [](const RawStep& step) { return &step.file; },
                        [](const InitStep&) -> const PinnedFile* { return nullptr; },
                        [](const ChangeModeStep&) -> const PinnedFile* { return nullptr; },
                        [](const SendStep&) -> const PinnedFile* { return nullptr; },
                        [](const RadioStep&) -> const PinnedFile* { return nullptr; },
                        [](const PauseStep&) -> const PinnedFile* { return nullptr; },
                    },
                    job);
}

// The index counts from 0 and must be below the number of steps, since the access is unchecked.
// Index 0 of 3 steps gives "1/3 " and the label.
std::string Recipe::StepTitle(std::size_t index) const {
  return std::to_string(index + 1) + "/" + std::to_string(steps.size()) + " " + steps[index].Label();
}

}  // namespace zelt::recipe
