// Dialog and window utilities, line marks and cursor zones.
#include "ui/dialog_utils.h"

#include <cstring>

#include "ui/application_base.h"
#include "ui/dialog.h"
#include "ui/doc_window.h"
#include "ui/window_base.h"

// ---------------------------------------------------------- dialogs, windows --

int ExecDialogWithData(TWindowBase* dialog, void* record) {
  if (!IsValidPointer(dialog)) return IDCANCEL;
  HWND main = MainWindowHandle();
  // A minimized main window is reopened before the dialog is checked, so this happens even when
  // the dialog is then refused.
  if (main && IsIconic(main)) OpenIcon(main);
  TApplicationBase* app = IsValidPointer(Application) ? Application : nullptr;
  if (app && !app->CheckObject(dialog)) return IDCANCEL;  // told and disposed
  // Without an application object there is nobody to run CheckObject, so the status alone decides
  // here, and the refusal is not reported.
  if (!app && dialog->Status != wsReady) return IDCANCEL;
  // Only the address is stored, so the record must stay alive for as long as the dialog may use
  // it.
  if (record) dialog->TransferBuffer = record;
  // ExecuteModalDialog is a pointer that may be unset. That case yields -1 and joins the path of a
  // failed run: reported when there is an application, then returned as IDCANCEL, so a caller
  // cannot tell failure from cancelling.
  int result = ExecuteModalDialog ? ExecuteModalDialog(dialog) : -1;
  if (result < 0) {
    if (app) app->ReportError(result);
    return IDCANCEL;
  }
  return result;
}

bool ExecDialogConfirmed(TWindowBase* dialog, void* record) {
  // Status is read before the run because a dialog that fails the application's check is disposed
  // inside ExecDialogWithData and could not be looked at afterwards.
  bool valid = IsValidPointer(dialog) && dialog->Status == wsReady;
  int result = ExecDialogWithData(dialog, record);
  // A dialog that failed the application's check is gone already.
  if (valid) DisposeObject(dialog);
  return result == IDOK || result == IDYES;
}

TWindowBase* FindMdiChildByKind(uint16_t kind, bool activate) {
  // DefWindowProc answers 0 to a message it does not know, so a search for kind 0 would match
  // windows that have no kind at all.
  if (kind == 0 || !IsValidPointer(Application) || !IsValidPointer(Application->MainWindow)) return nullptr;
  TWindowBase* main = Application->MainWindow;
  if (!main->HWnd) return nullptr;
  TWindowBase* client = main->ClientWindow();
  HWND container = client && client->HWnd ? client->HWnd : main->HWnd;
  // GetWindow walks the direct children from the top of the Z order down, so among several windows
  // of one kind the topmost is found.
  for (HWND child = GetWindow(container, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (uint16_t(SendMessageA(child, kMsgWindowKind, 0, 0)) != kind) continue;
    TWindowBase* object = WindowObjectFromHandle(child);
    // A window that answers with the right kind but has no object behind its handle is passed
    // over, and the search goes on.
    if (!object) continue;
    if (activate) {
      if (IsIconic(child)) ShowWindow(child, SW_RESTORE);
      // The MDI client does the activation and expects the child's handle in wParam. Without a
      // client window the child can only be raised in the Z order.
      if (client && client->HWnd)
        SendMessageA(client->HWnd, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
      else
        BringWindowToTop(child);
    }
    return object;
  }
  return nullptr;
}

// Takes over the window passed in: it is disposed in favour of an open one or for lack of an
// application, or else handed to CreateWindowObject. Callers must go on with the returned pointer,
// not with their own.
TWindowBase* OpenWindowOnce(TWindowBase* window, bool allowDuplicate, bool& refused) {
  refused = false;
  if (!IsValidPointer(window)) return nullptr;
  if (!allowDuplicate) {
    auto* document = dynamic_cast<TDocWindow*>(window);
    // A window that is not a TDocWindow gets kind 0, which FindMdiChildByKind never matches, so
    // such windows can be opened any number of times.
    uint16_t kind = document ? document->WindowKind() : 0;
    if (TWindowBase* open = FindMdiChildByKind(kind, true)) {
      DisposeObject(window);
      return open;
    }
  }
  if (!IsValidPointer(Application)) {
    DisposeObject(window);
    return nullptr;
  }
  return Application->CreateWindowObject(window, refused);
}

// Drops the refusal flag; a caller that needs to know about a refusal must use OpenWindowOnce.
TWindowBase* OpenWindowEx(TWindowBase* window, bool allowDuplicate) {
  bool refused = false;
  return OpenWindowOnce(window, allowDuplicate, refused);
}

TWindowBase* OpenWindow(TWindowBase* window) { return OpenWindowEx(window, false); }

void BroadcastCommand(uint16_t command, LPARAM parameter) {
  HWND main = MainWindowHandle();
  // SendMessageA returns only after the main window has handled the command. Without a main window
  // the command is dropped silently.
  if (main) SendMessageA(main, kMsgAppCommand, command, parameter);
}

namespace {

WPARAM PositionWParam(const TTextPosition* position) { return position ? WPARAM(position->Third) : 0; }

// First goes into the low word and Second into the high word: First 5 and Second 300 give
// 0x012C0005. Only the low 16 bits of each survive. A null position looks the same to the receiver
// as one of all zeros.
LPARAM PositionLParam(const TTextPosition* position) {
  return position ? MAKELPARAM(LOWORD(position->First), LOWORD(position->Second)) : 0;
}

}  // namespace

LRESULT SendGoToPosition(HWND window, const TTextPosition* position) {
  return SendMessageA(window, kMsgEditorGoTo, PositionWParam(position), PositionLParam(position));
}

// The numbers are packed into the message itself before posting, so the caller's position need not
// outlive the call.
void PostGoToPosition(HWND window, const TTextPosition* position) {
  PostMessageA(window, kMsgEditorGoTo, PositionWParam(position), PositionLParam(position));
}

void PostGoToPositionRaw(HWND window, WPARAM wParam, LPARAM lParam) {
  PostMessageA(window, kMsgEditorGoTo, wParam, lParam);
}

LRESULT SendEditorMessage(HWND window, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(window, kMsgEditorFrame, wParam, lParam);
}

LRESULT SendMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A wParam of 0x12345 goes out as 0x2345, so handles and pointers must travel in lParam, which
  // is passed whole.
  return SendMessageA(window, uint16_t(message), uint16_t(wParam), lParam);
}

BOOL PostMsg(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageA(window, uint16_t(message), uint16_t(wParam), lParam);
}

void RedrawNow(HWND window) { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW); }

// Unlike RedrawNow, this also asks for the background to be erased, and it does not include the
// child windows explicitly.
void RepaintNow(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

// ------------------------------------------------------------ text conversion --

void ShortStrToWide(const ShortStr& text, wchar_t* buffer) {
  if (!buffer) return;
  // Clearing the whole buffer supplies the terminator: the conversion below gets an explicit
  // length and so writes none, and it may fill at most 255 of the 256 characters.
  std::memset(buffer, 0, kWideBufferLength * sizeof(wchar_t));
  if (text.Length() > 0)
    MultiByteToWideChar(CP_ACP, 0, text.Text(), text.Length(), buffer, kWideBufferLength - 1);
}

ShortStr WideToShortStr(const wchar_t* text) {
  if (!text) return ShortStr();
  char buffer[ShortStr::MaxLength + 1] = {};
  // With a length of -1 the terminator is converted and counted too. The result is 0 when text and
  // terminator do not fit together.
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
  if (n <= 0) {
    // Too long for the buffer: the first 255 characters.
    int length = int(wcslen(text));
    // An explicit length brings no terminator, so one byte is held back and set by hand. In a
    // single-byte code page a 300-character text fails above, is cut to 255 here and ends at
    // buffer[255].
    n = WideCharToMultiByte(CP_ACP, 0, text, length < ShortStr::MaxLength ? length : ShortStr::MaxLength, buffer,
                            ShortStr::MaxLength, nullptr, nullptr);
    if (n < 0) n = 0;
    buffer[n] = 0;
  }
  return ShortStr(std::string_view(buffer, std::strlen(buffer)));
}

wchar_t CharToWide(char ch) {
  wchar_t wide = 0;
  MultiByteToWideChar(CP_ACP, 0, &ch, 1, &wide, 1);
  return wide;
}

char WideToChar(wchar_t ch) {
  char narrow = 0;
  WideCharToMultiByte(CP_ACP, 0, &ch, 1, &narrow, 1, nullptr, nullptr);
  return narrow;
}

// ------------------------------------------------------------------ objects --

bool IsValidPtr(const void* pointer) { return IsValidPointer(pointer); }

// The result is null in every case, so a caller can assign it back to the pointer it passed.
TRootObject* FreeObjectIfValid(TRootObject* object) {
  if (IsValidPointer(object)) DisposeObject(object);
  return nullptr;
}

bool AllocBlock16(void*& variable, uint16_t size) { return AllocBlock(variable, size, false); }

// The variable is cleared even when nothing was freed, so no stale address stays behind.
void FreeBlockIfValid(void*& variable) {
  if (IsValidPointer(variable)) FreeSized(variable);
  variable = nullptr;
}

// --------------------------------------------------------------- line marks --

TLineMarkList::TLineMarkList() : TSortedItemCollection(256, 256) { Duplicates = true; }

// A mark with Second 3 and First 9 sorts before one with Second 4 and First 1. The order rests on
// these fields, so changing them in a stored mark can leave the list out of order.
int TLineMarkList::CompareKeys(const void* a, const void* b) {
  auto* x = static_cast<const TLineMark*>(a);
  auto* y = static_cast<const TLineMark*>(b);
  if (!IsValidPointer(x) || !IsValidPointer(y)) return 0;
  if (x->Second != y->Second) return x->Second < y->Second ? -1 : 1;
  if (x->First != y->First) return x->First < y->First ? -1 : 1;
  // Two valid marks are never equal: the one further in memory sorts later.
  return x == y ? 0 : (x < y ? -1 : 1);
}

// Marks with equal numbers may stand side by side, so a search by key could land on the wrong one.
// The walk compares addresses instead and takes time in proportion to Count.
std::int32_t TLineMarkList::FindIndex(void* item) {
  for (int32_t i = 0; i < Count; ++i)
    if (Items[i] == item) return i;
  return -1;
}

TLineMark* TLineMarkList::At(int32_t index) { return static_cast<TLineMark*>(ItemAt(index)); }

// ------------------------------------------------------------- cursor zones --

TCursorZone::TCursorZone(const char* cursorName, const char* secondCursorName) {
  Cursor = LoadCursorA(ProgramInstance(), cursorName);
  SecondCursor = secondCursorName ? LoadCursorA(ProgramInstance(), secondCursorName) : Cursor;
}

TCursorZone::~TCursorZone() noexcept(false) {
  if (SecondCursor && SecondCursor != Cursor) DestroyCursor(SecondCursor);
  if (Cursor) DestroyCursor(Cursor);
}

void TCursorZone::SetRect(const RECT& rect) { Rect = rect; }

bool TCursorZone::Contains(int x, int y) const {
  // The right and bottom edges are outside, so zones that share an edge never both hold a point:
  // with left 10 and right 20, x = 10 is in and x = 20 is out. The initial empty Rect holds
  // nothing.
  return Rect.left <= x && x < Rect.right && Rect.top <= y && y < Rect.bottom;
}

TCursorZoneList::TCursorZoneList() {
  // The allocation may give null instead of throwing, which is why the methods below test Zones
  // first.
  Zones = new (std::nothrow) TItemCollection(128, 0);
  // A null module selects the system's own I-beam, a shared cursor that must not be destroyed.
  DefaultCursor = LoadCursorA(nullptr, IDC_IBEAM);
}

TCursorZoneList::~TCursorZoneList() noexcept(false) { DisposeObject(Zones); }

void TCursorZoneList::AddZone(TCursorZone* zone) {
  if (Zones && zone) Zones->AddItem(zone);
}

// Where zones overlap, the one with the lowest index wins. Only Cursor is used here, not
// SecondCursor.
uint16_t TCursorZoneList::SetCursorAt(int x, int y) {
  if (Inactive || !Zones) return 0;
  for (int32_t i = 0; i < Zones->Count; ++i) {
    auto* zone = static_cast<TCursorZone*>(Zones->ItemAt(i));
    if (zone->Contains(x, y)) {
      SetCursor(zone->Cursor);
      return uint16_t(reinterpret_cast<uintptr_t>(zone->Cursor));
    }
  }
  return 0;
}

bool TCursorZoneList::HitTest(int x, int y) {
  // Reset first, so that a miss or an inactive list never leaves the index of an earlier hit
  // behind.
  HitZone = -1;
  if (!Zones) return false;
  for (int32_t i = 0; i < Zones->Count; ++i) {
    auto* zone = static_cast<TCursorZone*>(Zones->ItemAt(i));
    if (!zone->Contains(x, y)) continue;
    if (Inactive) return false;
    HitZone = i;
    return true;
  }
  return false;
}

void TCursorZoneList::SetDefaultCursor() { SetCursor(DefaultCursor); }
