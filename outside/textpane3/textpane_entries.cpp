// textpane3.dll's 18 entries: a control is a window of its own class over
// one text; the handle is the control object, checked on every call.
#include <set>

#include "outside/textpane3/textpane_state.h"

namespace {

// Exports the control to its host as C functions that take an opaque handle. The handle is the
// pane's address, and the entries look it up in this set before using it, so a null or already
// destroyed handle gives a zero result or does nothing. Creation opens the window, enters the pane
// in the set, ties it to the window and applies the settings, in that order. Entries that change
// the text or the caret finish in AfterEdit, which scrolls, repaints and tells the parent.
std::set<const void*> LivePanes;

TTextPane* Live(void* handle) { return IsLivePane(handle) ? static_cast<TTextPane*>(handle) : nullptr; }

}  // namespace

// The module is found from the address of a function inside it, which gives the library's own
// handle and not the host program's. The window class is registered under that handle. The lookup
// leaves the reference count alone, so it does not keep the library loaded.
HINSTANCE TextPaneModule() {
  static const HMODULE module = [] {
    HMODULE m = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&TextPaneModule), &m);
    return m;
  }();
  return module;
}

// The address is compared and not followed, so a stale handle can be tested without touching freed
// memory.
bool IsLivePane(const void* handle) { return handle != nullptr && LivePanes.count(handle) != 0; }

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  // Windows does not remove a library's window classes when it is unloaded, and the class would
  // keep pointing at a window procedure that is gone.
  if (reason == DLL_PROCESS_DETACH) UnregisterPaneClass();
  return TRUE;
}

void* WINAPI edCreateCtrl(const TTextPaneCreate* record) {
  if (record == nullptr || !RegisterPaneClass()) return nullptr;
  auto* pane = new TTextPane;
  pane->Parent = record->Parent;
  pane->ReadOnly = (record->Flags & 1) != 0;
  if (record->Colouring != nullptr) pane->Colouring = *record->Colouring;
  if (record->Limits != nullptr) {
    pane->Text.SetUndoDepth(size_t(record->Limits[0]));
    pane->LineLimit = int(record->Limits[2]);
  }
  // Without a rectangle the window starts with no size, and the host is left to place it.
  RECT rect = record->Rect ? *record->Rect : RECT{};
  const DWORD style = WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS | (record->Parent ? WS_CHILD : WS_OVERLAPPEDWINDOW);
  pane->Window = CreateWindowExW(WS_EX_CLIENTEDGE, TEXTPANE3_CLASS, L"", style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, record->Parent, nullptr,
                                 TextPaneModule(), nullptr);
  if (pane->Window == nullptr) {
    delete pane;
    return nullptr;
  }
  // The set must hold the pane before the window's messages can reach it, since PaneOf checks
  // there. Messages sent during CreateWindowExW find no pane and go to DefWindowProcW.
  LivePanes.insert(pane);
  SetWindowLongPtrW(pane->Window, 0, reinterpret_cast<LONG_PTR>(pane));
  // The settings need the window, whose device context measures the font.
  ApplyTune(*pane, record->Tune);
  return pane;
}

void WINAPI edDestroyCtrl(void* handle) {
  TTextPane* pane = Live(handle);
  if (pane == nullptr) return;
  // The window goes first: its owner may still read the text meanwhile.
  if (IsWindow(pane->Window)) DestroyWindow(pane->Window);
  LivePanes.erase(pane);
  if (pane->Font) DeleteObject(pane->Font);
  delete pane;
}

HWND WINAPI edGetHWND(void* handle) {
  TTextPane* pane = Live(handle);
  return pane ? pane->Window : nullptr;
}

BOOL WINAPI edLoadFile(void* handle, const wchar_t* file, int32_t* encoding) {
  TTextPane* pane = Live(handle);
  if (pane == nullptr || file == nullptr || encoding == nullptr) return FALSE;
  if (!pane->Text.LoadFile(file, *encoding)) return FALSE;
  pane->TopLine = pane->LeftColumn = 0;
  pane->NotifiedChanges = pane->Text.ChangeCount();  // a load is no change of the user's
  AfterEdit(*pane);
  return TRUE;
}

BOOL WINAPI edSaveFile(void* handle, const wchar_t* file, int32_t encoding) {
  TTextPane* pane = Live(handle);
  return pane && file && pane->Text.SaveFile(file, encoding);
}

BOOL WINAPI edLoadText(void* handle, const wchar_t* text, int32_t length) {
  TTextPane* pane = Live(handle);
  if (pane == nullptr || text == nullptr) return FALSE;
  size_t count = 0;
  const size_t wanted = length < 0 ? 0 : size_t(length) + 1;
  while (count < wanted && text[count] != 0) ++count;
  // The host's text replaces the old one as an undo step, and goes in even when the pane is
  // read-only.
  pane->Text.SetText(std::wstring(text, count), true);
  pane->TopLine = pane->LeftColumn = 0;
  AfterEdit(*pane);
  return TRUE;
}

void WINAPI edSetCaretPosition(void* handle, int32_t line, int32_t column) {
  TTextPane* pane = Live(handle);
  if (pane == nullptr) return;
  pane->Text.MoveCaret(TTextPoint{line, column}, false);
  AfterEdit(*pane);
}

BOOL WINAPI edGetPosition(void* handle, int32_t which, int32_t* position) {
  TTextPane* pane = Live(handle);
  if (pane == nullptr || which != 1 || position == nullptr) return FALSE;
  // The column comes first, then the line; both count from 0.
  position[0] = pane->Text.Caret().Column;
  position[1] = pane->Text.Caret().Line;
  return TRUE;
}

int32_t WINAPI edGetMode(void* handle, int32_t mode) {
  TTextPane* pane = Live(handle);
  if (pane == nullptr) return 0;
  if (mode == kTextPaneInsertMode) return pane->Overwrite ? 0 : 1;
  if (mode == kTextPaneHasSelection) return pane->Text.HasSelection() ? 1 : 0;
  return 0;
}

BOOL WINAPI edExecCommand(void* handle, int32_t command) {
  TTextPane* pane = Live(handle);
  return pane && RunCommand(*pane, command);
}

BOOL WINAPI edCanExecCommand(void* handle, int32_t command) {
  TTextPane* pane = Live(handle);
  return pane && CanRunCommand(*pane, command);
}

BOOL WINAPI edInsertText(void* handle, const wchar_t* text) {
  TTextPane* pane = Live(handle);
  // Read-only is checked here because the document itself knows nothing of it. The inserted text
  // replaces a selection if there is one.
  if (pane == nullptr || text == nullptr || pane->ReadOnly) return FALSE;
  pane->Text.Insert(text);
  AfterEdit(*pane);
  return TRUE;
}

int32_t WINAPI edGetLineCount(void* handle) {
  TTextPane* pane = Live(handle);
  return pane ? pane->Text.LineCount() : 0;
}

BOOL WINAPI edGetLine(void* handle, int32_t line, int32_t* length, wchar_t* buffer, int32_t selection) {
  TTextPane* pane = Live(handle);
  if (pane == nullptr || length == nullptr) return FALSE;
  // The line number matters only when a line is asked for; with selection set it is ignored.
  if (selection == 0 && (line < 0 || line >= pane->Text.LineCount())) return FALSE;
  const std::wstring text = selection != 0 ? pane->Text.SelectedText() : pane->Text.Line(line);
  // Without a buffer the call reports the length needed, so a host can ask first, allocate and
  // call again.
  if (buffer == nullptr) {
    *length = int32_t(text.size());
    return TRUE;
  }
  // On entry the length is the buffer's room in characters, on return the number copied. No
  // terminating zero is written: room 3 for "hello" gives "hel" and 3.
  const size_t count = std::min(text.size(), size_t(std::max(*length, 0)));
  std::copy(text.begin(), text.begin() + count, buffer);
  *length = int32_t(count);
  return TRUE;
}

void WINAPI edReloadTuneSettings(void* handle, const TTextPaneBlock* tune) {
  if (TTextPane* pane = Live(handle)) ApplyTune(*pane, tune);
}

int32_t WINAPI edPreparePrinting(void* handle, const TTextPanePrint* record) {
  TTextPane* pane = Live(handle);
  return pane && record ? PreparePrinting(*pane, *record) : 0;
}

BOOL WINAPI edPrintingOver(void* handle) {
  TTextPane* pane = Live(handle);
  if (pane == nullptr) return FALSE;
  EndPrinting(*pane);
  return TRUE;
}

BOOL WINAPI edPrintPage(void* handle, const TTextPanePage* page) {
  TTextPane* pane = Live(handle);
  return pane && page && PrintPage(*pane, *page);
}

}  // extern "C"
