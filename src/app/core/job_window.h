#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/font_choice.h"

namespace zelt::app {

// The main window as its button jobs see it: controls found by their names in the
// control table, read and changed through the window's own toolkit. Both windows
// implement it, so the jobs are written once (RunWindowJob).
class JobWindow {
 public:
  virtual ~JobWindow() = default;

  // A button's caption, or the text in a combo box's field.
  virtual std::string ControlText(std::string_view control) const = 0;
  // A combo box's selected entry; -1 when typed text selects none.
  virtual int SelectedIndex(std::string_view combo) const = 0;
  // The lines of a text box as it shows them, wrapped pieces included.
  virtual std::vector<std::string> MemoLines(std::string_view memo) const = 0;

  virtual void SetCaption(std::string_view control, std::string_view caption) = 0;
  virtual void SetEnabled(std::string_view control, bool enabled) = 0;
  // A job button's look while another job holds the lock: drawn disabled, yet it keeps
  // the focus and its keys (the keywords are typed on Button1). Separate from
  // SetEnabled, which a job uses on its own button.
  virtual void SetLooksLocked(std::string_view control, bool locked) = 0;

  // Shows "Select Font" and waits for the operator; nothing when there is no dialog or
  // no complete choice.
  virtual std::optional<FontChoice> ChooseFont() = 0;
  // The choice is used up: the next font download asks again.
  virtual void ClearFontChoice() = 0;
};

}  // namespace zelt::app
