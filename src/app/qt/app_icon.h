#pragma once

class QApplication;

namespace zelt::app::qt {

// Gives every window the application's icon, rendered from the same picture as the
// desktop entry's icon, and names the desktop entry for desktops that look it up.
void UseAppIcon(QApplication& application);

}  // namespace zelt::app::qt
