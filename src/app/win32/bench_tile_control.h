// One printer's tile of the production line on Windows; its Qt twin is qt/bench_tile.

#pragma once

#include <windows.h>

#include "app/core/bench_view.h"

namespace zelt::app::win32 {

// A child control that draws one BenchTile: its colour and word, label and port, the
// step, a progress bar with bytes and time left, a station's counts (or the error). It
// is a tab stop; a click gives it the focus, which shows as a thick frame, and taking
// the focus tells the parent by WM_COMMAND with kSelected, so the window can show the
// tile's error in full.
class BenchTileControl {
 public:
  static constexpr WORD kSelected = 1;

  // A tile with control id `id`, child of `parent`.
  BenchTileControl(HINSTANCE instance, HWND parent, int id);
  ~BenchTileControl();
  BenchTileControl(const BenchTileControl&) = delete;
  BenchTileControl& operator=(const BenchTileControl&) = delete;

  HWND Handle() const { return window_; }
  // The fonts it draws with: the caller's, alive as long as the tile.
  void SetFonts(HFONT font, HFONT boldFont);
  // Repaints only when something it shows changed.
  void SetTile(const BenchTile& tile);
  const BenchTile& Tile() const { return tile_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc);

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  BenchTile tile_;
};

// The height of a tile whose text lines are `lineHeight` high: four lines and margins.
int BenchTileHeight(int lineHeight);

}  // namespace zelt::app::win32
