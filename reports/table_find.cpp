// Find, replace and incremental search in a table view: the system's
// modeless find and replace dialogs with their hook procedures and the
// keyboard hook for views inside modal dialogs, the text matching rules and
// the row walks.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "reports/table_status_bar.h"
#include "reports/table_view.h"
#include "ui/waiter.h"

// The system's find dialogs report to their owner window with this registered message, so it has
// to be known before a dialog opens.
UINT FindDialogMessage = RegisterWindowMessageA(FINDMSGSTRINGA);

namespace {

constexpr uint16_t kReplacedCountText = 12005;
constexpr uint16_t kSearchCaptionText = 12067;
constexpr uint16_t kNotFoundText = 12068;
constexpr uint16_t kNotFoundTailText = 12069;

// The dialog that FindKeyboardHook feeds with keys. DialogHook sets it when a dialog starts or is
// activated and clears it on deactivation or destruction.
HWND ActiveFindDialog = nullptr;
// Counts the open dialogs that need the keyboard hook; they share one hook.
int FindHookUses = 0;
HHOOK FindHook = nullptr;

// Codes from 192 up count as letters, as the Windows Latin and Cyrillic code pages keep most of
// their accented or national letters there. The argument must be unsigned, since a negative char
// would fail that test.
bool IsWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 192;
}

// Moves the dialog to the position stored in the view's settings section as "x,y". The dialog
// stays where the system put it if the view has no section name, the value does not hold two
// numbers, or the place is off the screen.
void ReadDialogPosition(HWND dialog, TTableView* view, bool replace) {
  ShortStr section = TableViewSettingsName(view);
  if (section.Empty()) return;
  ShortStr file = TTableView::SettingsFile.empty() ? GetAppIniName() : ShortStr(TTableView::SettingsFile);
  ShortStr value = IniReadString(file, section, replace ? "ReplPos" : "FindPos", "");
  int x = -1, y = -1;
  if (std::sscanf(value.Str().c_str(), "%i,%i", &x, &y) != 2) return;
  // Leaves at least 100 pixels to the right and below: on a screen 1920 wide x may be 1819 but not
  // 1820.
  if (x < 0 || y < 0 || x >= GetSystemMetrics(SM_CXSCREEN) - 100 || y >= GetSystemMetrics(SM_CYSCREEN) - 100) return;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Has to run while the dialog window still exists, because the position is read from the window
// itself.
void SaveDialogPosition(HWND dialog, TTableView* view, bool replace) {
  ShortStr section = TableViewSettingsName(view);
  if (section.Empty() || !dialog) return;
  RECT r{};
  GetWindowRect(dialog, &r);
  ShortStr file = TTableView::SettingsFile.empty() ? GetAppIniName() : ShortStr(TTableView::SettingsFile);
  IniWriteString(file, section, replace ? "ReplPos" : "FindPos", std::to_string(r.left) + "," + std::to_string(r.top));
}

// Common part of both dialog hooks; replace selects the settings key. Answering 0 leaves a message
// to the dialog's own handling.
UINT_PTR CALLBACK DialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool replace) {
  switch (message) {
    case WM_DESTROY: ActiveFindDialog = nullptr; break;
    case WM_ACTIVATE: ActiveFindDialog = LOWORD(wParam) == WA_INACTIVE ? nullptr : dialog; break;
    case WM_INITDIALOG: {
      // For this message lParam is the FINDREPLACE record, whose lCustData OpenFindDialog filled
      // with the view.
      auto* record = reinterpret_cast<FINDREPLACEA*>(lParam);
      if (record) ReadDialogPosition(dialog, reinterpret_cast<TTableView*>(record->lCustData), replace);
      ActiveFindDialog = dialog;
      // TRUE lets the system show the dialog; after FALSE the hook would have to show it itself.
      return TRUE;
    }
    default: break;
  }
  return 0;
}

UINT_PTR CALLBACK FindDialogHook(HWND d, UINT m, WPARAM w, LPARAM l) { return DialogHook(d, m, w, l, false); }
UINT_PTR CALLBACK ReplaceDialogHook(HWND d, UINT m, WPARAM w, LPARAM l) { return DialogHook(d, m, w, l, true); }

// A modal dialog runs its own message loop, which does not know the find dialog, so its keys are
// picked out here as they leave the queue. Messages merely peeked at are passed by, or one key
// would be handled twice.
LRESULT CALLBACK FindKeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (code >= 0 && wParam == PM_REMOVE && ActiveFindDialog && msg && msg->message >= WM_KEYFIRST &&
      msg->message <= WM_KEYLAST) {
    // Only the dialog's own handling: the framework's clipboard accelerators
    // would turn Ctrl+C, Ctrl+X and Ctrl+V into commands the system dialog
    // ignores, while its edit field does the clipboard keys itself.
    if (IsDialogMessageA(ActiveFindDialog, msg)) {
      // The key has been used up; as WM_NULL it does nothing more when the loop dispatches it.
      msg->message = WM_NULL;
      msg->wParam = 0;
      msg->lParam = 0;
    }
  }
  return CallNextHookEx(FindHook, code, wParam, lParam);
}

ShortStr CellText(TTableView* view, int column, int row) { return TableViewShownCellText(view, column, row); }

// Step from row in the direction until a row's find-column cell matches.
bool FindNextRow(TTableView* view, int& row, bool down, bool wholeWord, bool ignoreCase, TWaiter* waiter) {
  int count = view->RowCount();
  // The start row itself is tested, so the caller steps past the current row first if it should
  // not count. The caller's row changes on a match alone.
  for (int r = row; r >= 0 && r < count; r += down ? 1 : -1) {
    // The dialog can be closed during the walk; OnFindMessage then clears this handle, which ends
    // the search.
    if (!view->FindDialog) return false;
    if (CellMatches(view, view->FindText, view->FindColumn, wholeWord, ignoreCase, 0, r)) {
      row = r;
      TableViewGoTo(view, view->FindColumn, r);
      if (view->HWnd) UpdateWindow(view->HWnd);
      return true;
    }
    // Progress grows in both directions: upwards from row 9 of 10 it runs 1, 2, 3. A false answer
    // from the waiter stops the walk.
    if (!WaiterStep(waiter, down ? r : count - r)) return false;
  }
  return false;
}

// Without case matching the search text is passed in capitals, as TextMatches compares it; the
// replacement keeps its case.
bool ReplaceCurrent(TTableView* view, bool ignoreCase) {
  ShortStr find = ignoreCase ? UpperShort(view->FindText) : view->FindText;
  return view->ReplaceInCurrent(find, view->ReplaceText, ignoreCase);
}

}  // namespace

// ---- matching ----
bool TextMatches(const ShortStr& find, const ShortStr& cell, bool wholeWord, bool ignoreCase, int position) {
  // An empty search text matches nothing, not everything.
  if (find.Empty()) return false;
  ShortStr f = ignoreCase ? UpperShort(find) : find, c = ignoreCase ? UpperShort(cell) : cell;
  std::string_view fv = f.View(), cv = c.View();
  size_t at;
  // From 1 up, position is the one-based place where the match must start; 0 looks anywhere. "CD"
  // in "ABCD" matches at position 3, while at 4 the length test fails first, which also keeps
  // substr within the text.
  if (position >= 1) {
    if (size_t(position - 1) + fv.size() > cv.size() || cv.substr(size_t(position - 1), fv.size()) != fv) return false;
    at = size_t(position - 1);
  } else {
    at = cv.find(fv);
    if (at == std::string_view::npos) return false;
  }
  if (!wholeWord) return true;
  for (;;) {
    // An occurrence that begins inside a word is passed over for the next one: "ART" in "CART ART"
    // is refused at index 1 and accepted at 5. At a fixed position there is no next one to try.
    if (at > 0 && IsWordChar(static_cast<unsigned char>(cv[at - 1]))) {
      if (position >= 1) return false;
      at = cv.find(fv, at + 1);
      if (at == std::string_view::npos) return false;
      continue;
    }
    size_t after = at + fv.size();
    return !(after < cv.size() && IsWordChar(static_cast<unsigned char>(cv[after])));
  }
}

// Tries the cell text as shown, then with the digit group character as a blank, then without it.
// With a comma as the group character, a cell showing "1,234" is found by "1,234", "1 234" and
// "1234".
bool CellMatches(TTableView* view, const ShortStr& text, int column, bool wholeWord, bool ignoreCase, int position,
                 int row) {
  if (text.Empty()) return false;
  ShortStr cell = CellText(view, column, row);
  if (TextMatches(text, cell, wholeWord, ignoreCase, position)) return true;
  char group = GetDigitGroupChar();
  if (group == 0 || cell.View().find(group) == std::string_view::npos) return false;
  // If the group character is a blank, this variant would equal the text already tried.
  if (group != ' ') {
    ShortStr blanks = cell;
    ReplaceChar(group, ' ', blanks);
    if (TextMatches(text, blanks, wholeWord, ignoreCase, position)) return true;
  }
  std::string removed;
  for (char c : cell.View())
    if (c != group) removed += c;
  return TextMatches(text, ShortStr(removed), wholeWord, ignoreCase, position);
}

// ---- the dialogs ----
void InstallFindHook() {
  // The first user installs the hook, for this thread alone; later ones raise the count. Each call
  // needs its RemoveFindHook.
  if (FindHookUses++ == 0) FindHook = SetWindowsHookExA(WH_GETMESSAGE, FindKeyboardHook, nullptr, GetCurrentThreadId());
}

// The last user takes the hook out; a surplus call is ignored, so the count cannot go below zero.
void RemoveFindHook() {
  if (FindHookUses == 0) return;
  if (--FindHookUses == 0 && FindHook) {
    UnhookWindowsHookEx(FindHook);
    FindHook = nullptr;
  }
}

// Opens one dialog per view; if one is open already it is brought to the top, whichever kind was
// asked for. The dialog is modeless and works on the record and buffers after this function
// returns, so both belong to the view.
void OpenFindDialog(TTableView* view, bool replace) {
  if (view->FindDialog) {
    BringWindowToTop(view->FindDialog);
    return;
  }
  FINDREPLACEA& r = view->FindRecord;
  // Direction, whole word and case carry over from the last use; the record is cleared right
  // after.
  DWORD kept = r.Flags & (FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE);
  r = FINDREPLACEA{};
  r.lStructSize = sizeof r;
  r.hwndOwner = view->HWnd;
  r.hInstance = GetModuleHandleA(nullptr);
  r.Flags = kept | FR_ENABLEHOOK;
  // The dialog edits buffers of the view's own, filled with its last texts.
  view->FindBuffers.assign(2 * (kFindTextLimit + 1), '\0');
  // Two buffers lie end to end, each with room for a nul that the zero fill supplies, so the
  // copies need not add one.
  std::copy_n(view->FindText.Text(), std::min(view->FindText.Length(), kFindTextLimit), view->FindBuffers.begin());
  std::copy_n(view->ReplaceText.Text(), std::min(view->ReplaceText.Length(), kFindTextLimit),
              view->FindBuffers.begin() + kFindTextLimit + 1);
  r.lpstrFindWhat = view->FindBuffers.data();
  r.lpstrReplaceWith = view->FindBuffers.data() + kFindTextLimit + 1;
  r.wFindWhatLen = kFindTextLimit;
  r.wReplaceWithLen = kFindTextLimit;
  r.lpfnHook = replace ? ReplaceDialogHook : FindDialogHook;
  r.lCustData = reinterpret_cast<LPARAM>(view);
  view->FindIsReplace = replace;
  view->FindDialog = replace ? ReplaceTextA(&r) : FindTextA(&r);
  if (!view->FindDialog) return;
  if (view->ViewKind == 2) InstallFindHook();
  char caption[64] = {};
  GetWindowTextA(view->FindDialog, caption, sizeof caption);
  // The system's own caption is kept apart, so that each change of column builds the title from it
  // afresh instead of lengthening the last one.
  view->FindCaption = ShortStr(caption);
  SetFindDialogCaption(view);
}

void SetFindDialogCaption(TTableView* view) {
  if (!view->FindDialog) return;
  ShortStr header = CrToBlank(TableViewShownCellText(view, view->FindColumn, kHeaderRow));
  header.CutAt(63);
  ShortStr caption = view->FindCaption;
  caption += " - ";
  caption += header.View();
  SetWindowTextA(view->FindDialog, caption.Str().c_str());
}

// Handles the dialog's notifications: closing, find next, replace and replace all. The texts are
// copied from the dialog's buffers into the view first, and the searches work on those copies.
void OnFindMessage(TTableView* view, FINDREPLACEA* record) {
  if (!record) return;
  // Closing comes before the busy test, so that a running search learns of it. The position is
  // saved before the handle is cleared.
  if (record->Flags & FR_DIALOGTERM) {
    if (view->ViewKind == 2) RemoveFindHook();
    SaveDialogPosition(view->FindDialog, view, view->FindIsReplace);
    view->FindDialog = nullptr;
    return;
  }
  // Messages can arrive while a search is running; a second search must not start inside it.
  if (view->FindBusy) return;
  view->FindText = ShortStr(record->lpstrFindWhat ? record->lpstrFindWhat : "");
  view->FindText.CutAt(kFindTextLimit);
  if (record->lpstrReplaceWith) {
    view->ReplaceText = ShortStr(record->lpstrReplaceWith);
    view->ReplaceText.CutAt(kFindTextLimit);
  }
  bool down = record->Flags & FR_DOWN, wholeWord = record->Flags & FR_WHOLEWORD;
  bool ignoreCase = !(record->Flags & FR_MATCHCASE);
  // Kept to see at the end whether the same dialog is still open.
  HWND dialog = view->FindDialog;
  if (record->Flags & (FR_FINDNEXT | FR_REPLACEALL)) {
    view->FindBusy = true;
    bool all = record->Flags & FR_REPLACEALL;
    TWaiter* waiter = ShowWaiter(view->RowCount(), kSearchCaptionText, 2);
    if (all) view->BeginReplace();
    // Replace all runs downwards from the current row whatever the direction
    // an earlier find left in the record: the replace dialog shows no
    // direction, so an upward run would skip the rows below unseen.
    int row = all ? view->CurRow : view->CurRow + (down || all ? 1 : -1);
    int replaced = 0;
    // Find next leaves after the first match; replace all goes on until no row is left or a
    // replacement fails.
    for (;;) {
      if (!FindNextRow(view, row, down || all, wholeWord, ignoreCase, waiter)) {
        // The dialog was closed during the search, so no message is shown.
        if (!view->FindDialog) break;
        if (all && replaced > 0) {
          ShortStr text = LoadResString(kReplacedCountText);
          text += ": ";
          text += std::to_string(replaced);
          MessageBoxFunction box = BoxFunction ? BoxFunction : MessageBoxA;
          char caption[64] = {};
          if (HWND frame = TableViewFrame(view)) GetWindowTextA(frame, caption, sizeof caption);
          box(view->FindDialog, text.Str().c_str(), caption, MB_OK | MB_ICONINFORMATION);
        } else {
          BeepSimple();
          std::string text = LoadResString(kNotFoundText).Str() + " \"" + view->FindText.Str() + "\" " +
                             LoadResString(kNotFoundTailText).Str();
          if (text.size() > 127) text.resize(127);
          MessageBoxFunction box = BoxFunction ? BoxFunction : MessageBoxA;
          box(view->FindDialog, text.c_str(), LoadResString(kSearchCaptionText).Str().c_str(), MB_OK | MB_ICONEXCLAMATION);
        }
        break;
      }
      if (!all) break;
      if (!ReplaceCurrent(view, ignoreCase)) break;
      ++replaced;
      // Going on with the next row keeps a replacement that contains the search text, such as "a"
      // by "aa", from being found again endlessly.
      ++row;
    }
    DisposeObject(waiter);
    // The loop is left by break alone, so each BeginReplace meets its EndReplace, which learns
    // whether anything changed.
    if (all) view->EndReplace(replaced > 0);
    view->FindBusy = false;
  } else if (record->Flags & FR_REPLACE) {
    view->FindBusy = true;
    // A single replace acts on the current row if it matches and otherwise beeps; it does not move
    // on to the next match.
    if (CellMatches(view, view->FindText, view->FindColumn, wholeWord, ignoreCase, 0, view->CurRow)) {
      view->BeginReplace();
      view->EndReplace(ReplaceCurrent(view, ignoreCase));
    } else {
      BeepSimple();
    }
    view->FindBusy = false;
  }
  // The message boxes and the waiter can take the activation away; it goes back to the dialog if
  // that is still the same one.
  if (dialog && view->FindDialog == dialog && IsWindow(dialog)) SetActiveWindow(dialog);
}

// ---- incremental search ----
int TTableView::SearchRows(const ShortStr& text, const TSearchPosition& position) {
  int count = RowCount();
  TWaiter* waiter = ShowWaiter(count, kSearchCaptionText, 2);
  int found = -1;
  // Answers the matching row, -1 for no match or -2 when the waiter stopped the search.
  auto pass = [&](int from, int to) {
    for (int r = from; r < to; ++r) {
      // Offset counts from 0 and the match position from 1. As the sum is at least 1 for offsets
      // from 0 up, the text must stand exactly there in the cell.
      if (CellMatches(this, text, position.Column, false, true, position.Offset + 1, r)) return r;
      if (!WaiterStep(waiter, r)) return -2;
    }
    return -1;
  };
  // Searches from the current row to the end, then from the top to the current row: with 8 rows
  // and row 5 current, rows 5 to 7 and then 0 to 4. A stopped first pass skips the second.
  found = pass(std::max(0, CurRow), count);
  if (found == -1) found = pass(0, std::min(CurRow, count));
  DisposeObject(waiter);
  return found < 0 ? -1 : found;
}

bool TableViewSearchPrefix(TTableView* view, const ShortStr& text, TSearchPosition& position, bool move) {
  if (text.Empty() || position.Column >= 32767 || position.Column > view->ColumnCount()) return false;
  int row = view->SearchRows(text, position);
  if (row < 0) return false;
  // The row changes, while the view's current column stays even if another column was searched.
  if (move) TableViewGoTo(view, view->CurColumn, row);
  return true;
}

// Repeats the search as if the text were typed: "abc" looks for "a", "ab" and "abc", each from the
// row the last one reached. On failure the view stays at the last row found; an empty text
// succeeds without moving.
bool TableViewSearchTyped(TTableView* view, const ShortStr& text, int column) {
  for (int length = 1; length <= text.Length(); ++length) {
    ShortStr prefix(text.View().substr(0, size_t(length)));
    TSearchPosition position{column, 0, 0};
    if (!TableViewSearchPrefix(view, prefix, position, true)) return false;
  }
  return true;
}

bool TableViewSearchTextEmpty(TTableView* view) { return view->SearchText.Empty(); }

// Takes one typed character: 0 clears the search text, 1 removes its last character, others are
// added in capitals and searched for. False means that the text is full.
bool TableViewIncrementalSearch(TTableView* view, char ch) {
  // The status bar shows the search text: repainted after every change.
  struct StatusRepaint {
    TTableView* view;
    // As a destructor it runs on every return below, after the text has its final value.
    ~StatusRepaint() { TableViewRepaintStatus(view); }
  } repaint{view};
  if (ch == 0) {
    view->SearchText = ShortStr();
    view->SearchMatched = ShortStr();
    return true;
  }
  if (ch == 1) {
    if (!view->SearchText.Empty()) view->SearchText.SetLength(view->SearchText.Length() - 1);
    if (!view->SearchMatched.Empty()) view->SearchMatched.SetLength(view->SearchMatched.Length() - 1);
    return true;
  }
  if (view->SearchText.Length() > kSearchTextLimit - 1) return false;
  view->SearchText += UpCaseCharBasic(ch);
  TSearchPosition position = view->SearchStart();
  bool wraps = view->SearchWraps();
  int found = 0;
  // A view whose search wraps gets a second try from the place SearchNextPart sets.
  for (int attempt = 0; attempt < (wraps ? 2 : 1); ++attempt) {
    found = 0;
    int length = view->SearchText.Length();
    // The prefixes are tried from one character up, so found ends as the length of the longest run
    // that matched. A wrapping view moves for the whole text alone, others move with each prefix.
    for (int n = 1; n <= length; ++n) {
      ShortStr prefix(view->SearchText.View().substr(0, size_t(n)));
      TSearchPosition at = position;
      bool move = n == length || !wraps;
      if (!TableViewSearchPrefix(view, prefix, at, move)) break;
      found = n;
    }
    if (found == length) break;
    if (!wraps || !view->SearchNextPart(position)) break;
  }
  // Characters that led nowhere are dropped: if "AB" is found but "ABX" is not, the text goes back
  // to "AB" with a beep.
  if (found < view->SearchText.Length()) {
    view->SearchText.SetLength(found);
    BeepSimple();
  }
  view->SearchMatched = view->SearchText;
  return true;
}
