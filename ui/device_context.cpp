// The device context object.
#include "ui/device_context.h"

#include <utility>

// Holds a device context and remembers whether it came from GetDC. Only such a context is released
// by the destructor, and moving the object or calling SetHandle gives up that duty. PushState and
// PopState keep one saved state, while Save and Restore leave the number to the caller.
TDeviceContext TDeviceContext::CreateForWindow(HWND window) {
  TDeviceContext context;
  context.DC = GetDC(window);
  context.Window = window;
  context.Taken = context.DC != nullptr;
  return context;
}

TDeviceContext TDeviceContext::CreateForWindowObject(const void* object, HWND (*handleOf)(const void*)) {
  return CreateForWindow(IsValidPointer(object) && handleOf ? handleOf(object) : nullptr);
}

TDeviceContext TDeviceContext::CreateForDC(HDC dc) {
  TDeviceContext context;
  context.DC = dc;
  return context;
}

TDeviceContext::TDeviceContext(TDeviceContext&& other) noexcept
    : DC(std::exchange(other.DC, nullptr)), Window(std::exchange(other.Window, nullptr)),
      SavedState(std::exchange(other.SavedState, 0)), Taken(std::exchange(other.Taken, false)) {}

TDeviceContext::~TDeviceContext() noexcept(false) {
  if (DC != nullptr && Taken) ReleaseDC(Window, DC);
}

HDC TDeviceContext::SetHandle(HDC dc) {
  HDC previous = DC;
  DC = dc;
  Window = nullptr;
  SavedState = 0;
  Taken = false;
  return previous;
}

int TDeviceContext::Save() { return IsValid() ? SaveDC(DC) : 0; }

void TDeviceContext::Restore(int state) {
  if (IsValid() && state != 0) RestoreDC(DC, state);
}

bool TDeviceContext::PushState() {
  // A second push is refused, so that the first saved state is not lost.
  if (SavedState != 0) return false;
  const int state = Save();
  if (state == 0) return false;
  SavedState = state;
  return true;
}

bool TDeviceContext::PopState() {
  // SavedState survives a failed RestoreDC.
  if (SavedState == 0 || !RestoreDC(DC, SavedState)) return false;
  SavedState = 0;
  return true;
}

bool TDeviceContext::GetTextMetrics(HFONT font, TEXTMETRICA& metrics) {
  const int state = Save();
  if (state == 0) return false;
  if (font == nullptr) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  bool ok = false;
  if (font != nullptr) {
    HGDIOBJ previous = SelectObject(DC, font);
    ok = ::GetTextMetricsA(DC, &metrics) != 0;
    // The font is taken out again before the state is restored.
    SelectObject(DC, previous);
  }
  Restore(state);
  return ok;
}

uint32_t TDeviceContext::TextExtent(const char* text, int count) {
  SIZE size{};
  if (text == nullptr || count < 0 || !GetTextExtentPointA(DC, text, count, &size)) return 0;
  // A text 120 wide and 16 high gives 0x00100078.
  return (static_cast<uint32_t>(size.cy & 0xFFFF) << 16) | static_cast<uint32_t>(size.cx & 0xFFFF);
}

bool TDeviceContext::DrawRectOutline(int left, int top, int right, int bottom) {
  return MoveTo(left, top) && LineTo(right, top) && LineTo(right, bottom) && LineTo(left, bottom) &&
         LineTo(left, top);
}

bool TDeviceContext::DrawFrame(int left, int top, int right, int bottom, HPEN pen, COLORREF color) {
  HPEN own = pen == nullptr ? CreatePen(PS_SOLID, 1, color) : nullptr;
  HGDIOBJ previous = SelectObject(DC, pen != nullptr ? pen : own);
  const bool ok = DrawRectOutline(left, top, right, bottom);
  // The old pen goes back first, since a pen must not be deleted while it is selected.
  SelectObject(DC, previous);
  if (own != nullptr) DeleteObject(own);
  return ok;
}
