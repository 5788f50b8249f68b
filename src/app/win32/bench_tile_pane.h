// The area of the production line's window that holds the tiles, on Windows; the Qt
// window puts its tiles in a scroll area.

#pragma once

#include <windows.h>

#include <vector>

#include "app/core/bench_setup.h"

namespace zelt::app::win32 {

// A child window the tiles are children of, in rows that scroll by a vertical scroll bar
// when more rows than fit: the bar, the mouse wheel over the tiles, and a tile that takes
// the focus (Tab, the arrows, a click) scroll whole rows. It hands its children's
// WM_COMMAND on to its parent.
class BenchTilePane {
 public:
  BenchTilePane(HINSTANCE instance, HWND parent);
  ~BenchTilePane();
  BenchTilePane(const BenchTilePane&) = delete;
  BenchTilePane& operator=(const BenchTilePane&) = delete;

  HWND Handle() const { return window_; }
  // Lays `tiles` out in rows within the pane's size, as many side by side as fit (one
  // column fewer only when the scroll bar needs the room), keeping the first row shown.
  void Place(const std::vector<HWND>& tiles, int tileWidth, int tileHeight, int spacing);
  // Scrolls the least that shows the tile's row whole.
  void ScrollIntoView(HWND tile);
  int FirstRow() const { return first_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Measure();
  void ScrollTo(int row);
  void MoveTiles();
  void Scrolled(int request);

  HWND window_ = nullptr;
  std::vector<HWND> tiles_;
  int tileWidth_ = 1;
  int tileHeight_ = 1;
  int spacing_ = 0;
  TileRows rows_;
  int first_ = 0;  // the row at the top
  int wheel_ = 0;  // a wheel's turn not yet a whole row
};

}  // namespace zelt::app::win32
