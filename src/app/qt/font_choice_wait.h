#pragma once

#include <optional>

#include "app/qt/font_dialog.h"
#include "transfer/font_choice.h"

namespace zelt::app::qt {

// The first part of "Download True Type Font": shows the dialog modelessly, fills it
// and runs the message pump (with a 1 ms sleep a turn) while the choice is incomplete
// and the dialog is the active window. The wait ends on OK, Cancel, the close box, or
// another window of the program becoming active (the dialog then stays on screen).
// Returns the complete choice; otherwise empties the shared strings and returns
// nullopt. Errors of FillFontList are thrown before the wait.
std::optional<FontChoice> WaitForFontChoice(TForm2& form);

}  // namespace zelt::app::qt
