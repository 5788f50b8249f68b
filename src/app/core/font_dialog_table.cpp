/*
 * Holds the font dialog's layout and turns a font entry's name and file size into the texts the
 * dialog shows.
 */
#include "app/core/font_dialog_table.h"

#include <algorithm>
#include <stdexcept>

namespace zelt::app {

const std::vector<DialogControlSpec>& FontDialogControls() {
  // Only StringGrid1 and Button1 differ between the designed and active bounds: the grid grows to
  // 633 x 300 and "OK" moves from 464 to 472. Label1's bounds count from the corner of GroupBox1,
  // its parent.
  static const std::vector<DialogControlSpec> controls = {
      {"StringGrid1", DialogControlKind::Grid, "", {9, 9, 632, 288}, {9, 9, 633, 300}, 0, ""},
      {"GroupBox1", DialogControlKind::GroupBox, "Example", {8, 312, 449, 49}, {8, 312, 449, 49}, 0, ""},
      {"Label1", DialogControlKind::Label, "Label1", {32, 16, 409, 29}, {32, 16, 409, 29}, 23, "GroupBox1"},
      {"Button1", DialogControlKind::PushButton, "OK", {464, 320, 80, 40}, {472, 320, 80, 40}, 17, ""},
      {"Button2", DialogControlKind::PushButton, "Cancel", {560, 320, 80, 40}, {560, 320, 80, 40}, 17, ""},
  };
  return controls;
}

const DialogControlSpec& FontDialogControl(std::string_view name) {
  const auto& controls = FontDialogControls();
  const auto found = std::find_if(controls.begin(), controls.end(),
                                  [name](const DialogControlSpec& control) { return control.name == name; });
  if (found == controls.end()) throw std::out_of_range("no dialog control " + std::string(name));
  return *found;
}

const std::vector<GridColumn>& FontGridColumns() {
  static const std::vector<GridColumn> columns = {{"Font", 280}, {"File", 150}, {"Size", 150}};
  return columns;
}

std::string SizeText(std::int64_t size) { return std::to_string(size) + " Bytes"; }

FontPreview PreviewOf(std::string_view entryName) {
  // For "Arial (TrueType)" the mark is found at 6, so p is 7: the caption is "Arial " with its
  // blank and the face is "Arial".
  const std::size_t mark = entryName.find("(TrueType)");
  // p is the 1-based place of the mark, 0 when it is missing.
  const std::size_t p = mark == std::string_view::npos ? 0 : mark + 1;
  FontPreview preview;
  // The two checks keep the unsigned subtractions from wrapping round, which would take the whole
  // name. Without a mark, or with the mark at the very start, both texts stay empty.
  if (p > 1) preview.caption = std::string(entryName.substr(0, p - 1));
  if (p > 2) preview.face = std::string(entryName.substr(0, p - 2));
  return preview;
}

}  // namespace zelt::app
