// The folder picker of the Win32 windows (the shell's file dialog in folder mode).

#pragma once

#include <windows.h>

#include <string>

namespace zelt::app::win32 {

struct FolderChoice {
  bool chosen = false;  // false: cancelled, or the dialog could not open (`problem` says why)
  std::string path;     // UTF-8
  std::string problem;  // with the system's reason
};

// Asks for a folder, starting in `start` when it names one.
FolderChoice AskForFolder(HWND owner, const std::string& title, const std::string& start);

}  // namespace zelt::app::win32
