// The editing commands: undo, redo, clipboard, select all, and find and
// replace with their small dialogs.
#include <string>
#include <vector>

#include "outside/textpane3/dialog_template.h"
#include "outside/textpane3/textpane_state.h"

namespace {

constexpr int kWhatEdit = 101, kWithEdit = 102, kCaseBox = 103;

// Carries values into the dialog and back out. Replace picks the form with the second edit field,
// and With is only read or shown in that form.
struct TSearchRequest {
  std::wstring What, With;
  bool MatchCase = false;
  bool Replace = false;
};

// The buffer holds 511 characters and the nul; longer input comes back cut.
std::wstring ItemText(HWND dialog, int id) {
  wchar_t buffer[512] = {};
  GetDlgItemTextW(dialog, id, buffer, 512);
  return buffer;
}

// The request pointer arrives with WM_INITDIALOG and is kept in DWLP_USER for the later messages.
// The request is written only on OK, so a cancelled dialog leaves it as it was.
INT_PTR CALLBACK SearchDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* request = reinterpret_cast<TSearchRequest*>(lParam);
    SetDlgItemTextW(dialog, kWhatEdit, request->What.c_str());
    if (request->Replace) SetDlgItemTextW(dialog, kWithEdit, request->With.c_str());
    CheckDlgButton(dialog, kCaseBox, request->MatchCase ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    auto* request = reinterpret_cast<TSearchRequest*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (LOWORD(wParam) == IDOK) {
      request->What = ItemText(dialog, kWhatEdit);
      if (request->Replace) request->With = ItemText(dialog, kWithEdit);
      request->MatchCase = IsDlgButtonChecked(dialog, kCaseBox) == BST_CHECKED;
    }
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Runs the dialog modally, so the request may live on the caller's stack. True needs both OK and a
// non-empty search text; an empty replacement is accepted.
bool AskSearch(TTextPane& pane, TSearchRequest& request) {
  const short height = request.Replace ? 78 : 60;
  TDialogTemplate form(request.Replace ? L"Замена" : L"Найти", 230, height);
  form.Item(L"STATIC", L"Найти:", SS_LEFT, 7, 9, 50, 9, 0xFFFF);
  form.Item(L"EDIT", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 7, 163, 13, kWhatEdit);
  // Top of the checkbox row, moved down when the second field is there: the box lands at 27 in the
  // 60 unit form and at 45 in the 78 unit one.
  short y = 25;
  if (request.Replace) {
    form.Item(L"STATIC", L"Заменить на:", SS_LEFT, 7, 27, 52, 9, 0xFFFF);
    form.Item(L"EDIT", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 25, 163, 13, kWithEdit);
    y = 43;
  }
  form.Item(L"BUTTON", L"Учитывать регистр", BS_AUTOCHECKBOX | WS_TABSTOP, 7, short(y + 2), 100, 10, kCaseBox);
  form.Item(L"BUTTON", request.Replace ? L"Заменить все" : L"Найти", BS_DEFPUSHBUTTON | WS_TABSTOP, 113,
            short(height - 20), 55, 14, IDOK);
  form.Item(L"BUTTON", L"Отмена", BS_PUSHBUTTON | WS_TABSTOP, 170, short(height - 20), 53, 14, IDCANCEL);
  const HWND owner = pane.Parent ? pane.Parent : pane.Window;
  return DialogBoxIndirectParamW(TextPaneModule(), form.Get(), owner, SearchDialogProc,
                                 reinterpret_cast<LPARAM>(&request)) == IDOK &&
         !request.What.empty();
}

// Puts the selection on the clipboard as nul-terminated UTF-16. Once OpenClipboard has succeeded,
// each path must reach CloseClipboard, or other programs stay locked out.
bool CopySelection(const TTextPane& pane) {
  if (!pane.Text.HasSelection() || !OpenClipboard(pane.Window)) return false;
  const std::wstring text = pane.Text.SelectedText();
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  bool ok = false;
  if (memory != nullptr) {
    if (auto* data = static_cast<wchar_t*>(GlobalLock(memory))) {
      std::copy(text.c_str(), text.c_str() + text.size() + 1, data);
      GlobalUnlock(memory);
      ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    // After a successful SetClipboardData the system owns the memory, so it is freed here only
    // when the hand-over did not happen.
    if (!ok) GlobalFree(memory);
  }
  CloseClipboard();
  return ok;
}

bool Paste(TTextPane& pane) {
  if (!OpenClipboard(pane.Window)) return false;
  bool ok = false;
  if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* data = static_cast<const wchar_t*>(GlobalLock(memory))) {
      // The block may be larger than its text and need not hold a nul, so the scan stops at the
      // first nul or at the end of the block, whichever comes first.
      const size_t limit = GlobalSize(memory) / sizeof(wchar_t);
      size_t length = 0;
      while (length < limit && data[length] != 0) ++length;
      pane.Text.Insert(std::wstring(data, length));
      // The handle still belongs to the clipboard: it is unlocked but never freed here.
      GlobalUnlock(memory);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

}  // namespace

// RunCommand asks this first, so the read-only rule for all changing commands sits here.
bool CanRunCommand(const TTextPane& pane, int32_t command) {
  switch (command) {
    case kTextPaneUndo: return !pane.ReadOnly && pane.Text.CanUndo();
    case kTextPaneRedo: return !pane.ReadOnly && pane.Text.CanRedo();
    case kTextPaneFind: return true;
    case kTextPaneReplace: return !pane.ReadOnly;
    case kTextPaneCut: return !pane.ReadOnly && pane.Text.HasSelection();
    case kTextPaneCopy: return pane.Text.HasSelection();
    // Checks the format without opening the clipboard. The content can still change before Paste
    // runs, which is why Paste tests the handle again.
    case kTextPanePaste: return !pane.ReadOnly && IsClipboardFormatAvailable(CF_UNICODETEXT);
    case kTextPaneSelectAll: return true;
    default: return false;
  }
}

bool RunCommand(TTextPane& pane, int32_t command) {
  if (!CanRunCommand(pane, command)) return false;
  bool done = true;
  switch (command) {
    case kTextPaneUndo: pane.Text.Undo(); break;
    case kTextPaneRedo: pane.Text.Redo(); break;
    case kTextPaneCut:
      // The selection is deleted only after the copy succeeded; otherwise a busy clipboard would
      // cost the user the text.
      done = CopySelection(pane);
      if (done) pane.Text.DeleteSelection();
      break;
    case kTextPaneCopy: done = CopySelection(pane); break;
    case kTextPanePaste: done = Paste(pane); break;
    case kTextPaneSelectAll: pane.Text.SelectAll(); break;
    case kTextPaneFind: {
      // A selection is offered as the search text before the last one used.
      TSearchRequest request{pane.Text.HasSelection() ? pane.Text.SelectedText() : pane.FindWhat, L"", pane.MatchCase,
                             false};
      if (!AskSearch(pane, request)) return false;
      pane.FindWhat = request.What, pane.MatchCase = request.MatchCase;
      // Returns directly because FindNext calls AfterEdit itself on a hit.
      return FindNext(pane);
    }
    case kTextPaneReplace: {
      TSearchRequest request{pane.FindWhat, pane.ReplaceWith, pane.MatchCase, true};
      if (!AskSearch(pane, request)) return false;
      pane.FindWhat = request.What, pane.ReplaceWith = request.With, pane.MatchCase = request.MatchCase;
      // No replacement at all counts as not done, though the search values are kept for next time.
      done = pane.Text.ReplaceAll(request.What, request.With, request.MatchCase) > 0;
      break;
    }
  }
  AfterEdit(pane);
  return done;
}

bool FindNext(TTextPane& pane) {
  // With nothing to look for yet, the dialog asks first. RunCommand comes back here only with a
  // non-empty text, so the two calls cannot go round endlessly.
  if (pane.FindWhat.empty()) return RunCommand(pane, kTextPaneFind);
  TTextPoint start, end;
  // Starts at the end of the selection. As a hit is selected below, each repeat moves on to the
  // next one.
  bool found = pane.Text.Find(pane.FindWhat, pane.MatchCase, pane.Text.SelectionEnd(), start, end);
  // The parent decides about wrapping: on the answer 1 the search runs once more from a default
  // TTextPoint. Without a parent the search ends here.
  if (!found && pane.Parent != nullptr &&
      SendMessageW(pane.Parent, kTextPaneNotFoundNotice, reinterpret_cast<WPARAM>(pane.Parent),
                   reinterpret_cast<LPARAM>(pane.FindWhat.c_str())) == 1)
    found = pane.Text.Find(pane.FindWhat, pane.MatchCase, TTextPoint{}, start, end);
  if (found) {
    pane.Text.Select(start, end);
    AfterEdit(pane);
  }
  return found;
}
