// The progress window and its gauge on Windows (Win32 API); its Qt twin is qt/progress_window (TfrmProgress).

#include "app/win32/progress_window.h"

#include <string>

#include "app/core/control_table.h"
#include "app/core/dpi_scaling.h"
#include "app/win32/window_setup.h"

namespace zelt::app::win32 {
namespace {

constexpr wchar_t kProgressWindowClass[] = L"TfrmProgress";
// A 2-pixel sunken border, a 1-pixel gap and a 1-pixel lowered bevel around the gauge.
constexpr int kGaugeInset = 4;

}  // namespace

ProgressWindow::ProgressWindow(HINSTANCE instance, HWND owner) : owner_(owner) {
  RegisterWindowClassOnce(instance, kProgressWindowClass, ClassIcon::None);
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kProgressWindowClass, L"Progress", WS_POPUP,
                            0, 0, kProgressWidth, kProgressHeight, owner, nullptr, instance, nullptr);
  AttachWindow(window_, this, &ProgressWindow::WindowProc);
  UseDpi(WindowDpi(owner));
}

void ProgressWindow::UseDpi(int dpi) {
  // dpi_ starts at 0, so the constructor's call gets past this test and creates the first font.
  if (dpi == dpi_) return;
  dpi_ = dpi;
  if (font_ != nullptr) DeleteObject(font_);
  // The face named "????" does not exist, so the system's default face stands in.
  font_ = CreateWindowFont(ScaledToDpi(kProgressFontHeight, dpi_), L"????", false, DEFAULT_PITCH);
}

ProgressWindow::~ProgressWindow() {
  // Destroying the owner destroys this window too, so the handle may already be gone here. The
  // font belongs to this object and is deleted either way.
  if (IsWindow(window_)) DestroyWindow(window_);
  DeleteObject(font_);
}

void ProgressWindow::Show() {
  // Size, font and position are worked out only on the way from hidden to visible; calling Show on
  // a visible window leaves it where it is.
  if (!Visible()) {
    UseDpi(WindowDpi(owner_));
    const int width = ScaledToDpi(kProgressWidth, dpi_);
    const int height = ScaledToDpi(kProgressHeight, dpi_);
    const POINT at = CentredOnScreen(width, height);
    SetWindowPos(window_, HWND_TOP, at.x, at.y, width, height, SWP_NOACTIVATE);
  }
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  // Paints now instead of waiting for the queue to run dry, so the strip appears even if the
  // caller stays busy.
  UpdateWindow(window_);
}

void ProgressWindow::Hide() { ShowWindow(window_, SW_HIDE); }

bool ProgressWindow::Visible() const { return IsWindowVisible(window_) != FALSE; }

template <typename Change>
void ProgressWindow::Store(Change change) {
  // Changing the maximum can move the percentage as well as changing the progress, so both setters
  // compare it before and after here.
  const int before = range_.Percent();
  change(range_);
  if (range_.Percent() != before) {
    ++repaints_;
    // No background erase is requested, as Paint fills the whole client area; this avoids flicker.
    InvalidateRect(window_, nullptr, FALSE);
  }
}

void ProgressWindow::SetMaxValue(std::int64_t value) {
  Store([value](GaugeRange& range) { range.SetMaxValue(value); });
}

void ProgressWindow::SetProgress(std::int64_t value) {
  Store([value](GaugeRange& range) { range.SetProgress(value); });
}

void ProgressWindow::SetForeColor(COLORREF color) {
  if (color == foreColor_) return;
  foreColor_ = color;
  ++repaints_;
  InvalidateRect(window_, nullptr, FALSE);
}

void ProgressWindow::Paint(HDC dc) {
  RECT client;
  GetClientRect(window_, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT edge = client;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  // DrawEdge leaves the rectangle as it was without BF_ADJUST, so the 3 counts from the outer
  // edge: 2 pixels of border and 1 of gap. The bevel takes the next pixel, and the gauge starts at
  // kGaugeInset. These insets are not scaled with the dpi.
  InflateRect(&edge, -3, -3);
  DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);

  RECT whole = client;
  InflateRect(&whole, -kGaugeInset, -kGaugeInset);
  const LONG width = whole.right - whole.left;
  // The product is taken in 64 bits and the division rounds down. At 96 dpi the gauge is 670 - 8 =
  // 662 pixels wide, so 33% fills 21846 / 100 = 218 of them and 100% fills all 662.
  const LONG filledWidth = static_cast<LONG>(static_cast<long long>(width) * range_.Percent() / 100);
  RECT filled{whole.left, whole.top, whole.left + filledWidth, whole.bottom};
  RECT empty{whole.left + filledWidth, whole.top, whole.right, whole.bottom};

  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH fore = CreateSolidBrush(foreColor_);
  FillRect(dc, &empty, white);
  FillRect(dc, &filled, fore);
  DeleteObject(white);
  DeleteObject(fore);

  // The text twice, each copy clipped to one part, in the colour of the other part.
  const std::wstring text = std::to_wstring(range_.Percent()) + L"%";
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const struct {
    RECT clip;
    COLORREF color;
  } passes[] = {{empty, foreColor_}, {filled, RGB(255, 255, 255)}};
  for (const auto& pass : passes) {
    // Clip regions only ever shrink by intersection. Without restoring the DC, the second pass
    // would be clipped to the overlap of two disjoint parts and draw nothing. Both passes centre
    // the text in the whole gauge, so the two halves of a digit meet exactly.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, pass.clip.left, pass.clip.top, pass.clip.right, pass.clip.bottom);
    SetTextColor(dc, pass.color);
    RECT area = whole;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RestoreDC(dc, saved);
  }
  // The font must leave the DC before UseDpi or the destructor may delete it.
  SelectObject(dc, oldFont);
}

LRESULT CALLBACK ProgressWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowSelf<ProgressWindow>(window);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      // BeginPaint and EndPaint run even with no object attached, because an unvalidated region
      // would make Windows send WM_PAINT again and again.
      if (self) self->Paint(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // Paint covers every pixel
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace zelt::app::win32
