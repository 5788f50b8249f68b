/*
 * Draws one production-line tile as a focusable child window and reports to its parent when it
 * takes the focus. New data enters through SetTile, which stores it, renames the window and marks
 * it for repainting; the drawing itself happens later, when WM_PAINT reaches Paint. Window
 * messages go through the static WindowProc to the object that AttachWindow tied to the window.
 * Fonts must be supplied before the first paint, since both the measuring and the text use them.
 * Paint and BenchTileHeight share Margin, so the height the owner reserves matches what is drawn.
 */
#include "app/win32/bench_tile_control.h"

#include <algorithm>
#include <string>

#include "app/core/bench_setup.h"
#include "app/win32/line_window_ids.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_setup.h"

namespace zelt::app::win32 {
namespace {

COLORREF Colour(const TileRgb& rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

// Decides whether SetTile does anything at all, so a field that Paint or the caption shows has to
// be compared here; a change in a field left out would not reach the screen.
bool SameTile(const BenchTile& a, const BenchTile& b) {
  return a.label == b.label && a.port == b.port && a.word == b.word && a.colour == b.colour &&
         a.detail == b.detail && a.step == b.step && a.fraction == b.fraction && a.progress == b.progress &&
         a.counts == b.counts && a.error == b.error;
}

// A third of a line, but at least 2 pixels: a line height of 18 gives 6, and one of 3 gives 2.
int Margin(int lineHeight) { return std::max(2, lineHeight / 3); }

// Measures with the font selected for a moment, then puts the earlier one back so the caller's
// device context is unchanged.
int TextHeight(HDC dc, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  return metrics.tmHeight + metrics.tmExternalLeading;
}

}  // namespace

// The last 2 are the one-pixel rim Paint leaves above and below its box. For a line height of 15
// the margin is 5, so the height is 10 + 60 + 2 = 72.
int BenchTileHeight(int lineHeight) { return 2 * Margin(lineHeight) + 4 * lineHeight + 2; }

BenchTileControl::BenchTileControl(HINSTANCE instance, HWND parent, int id) {
  RegisterWindowClassOnce(instance, kBenchTileClass, ClassIcon::None);
  // Created with no size; it shows nothing until its owner places it.
  window_ = CreateWindowExW(0, kBenchTileClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  AttachWindow(window_, this, &BenchTileControl::WindowProc);
}

BenchTileControl::~BenchTileControl() {
  // Windows destroys children along with their parent, so the handle may already be dead here.
  if (IsWindow(window_)) DestroyWindow(window_);
}

void BenchTileControl::SetFonts(HFONT font, HFONT boldFont) {
  font_ = font;
  boldFont_ = boldFont;
  // No erase is asked for, because Paint redraws the whole client area.
  InvalidateRect(window_, nullptr, FALSE);
}

void BenchTileControl::SetTile(const BenchTile& tile) {
  if (SameTile(tile, tile_)) return;
  tile_ = tile;
  // The caption names the tile for screen readers and the checks: "bench-1: done",
  // "bench-1: waiting — 3 passed, 1 failed".
  SetWindowTextW(
      window_, Wide(tile_.label + ": " + tile_.word + (tile_.counts.empty() ? "" : " \u2014 " + tile_.counts))
                   .c_str());
  InvalidateRect(window_, nullptr, FALSE);
}

void BenchTileControl::Paint(HDC dc) {
  RECT client;
  GetClientRect(window_, &client);
  // Drawn off screen first: five repaints a second of 32 tiles must not flicker.
  HDC memory = CreateCompatibleDC(dc);
  // Made from the window's context, not the memory one: a new memory context holds a one-pixel
  // monochrome bitmap, and a bitmap compatible with it would have no colours.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);

  FillRect(memory, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT box = client;
  InflateRect(&box, -1, -1);
  HBRUSH background = CreateSolidBrush(Colour(TileBackgroundRgb(tile_.colour)));
  FillRect(memory, &box, background);
  DeleteObject(background);

  const bool focused = GetFocus() == window_;
  const int lineHeight = TextHeight(memory, font_);
  const int margin = Margin(lineHeight);
  // The focus frame grows with the font but is at least 3 pixels: a line height of 15 gives 3, one
  // of 20 gives 4.
  const int frame = focused ? std::max(3, lineHeight / 5) : 1;
  HBRUSH frameBrush = CreateSolidBrush(focused ? GetSysColor(COLOR_HIGHLIGHT) : RGB(0x90, 0x90, 0x90));
  // FrameRect draws a border one pixel thick, so a thicker frame is built from nested rectangles,
  // each a pixel further in.
  for (int i = 0; i < frame; ++i) {
    RECT edge{box.left + i, box.top + i, box.right - i, box.bottom - i};
    FrameRect(memory, &edge, frameBrush);
  }
  DeleteObject(frameBrush);

  SetBkMode(memory, TRANSPARENT);
  SetTextColor(memory, RGB(0, 0, 0));
  const int left = box.left + margin;
  const int width = (box.right - box.left) - 2 * margin;
  int top = box.top + margin;
  // Draws one line of text at the current `top`, which is captured by reference: adding lineHeight
  // to it moves the calls that follow down a row. Text too long for `space` ends in an ellipsis,
  // and an ampersand is shown as it is.
  const auto text = [&](const std::string& value, bool bold, UINT align, int x, int space) {
    SelectObject(memory, bold ? boldFont_ : font_);
    const std::wstring wide = Wide(value);
    RECT area{x, top, x + space, top + lineHeight};
    DrawTextW(memory, wide.c_str(), static_cast<int>(wide.size()), &area,
              align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  };

  // The word and the state take what the label and the port leave.
  SelectObject(memory, boldFont_);
  SIZE wordSize{};
  // The word's column is as wide as "sending" in bold plus a margin, whatever the actual word, so
  // the label's room does not change with the word. The bold font has to be selected before this
  // measurement.
  GetTextExtentPoint32W(memory, L"sending", 7, &wordSize);
  const int wordWidth = wordSize.cx + margin;
  text(tile_.label, true, DT_LEFT, left, width - wordWidth);
  text(tile_.word, true, DT_RIGHT, left + width - wordWidth, wordWidth);
  top += lineHeight;

  const std::string state = TileStateText(tile_);
  text(tile_.port, false, DT_LEFT, left, state.empty() ? width : width / 2);
  // With a width of 200 and a margin of 5, the port gets 0 to 100 and the state 105 to 200, so the
  // two cannot touch.
  if (!state.empty()) text(state, false, DT_RIGHT, left + width / 2 + margin, width / 2 - margin);
  top += lineHeight;

  RECT bar{left, top + 1, left + width, top + lineHeight - 1};
  FillRect(memory, &bar, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT filled = bar;
  // A fraction of 0.25 on a bar 180 pixels wide fills 45.
  filled.right = bar.left + static_cast<LONG>((bar.right - bar.left) * tile_.fraction);
  HBRUSH fill = CreateSolidBrush(RGB(0x64, 0xB5, 0xF6));
  FillRect(memory, &filled, fill);
  DeleteObject(fill);
  HBRUSH barEdge = CreateSolidBrush(RGB(0x60, 0x60, 0x60));
  // Drawn after the fill, so the edge stays visible over the filled part; the progress text then
  // goes on top of both.
  FrameRect(memory, &bar, barEdge);
  DeleteObject(barEdge);
  text(tile_.progress, false, DT_CENTER, left, width);
  top += lineHeight;

  // The error gets this line only when there are no counts.
  text(!tile_.counts.empty() ? tile_.counts : tile_.error, false, DT_LEFT, left, width);

  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back in
  // first.
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

LRESULT CALLBACK BenchTileControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowSelf<BenchTileControl>(window);
  // Messages sent while CreateWindowExW is still running come before AttachWindow and get the
  // default handling.
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT BenchTileControl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window_, &paint);
      Paint(dc);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // Paint covers every pixel
    case WM_LBUTTONDOWN: SetFocus(window_); return 0;
    case WM_SETFOCUS:
      InvalidateRect(window_, nullptr, FALSE);
      // Sent in the form of a control notification: id and code in wParam, the tile's window in
      // lParam. Clicks, Tab and the arrows all end up here, since each of them only moves the
      // focus.
      SendMessageW(GetParent(window_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_), kSelected),
                   reinterpret_cast<LPARAM>(window_));
      return 0;
    case WM_KILLFOCUS: InvalidateRect(window_, nullptr, FALSE); return 0;
    // Without this answer the dialog key handling would keep the arrows for itself and WM_KEYDOWN
    // would not see them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      // The arrows move to the previous or the next tile.
      const bool back = wParam == VK_LEFT || wParam == VK_UP;
      if (back || wParam == VK_RIGHT || wParam == VK_DOWN) {
        HWND next = GetNextDlgTabItem(GetParent(window_), window_, back ? TRUE : FALSE);
        wchar_t className[32] = {};
        if (next != nullptr) GetClassNameW(next, className, 32);
        // The next tab stop may be some other kind of control; then the focus stays here and the
        // key is still used up.
        if (next != nullptr && std::wstring(className) == kBenchTileClass) SetFocus(next);
        return 0;
      }
      return DefWindowProcW(window_, message, wParam, lParam);
    }
    default: return DefWindowProcW(window_, message, wParam, lParam);
  }
}

}  // namespace zelt::app::win32
