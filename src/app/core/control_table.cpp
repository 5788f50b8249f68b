/*
 * Builds the main window's layout as data: small helpers turn names, captions, bounds and entries
 * into ControlSpec values, and BuildMainWindow puts them in creation order. The table and the tab
 * order are function-local statics, each built on the first call and handed out by reference from
 * then on. PortEntries is read during that first build only, so ComboBox1's entries in the table
 * stay as they were then.
 */
#include "app/core/control_table.h"

#include <algorithm>
#include <stdexcept>

#include "port/port_entries.h"

namespace zelt::app {
namespace {

// Gives the 26 names "TA" to "TZ" in letter order, so entry 0 is "TA" and entry 25 is "TZ".
std::vector<std::string> FontSlots() {
  std::vector<std::string> slots;
  for (char letter = 'A'; letter <= 'Z'; ++letter) slots.push_back(std::string("T") + letter);
  return slots;
}

// Keeps the order of PortEntries, so entry i of the combo box belongs to port entry i. The list
// must not be empty, because ComboBox1 selects entry 0 and Combo would throw.
std::vector<std::string> PortCaptions() {
  std::vector<std::string> captions;
  for (const PortEntry& entry : PortEntries()) captions.push_back(entry.caption);
  return captions;
}

ControlSpec Button(std::string name, std::string caption, Bounds bounds, ControlFont font, bool visible,
                   TextColour colour = TextColour::Inherited) {
  return {
      std::move(name), ControlKind::PushButton, std::move(caption), bounds, font, colour, visible, {}, -1};
}

// Labels share one font, 15 pixels high and not bold, instead of the window font that an empty
// ControlFont stands for.
ControlSpec Label(std::string name, std::string caption, Bounds bounds, bool visible) {
  return {std::move(name),
          ControlKind::Label,
          std::move(caption),
          bounds,
          {15, false},
          TextColour::Inherited,
          visible,
          {},
          -1};
}

// `selected` must be an index into `entries`. Any other value makes at() throw std::out_of_range,
// -1 included, since the cast turns it into a huge index.
ControlSpec Combo(std::string name, Bounds bounds, std::vector<std::string> entries, int selected,
                  bool visible) {
  // Copied before `entries` is moved into the result below. For Combo_size, index 7 gives the
  // caption "512".
  std::string caption = entries.at(static_cast<std::size_t>(selected));
  return {std::move(name),
          ControlKind::ComboBox,
          std::move(caption),
          bounds,
          {},
          TextColour::Inherited,
          visible,
          std::move(entries),
          selected};
}

// Controls may share a place as long as they are not shown together: Button2 and Button9 both
// cover the strip at about 143 and start hidden, and the keywords show one while hiding the other.
// Memo1 and StatusBar1 are written out in full because no helper makes their kinds.
std::vector<ControlSpec> BuildMainWindow() {
  constexpr ControlFont bold15{15, true};
  constexpr ControlFont bold11{11, true};
  constexpr ControlFont window{};
  constexpr auto black = TextColour::Black;
  return {
      Button("Button1", "Download Firmware", {0, 11, 177, 33}, bold15, true, black),
      Button("Button2", "Download DL Firmware", {0, 144, 176, 32}, bold15, false),
      Button("Button3", "Download True Type Font", {0, 54, 177, 33}, bold11, true),
      Button("Button4", "Download Font Code Table", {0, 211, 176, 33}, bold11, false),
      Combo("ComboBox1", {181, 24, 119, 21}, PortCaptions(), 0, true),
      Combo("cbDownloadTTFont", {182, 67, 118, 21}, FontSlots(), 0, true),
      Combo("cbDownloadTable", {182, 112, 118, 21}, FontSlots(), 0, false),
      Button("Button5", "Continue", {0, 182, 98, 14}, bold11, false, TextColour::Red),
      Button("Button6", "Button6", {0, 202, 59, 13}, window, false),
      Button("Button7", "Button7", {65, 202, 59, 13}, window, false),
      Combo("Combo_delay01", {319, 23, 72, 21}, {"0", "10", "50", "100", "200", "500"}, 0, false),
      Combo("Combo_delay02", {319, 67, 72, 21}, {"0", "50", "100", "500", "1000", "2000"}, 0, false),
      Combo("Combo_size", {319, 158, 72, 21}, {"4", "8", "16", "32", "64", "128", "256", "512", "1024"}, 7,
            false),
      Combo("Combo_delay03", {319, 112, 72, 21}, {"0", "2", "5", "10", "20", "50", "100"}, 0, false),
      Button("Button8", "Change Mode", {182, 143, 118, 33}, bold15, false),
      Button("Button9", "Download Binary File", {0, 143, 176, 33}, bold15, false, black),
      Button("Button10", "Channel00", {0, 245, 66, 27}, window, false),
      Button("Button11", "Channel25", {72, 245, 65, 27}, window, false),
      Button("Button12", "Channel49", {143, 245, 66, 27}, window, false),
      Button("Button13", "continue read", {221, 117, 72, 27}, window, false),
      {"Memo1", ControlKind::Memo, "", {247, 176, 169, 120}, window, TextColour::Inherited, false, {}, -1},
      Button("SendButton", "SEND", {182, 111, 118, 33}, window, false),
      Button("Button14", "Initializing the Printer", {0, 96, 177, 33}, bold11, true, black),
      Label("Label1", "Connection Port", {182, 7, 94, 16}, true),
      Label("Label2", "Font  Number", {182, 51, 80, 16}, true),
      Label("Label3", "Table Number", {182, 96, 87, 16}, false),
      Label("Label4", "command delay", {319, 6, 97, 16}, false),
      Label("Label5", "wait delay", {319, 51, 60, 16}, false),
      Label("Label6", "package size", {319, 142, 81, 16}, false),
      Label("Label7", "package delay", {319, 97, 91, 16}, false),
      Label("Label8", "Input Command", {8, 15, 93, 16}, true),
      {"StatusBar1",
       ControlKind::StatusBar,
       "",
       {0, 0, 0, kStatusBarHeight},
       window,
       TextColour::Inherited,
       true,
       {},
       -1},
  };
}

}  // namespace

// If building throws, the static stays unset and the next call tries again.
const std::vector<ControlSpec>& MainWindowControls() {
  static const std::vector<ControlSpec> controls = BuildMainWindow();
  return controls;
}

// The match is exact and case-sensitive. The returned reference points into the static table, so
// it may be kept while the program runs.
const ControlSpec& MainWindowControl(std::string_view name) {
  const auto& controls = MainWindowControls();
  const auto found = std::find_if(controls.begin(), controls.end(),
                                  [name](const ControlSpec& control) { return control.name == name; });
  if (found == controls.end()) throw std::out_of_range("no control " + std::string(name));
  return *found;
}

// Repeats the names of the table's first 23 controls, Button1 to Button14, in the same order;
// labels and the status bar are left out. The list is separate from the table, so adding, renaming
// or moving a focusable control means changing both.
const std::vector<std::string>& MainWindowTabOrder() {
  static const std::vector<std::string> order = {
      "Button1",         "Button2",       "Button3", "Button4",    "ComboBox1",     "cbDownloadTTFont",
      "cbDownloadTable", "Button5",       "Button6", "Button7",    "Combo_delay01", "Combo_delay02",
      "Combo_size",      "Combo_delay03", "Button8", "Button9",    "Button10",      "Button11",
      "Button12",        "Button13",      "Memo1",   "SendButton", "Button14"};
  return order;
}

}  // namespace zelt::app
