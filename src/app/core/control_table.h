#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelt::app {

// What a control is; each window maps a kind to its own widget.
enum class ControlKind { Label, ComboBox, PushButton, Memo, StatusBar };

enum class TextColour { Inherited, Black, Red };

// Pixels within the client area at 96 dots per inch.
struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Every face of the windows is this one; where it is missing a similar sans-serif
// face of the same pixel heights stands in.
inline constexpr std::string_view kFaceName = "MS Sans Serif";

// A control's own font: character height in pixels and weight. Height 0: the
// window font.
struct ControlFont {
  int height = 0;
  bool bold = false;
};

struct ControlSpec {
  std::string name;
  ControlKind kind;
  std::string caption;  // for a combo box: its selected entry's text
  Bounds bounds;        // the status bar: height only, it follows the bottom edge
  ControlFont font;
  TextColour colour = TextColour::Inherited;
  bool visibleAtStart = false;
  std::vector<std::string> entries;  // combo boxes only
  int selected = -1;                 // combo boxes only
};

// The main window.
inline constexpr int kMainOuterWidth = 400;
inline constexpr int kMainOuterHeight = 260;
inline constexpr int kWindowFontHeight = 10;
inline constexpr int kStatusBarHeight = 20;
inline constexpr int kTimer1Interval = 2000;

// The main window's controls in creation order: the tab order first, then the labels
// (Label8 last: it lies under Button1), then the status bar.
const std::vector<ControlSpec>& MainWindowControls();

// The control of that name; throws std::out_of_range for an unknown name.
const ControlSpec& MainWindowControl(std::string_view name);

// The tab order of the focusable controls (hidden ones are skipped when tabbing).
const std::vector<std::string>& MainWindowTabOrder();

// The progress window: a borderless strip, client area = outer size.
inline constexpr int kProgressWidth = 670;
inline constexpr int kProgressHeight = 75;
inline constexpr int kProgressFontHeight = 12;

// After a DL-mode download the progress window counts this many seconds in red while
// the printer restarts, one a tick of Timer1.
inline constexpr int kCountdownSeconds = 5;
inline constexpr int kCountdownTickMs = 1000;

}  // namespace zelt::app
