#pragma once

namespace zelt::app {

// Whether --line asks for the production line's window instead of the main window.
bool AsksForLineWindow(int argc, const char* const* argv);

}  // namespace zelt::app
