#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/control_table.h"

namespace zelt::app {

// "Select Font": an ordinary resizable window of 659 x 414 outer pixels.
inline constexpr std::string_view kSelectFontCaption = "Select Font";
inline constexpr int kSelectFontOuterWidth = 659;
inline constexpr int kSelectFontOuterHeight = 414;
inline constexpr int kSelectFontFontHeight = 13;
// Where the dialog sits until the first fill centres it on the desktop.
inline constexpr int kSelectFontDesignLeft = 633;
inline constexpr int kSelectFontDesignTop = 494;

enum class DialogControlKind { Grid, GroupBox, Label, PushButton };

struct DialogControlSpec {
  std::string name;
  DialogControlKind kind;
  std::string caption;
  Bounds designed;     // at creation
  Bounds active;       // from the first activation on
  int fontHeight = 0;  // 0: the dialog's font
  std::string parent;  // empty: the dialog itself
};

// StringGrid1, GroupBox1, Label1 (the preview, inside GroupBox1), Button1 "OK",
// Button2 "Cancel", in tab order (the group box takes no focus).
const std::vector<DialogControlSpec>& FontDialogControls();
const DialogControlSpec& FontDialogControl(std::string_view name);

// The grid: 5 rows of 200-pixel columns at creation; the fill sets these widths.
inline constexpr int kGridDesignRows = 5;
inline constexpr int kGridDefaultColumnWidth = 200;

struct GridColumn {
  std::string_view header;  // for list views that show a header; the grid shows none
  int widthAfterFill;
};
const std::vector<GridColumn>& FontGridColumns();

// Column 2 of a row: the file's length in decimal and " Bytes" (-1 when unreadable).
std::string SizeText(std::int64_t size);

// The preview of a row: its caption is the entry name up to the blank before
// "(TrueType)", its face the same without that blank. An empty face keeps the
// label's face as it was.
struct FontPreview {
  std::string caption;
  std::string face;
  friend bool operator==(const FontPreview&, const FontPreview&) = default;
};
FontPreview PreviewOf(std::string_view entryName);

}  // namespace zelt::app
