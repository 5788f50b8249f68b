#pragma once

namespace zelt::app {

// The application title: the window caption and the caption of every message box.
// It ends in one blank.
inline constexpr const char* kAppTitle = "ZELT Download Tool ";

}  // namespace zelt::app
