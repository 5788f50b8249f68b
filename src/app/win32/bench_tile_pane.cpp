/*
 * Arranges tile windows in a grid of rows and scrolls that grid by whole rows. Place stores the
 * tiles and their sizes, has Measure work out the rows and columns, and ends in ScrollTo. The
 * scroll bar, the wheel and a tile taking the focus also go through ScrollTo, which settles
 * first_, updates the bar and calls MoveTiles. Measure must therefore have run for the current
 * tiles before ScrollTo or MoveTiles is used, as both rely on rows_.
 */
#include "app/win32/bench_tile_pane.h"

#include <algorithm>

#include "app/core/bench_setup.h"
#include "app/win32/bench_tile_control.h"
#include "app/win32/window_setup.h"

namespace zelt::app::win32 {
namespace {

constexpr wchar_t kTilePaneClass[] = L"ZeltBenchTilePane";

}  // namespace

BenchTilePane::BenchTilePane(HINSTANCE instance, HWND parent) {
  RegisterWindowClassOnce(instance, kTilePaneClass, ClassIcon::None);
  // A control parent: Tab and the dialog keys go on into the tiles.
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kTilePaneClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                            0, 0, 0, 0, parent, nullptr, instance, nullptr);
  AttachWindow(window_, this, &BenchTilePane::WindowProc);
}

BenchTilePane::~BenchTilePane() {
  if (IsWindow(window_)) DestroyWindow(window_);
}

// The client area leaves out a visible scroll bar, so the result depends on whether the bar is
// shown at the time of the call.
void BenchTilePane::Measure() {
  RECT client;
  GetClientRect(window_, &client);
  rows_ = TileRowsIn(client.right, client.bottom, static_cast<int>(tiles_.size()), tileWidth_, tileHeight_,
                     spacing_);
}

void BenchTilePane::Place(const std::vector<HWND>& tiles, int tileWidth, int tileHeight, int spacing) {
  tiles_ = tiles;
  tileWidth_ = std::max(1, tileWidth);
  tileHeight_ = std::max(1, tileHeight);
  spacing_ = spacing;
  // Measured without the bar first: it takes room from the tiles only when they need it.
  ShowScrollBar(window_, SB_VERT, FALSE);
  Measure();
  if (rows_.rows > rows_.shown) {
    ShowScrollBar(window_, SB_VERT, TRUE);
    Measure();
  }
  // Asking again for the same first row keeps the position where it can, and fits it to the new
  // row count where it cannot.
  ScrollTo(first_);
}

void BenchTilePane::ScrollTo(int row) {
  // Callers may ask for a row out of range, such as -1 after a line up at the top; the row kept is
  // the one FirstRow returns.
  first_ = rows_.FirstRow(row);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  // Windows lets the thumb go as far as nMax - nPage + 1. With 8 rows and 3 shown that is 7 - 3 +
  // 1 = 5, which puts the last three rows in view.
  info.nMax = std::max(0, rows_.rows - 1);
  info.nPage = static_cast<UINT>(rows_.shown);
  info.nPos = first_;
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  MoveTiles();
}

void BenchTilePane::MoveTiles() {
  HDWP moves = BeginDeferWindowPos(static_cast<int>(tiles_.size()));
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    // With 3 columns and first_ at 1, tile 7 lands in row 7 / 3 - 1 = 1 and column 1. Rows above
    // the first get a negative top and so lie outside the pane.
    const int row = static_cast<int>(i) / rows_.columns - first_;
    const int column = static_cast<int>(i) % rows_.columns;
    const int left = column * (tileWidth_ + spacing_);
    const int top = row * (tileHeight_ + spacing_);
    if (moves != nullptr) {
      // Each call may return a different handle, which has to replace the old one; once it is
      // null, the remaining tiles are moved one by one.
      moves = DeferWindowPos(moves, tiles_[i], nullptr, left, top, tileWidth_, tileHeight_,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      MoveWindow(tiles_[i], left, top, tileWidth_, tileHeight_, TRUE);
    }
  }
  if (moves != nullptr) EndDeferWindowPos(moves);
  // Erases the gaps the tiles have left; WS_CLIPCHILDREN keeps the erasing off the tiles
  // themselves.
  InvalidateRect(window_, nullptr, TRUE);
}

void BenchTilePane::ScrollIntoView(HWND tile) {
  const auto found = std::find(tiles_.begin(), tiles_.end(), tile);
  if (found == tiles_.end()) return;
  const int first = rows_.FirstRowShowing(static_cast<int>(found - tiles_.begin()), first_);
  // Clicking a tile that is already in view must not lay out and repaint the whole pane.
  if (first != first_) ScrollTo(first);
}

void BenchTilePane::Scrolled(int request) {
  switch (request) {
    case SB_LINEUP: ScrollTo(first_ - 1); break;
    case SB_LINEDOWN: ScrollTo(first_ + 1); break;
    case SB_PAGEUP: ScrollTo(first_ - rows_.shown); break;
    case SB_PAGEDOWN: ScrollTo(first_ + rows_.shown); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(rows_.rows); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      // The position is read from the bar because the message carries only 16 bits of it.
      GetScrollInfo(window_, SB_VERT, &info);
      ScrollTo(info.nTrackPos);
      break;
    }
    default: break;
  }
}

LRESULT CALLBACK BenchTilePane::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowSelf<BenchTilePane>(window);
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT BenchTilePane::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // The tile is brought into view first; then the message goes on unchanged, so the parent
      // still sees the tile's own id and window.
      if (HIWORD(wParam) == BenchTileControl::kSelected) ScrollIntoView(reinterpret_cast<HWND>(lParam));
      return SendMessageW(GetParent(window_), message, wParam, lParam);
    case WM_VSCROLL: Scrolled(LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: {
      // A notch (WHEEL_DELTA) is a row; a fine wheel's smaller steps add up to one.
      wheel_ += GET_WHEEL_DELTA_WPARAM(wParam);
      const int rows = wheel_ / WHEEL_DELTA;
      // The division rounds towards zero, so the rest keeps its sign: -150 scrolls one row down
      // and leaves -30. Two turns of 60 give no row, then one.
      wheel_ -= rows * WHEEL_DELTA;
      if (rows != 0) ScrollTo(first_ - rows);
      return 0;
    }
    default: return DefWindowProcW(window_, message, wParam, lParam);
  }
}

}  // namespace zelt::app::win32
