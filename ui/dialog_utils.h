// Small operations around windows and dialogs: modal runs over a transfer
// record, one MDI document window per kind, message shortcuts to the main
// window and to text editor windows, UTF-16 conversions, safe disposal,
// the sorted list of line marks and the cursor zones of the drag tracker.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"
#include "core/sorted_item_collection.h"

class TWindowBase;

// ---- dialogs and windows -----------------------------------------------------

// Runs a dialog modally over the record (nil: the dialog's own); its result,
// 2 when the dialog is not valid, fails the application's check (which
// disposes it) or cannot run. The dialog is not disposed otherwise.
int ExecDialogWithData(TWindowBase* dialog, void* record);
// True for OK (1) or Yes (6); the dialog is disposed in every case.
bool ExecDialogConfirmed(TWindowBase* dialog, void* record);
// The first MDI child answering WM_USER+505 with the kind; nil for kind 0.
// With activate, an iconic child is restored and the child activated.
TWindowBase* FindMdiChildByKind(uint16_t kind, bool activate);
// Unless allowDuplicate, an open child of the new window's kind is
// activated and returned and the new object disposed; otherwise the
// application creates the new window. refused is set when the window
// turned itself down.
TWindowBase* OpenWindowOnce(TWindowBase* window, bool allowDuplicate, bool& refused);
TWindowBase* OpenWindowEx(TWindowBase* window, bool allowDuplicate);
TWindowBase* OpenWindow(TWindowBase* window);
// WM_USER+502 to the main window, which passes the command to every child.
void BroadcastCommand(uint16_t command, LPARAM parameter);

// A position in a text: column, line and a third number.
struct TTextPosition {
  int32_t First = 0;
  int32_t Second = 0;
  int32_t Third = 0;
};
inline constexpr UINT kMsgEditorGoTo = WM_USER + 1027;
inline constexpr UINT kMsgEditorFrame = WM_USER + 1028;
LRESULT SendGoToPosition(HWND window, const TTextPosition* position);
void PostGoToPosition(HWND window, const TTextPosition* position);
void PostGoToPositionRaw(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT SendEditorMessage(HWND window, WPARAM wParam, LPARAM lParam);
// The message and wParam taken as unsigned 16-bit values.
LRESULT SendMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void RedrawNow(HWND window);
void RepaintNow(HWND window);

// ---- text conversion (the system's ANSI code page) -----------------------------

inline constexpr int kWideBufferLength = 256;
// buffer holds kWideBufferLength characters; zero-filled first.
void ShortStrToWide(const ShortStr& text, wchar_t* buffer);
ShortStr WideToShortStr(const wchar_t* text);
wchar_t CharToWide(char ch);
char WideToChar(wchar_t ch);

// ---- objects, memory, numbers ----------------------------------------------------

bool IsValidPtr(const void* pointer);
// Runs the destructor and frees the object when the pointer is valid; nil.
TRootObject* FreeObjectIfValid(TRootObject* object);
template <class T>
void FreeAndNilObject(T*& variable) {
  FreeObjectIfValid(variable);
  variable = nullptr;
}
bool AllocBlock16(void*& variable, uint16_t size);
void FreeBlockIfValid(void*& variable);

inline int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t AbsInt(int32_t a) { return a < 0 ? -a : a; }
inline int32_t NonNegative(int32_t a) { return a < 1 ? 0 : a; }
// 1 shifted left by n - 1; 0 for n = 0.
inline uint32_t BitOfIndex(int n) { return n <= 0 ? 0 : uint32_t(1) << (n - 1); }
inline bool LowBitSet(uint32_t value) { return (value & 1) != 0; }
// Sum of the squares of red, green and blue: a brightness measure.
inline int32_t ColourSquareSum(COLORREF colour) {
  int32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  return r * r + g * g + b * b;
}

// ---- line marks ----------------------------------------------------------------------

// A mark in a text: the list orders marks by Second, then by First.
class TLineMark : public TRootObject {
 public:
  int32_t First = 0;
  int32_t Second = 0;
};

// Sorted by the marks' numbers with duplicates allowed; finding an item
// looks for the pointer itself. An invalid item compares equal to any.
class TLineMarkList : public TSortedItemCollection {
 public:
  TLineMarkList();
  int CompareKeys(const void* a, const void* b) override;
  std::int32_t FindIndex(void* item) override;
  TLineMark* At(int32_t index);
};

// ---- cursor zones ------------------------------------------------------------------

class TCursorZone : public TRootObject {
 public:
  // Cursors from the program's module; without a second name the second
  // cursor is the first.
  TCursorZone(const char* cursorName, const char* secondCursorName);
  ~TCursorZone() noexcept(false) override;

  HCURSOR Cursor = nullptr;
  HCURSOR SecondCursor = nullptr;
  RECT Rect{};

  void SetRect(const RECT& rect);
  // left <= x < right and top <= y < bottom.
  bool Contains(int x, int y) const;
};

class TCursorZoneList : public TRootObject {
 public:
  TCursorZoneList();
  ~TCursorZoneList() noexcept(false) override;

  TItemCollection* Zones = nullptr;  // of TCursorZone, owned
  HCURSOR DefaultCursor = nullptr;
  bool Inactive = true;
  int32_t HitZone = -1;

  void AddZone(TCursorZone* zone);
  // The low 16 bits of the cursor set by the first zone holding the point;
  // 0 (nothing set) when inactive or no zone holds it.
  uint16_t SetCursorAt(int x, int y);
  // True when an active list has a zone holding the point; HitZone its index.
  bool HitTest(int x, int y);
  void SetDefaultCursor();
};
