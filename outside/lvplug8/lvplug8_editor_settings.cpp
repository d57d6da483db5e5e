// lvplug8.dll: the outside text editor's settings dialog (font face, size
// and tab width over the editor's settings block, with a coloured sample
// that follows the fields), the handles of accepted settings, and showing
// a file in the shell's folder window.
#include <set>
#include <string>

#include "outside/lvplug8/lvplug8.h"
#include "outside/textpane3/dialog_template.h"
#include "outside/textpane3/textpane3.h"
#include "outside/textpane3/textpane3_colours.h"
#include "outside/textpane3/textpane3_tune.h"

namespace {

// Runs a modal dialog on a private copy of the settings and turns an accepted copy into a handle.
// envEditorSettingDialog fills a TDialogState on its stack, SettingsProc edits it through
// ReadFields, and DrawSample paints from it. On OK the settings go to the heap and their address
// into Handles, which the dump and free calls consult before touching the pointer. A handle lives
// until envFreeHandle. envOpenInExpl stands apart and shares none of this.
constexpr int kFaceEdit = 201, kSizeEdit = 202, kTabEdit = 203, kSample = 204;
// Two lines, the second starting with a tab, so that a change of tab width shows in the sample.
constexpr wchar_t kSampleText[] = L"ЕСЛИ Сумма > 12.5 ТО // итог\n\tВЫВОД(\"SELECT 1\")";

// Addresses handed out and not yet freed. Membership is tested before a pointer from the caller is
// read or deleted.
std::set<const void*> Handles;

// Lives on the stack of envEditorSettingDialog while the modal dialog runs. Tune is both the
// starting values and the last set of fields that read well; Colouring may be null.
struct TDialogState {
  TTextPaneTune Tune;
  const TTextPaneColouring* Colouring = nullptr;
};

// Looks the module up by the address of this very function, so the result is the DLL and not the
// program's executable. The reference count is left alone, so nobody has to release the handle.
HINSTANCE Module() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&Module), &m);
  return m;
}

// The fields as settings; false when one is out of range.
bool ReadFields(HWND dialog, TTextPaneTune& tune, int& badField) {
  // Filled apart from the caller's settings, so that a failed read leaves tune as it was.
  TTextPaneTune read;
  wchar_t face[64] = {};
  GetDlgItemTextW(dialog, kFaceEdit, face, 64);
  BOOL sizeOk = FALSE, tabOk = FALSE;
  // An empty field or a number too large to convert clears the flag, so it is refused as out of
  // range.
  const int points = int(GetDlgItemInt(dialog, kSizeEdit, &sizeOk, FALSE));
  const int tab = int(GetDlgItemInt(dialog, kTabEdit, &tabOk, FALSE));
  badField = 0;
  // The buffer is longer than the limit on purpose: with 32 places a longer name would be cut to
  // 31 characters and pass. The first bad field in the order face, size, tab is the one reported.
  if (face[0] == 0 || wcslen(face) >= 32) badField = kFaceEdit;
  else if (!sizeOk || points < kTextPaneMinPoints || points > kTextPaneMaxPoints) badField = kSizeEdit;
  else if (!tabOk || tab < kTextPaneMinTab || tab > kTextPaneMaxTab) badField = kTabEdit;
  if (badField != 0) return false;
  wcscpy(read.FontFace, face);
  read.PointSize = points, read.TabWidth = tab;
  tune = read;
  return true;
}

// Draws character by character, since each has its own colour and sits on a fixed grid of cells as
// wide as "W".
void DrawSample(const DRAWITEMSTRUCT& item, const TDialogState& state) {
  HDC dc = item.hDC;
  FillRect(dc, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
  const TTextPaneTune& tune = state.Tune;
  // A negative height asks for the character height without internal leading. 10 points at 96 dots
  // per inch give MulDiv(10, 96, 72) = 13, so -13.
  HFONT font = CreateFontW(-MulDiv(tune.PointSize, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                           FALSE, FALSE, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           FIXED_PITCH | FF_MODERN, tune.FontFace);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE cell{};
  GetTextExtentPoint32W(dc, L"W", 1, &cell);
  HRGN clip = CreateRectRgnIndirect(&item.rcItem);
  SelectClipRgn(dc, clip);
  const std::wstring sample = kSampleText;
  size_t start = 0;
  // The last line has no line feed, so end becomes the size and start the size plus one, which
  // ends the loop.
  for (int row = 0; start <= sample.size(); ++row) {
    size_t end = sample.find(L'\n', start);
    if (end == std::wstring::npos) end = sample.size();
    std::wstring line = sample.substr(start, end - start), codes = line;
    // The callback gets a copy of the line and overwrites it in place, one colour code for each
    // character; line keeps the text to draw. Without a callback every character has code 1.
    if (state.Colouring != nullptr && state.Colouring->Callback != nullptr)
      state.Colouring->Callback(state.Colouring->Context, codes.data(), 0);
    else
      codes.assign(line.size(), wchar_t(1));
    int column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == L'\t') {
        // Moves to the next tab stop: with width 4 and column 5 it adds 4 - 1 = 3 and lands on 8.
        // A width of zero would divide by zero.
        column += tune.TabWidth - column % tune.TabWidth;
        continue;
      }
      SetTextColor(dc, TextPaneCodeColour(uint16_t(codes[i])));
      TextOutW(dc, item.rcItem.left + 4 + column * cell.cx, item.rcItem.top + 4 + row * metrics.tmHeight, &line[i], 1);
      ++column;
    }
    start = end + 1;
  }
  // The dialog's device context is handed back without our clip and font; the font must be
  // deselected before it is deleted.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  SelectObject(dc, old);
  DeleteObject(font);
}

// The state pointer is null until WM_INITDIALOG stores it, and messages can arrive earlier, hence
// the null checks.
INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<TDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      // Stored before the fields are filled, because filling them already sends EN_CHANGE. While
      // the later fields are still empty ReadFields fails and leaves Tune alone, so the values
      // still to be shown are not lost.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      state = reinterpret_cast<TDialogState*>(lParam);
      SetDlgItemTextW(dialog, kFaceEdit, state->Tune.FontFace);
      SetDlgItemInt(dialog, kSizeEdit, UINT(state->Tune.PointSize), FALSE);
      SetDlgItemInt(dialog, kTabEdit, UINT(state->Tune.TabWidth), FALSE);
      return TRUE;
    case WM_DRAWITEM:
      if (wParam == kSample && state != nullptr) {
        DrawSample(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), *state);
        return TRUE;
      }
      break;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // One bad field holds back all three: Tune and the sample change when the whole set is
      // valid.
      if (HIWORD(wParam) == EN_CHANGE && state != nullptr) {
        int bad = 0;
        // The sample follows every field that reads; the others keep theirs.
        if (ReadFields(dialog, state->Tune, bad)) InvalidateRect(GetDlgItem(dialog, kSample), nullptr, TRUE);
        return TRUE;
      }
      if (id == IDOK) {
        int bad = 0;
        // Read again, because Tune may still hold older valid values while a field shows a bad
        // one. The dialog then stays open with the bad field selected.
        if (!ReadFields(dialog, state->Tune, bad)) {
          MessageBeep(MB_ICONWARNING);
          SetFocus(GetDlgItem(dialog, bad));
          SendDlgItemMessageW(dialog, bad, EM_SETSEL, 0, -1);
          return TRUE;
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

}  // namespace

extern "C" {

// Returns TRUE with a new handle that the caller releases through envFreeHandle. On cancel or
// failure *handle is not written.
BOOL WINAPI envEditorSettingDialog(HWND owner, const void* block, void** handle, const void* colouring) {
  if (handle == nullptr) return FALSE;
  TDialogState state;
  // Without a block the dialog starts from the defaults of TTextPaneTune.
  if (const auto* settings = static_cast<const TTextPaneBlock*>(block))
    ReadTextPaneTune(settings->Data, settings->Size, state.Tune);
  state.Colouring = static_cast<const TTextPaneColouring*>(colouring);
  TDialogTemplate form(L"Настройка редактора", 240, 150);
  form.Item(L"STATIC", L"Шрифт:", SS_LEFT, 7, 9, 50, 9, 0xFFFF);
  form.Item(L"EDIT", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 7, 163, 13, kFaceEdit);
  form.Item(L"STATIC", L"Размер:", SS_LEFT, 7, 27, 60, 9, 0xFFFF);
  form.Item(L"EDIT", L"", ES_NUMBER | WS_BORDER | WS_TABSTOP, 70, 25, 40, 13, kSizeEdit);
  form.Item(L"STATIC", L"Табуляция:", SS_LEFT, 7, 45, 60, 9, 0xFFFF);
  form.Item(L"EDIT", L"", ES_NUMBER | WS_BORDER | WS_TABSTOP, 70, 43, 40, 13, kTabEdit);
  form.Item(L"STATIC", L"", SS_OWNERDRAW | WS_BORDER, 7, 62, 226, 60, kSample);
  form.Item(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 123, 129, 53, 14, IDOK);
  form.Item(L"BUTTON", L"Отмена", BS_PUSHBUTTON | WS_TABSTOP, 180, 129, 53, 14, IDCANCEL);
  if (DialogBoxIndirectParamW(Module(), form.Get(), owner, SettingsProc, reinterpret_cast<LPARAM>(&state)) != IDOK)
    return FALSE;
  auto* accepted = new TTextPaneTune(state.Tune);
  Handles.insert(accepted);
  *handle = accepted;
  return TRUE;
}

// Returns the size needed even when the buffer is null or too small, so a caller can ask first and
// copy later. An unknown handle gives 0.
DWORD WINAPI envGetDumpByHandle(void* handle, void* buffer, DWORD size) {
  if (Handles.count(handle) == 0) return 0;
  if (buffer != nullptr && size >= sizeof(TTextPaneTune)) memcpy(buffer, handle, sizeof(TTextPaneTune));
  return sizeof(TTextPaneTune);
}

void WINAPI envFreeHandle(void* handle) {
  // Erasing first makes a second call with the same handle, or a call with null, do nothing.
  if (Handles.erase(handle) != 0) delete static_cast<TTextPaneTune*>(handle);
}

BOOL WINAPI envOpenInExpl(const char* file) {
  if (file == nullptr || file[0] == 0) return FALSE;
  char full[MAX_PATH] = {};
  // A relative name is resolved against the current directory, since the folder window needs a
  // full path.
  if (GetFullPathNameA(file, MAX_PATH, full, nullptr) == 0) return FALSE;
  std::string arguments;
  if (GetFileAttributesA(full) != INVALID_FILE_ATTRIBUTES) {
    arguments = std::string("/select,\"") + full + "\"";
  } else {
    // A missing file: its folder.
    std::string folder = full;
    // "C:\DATA\A.TXT" becomes "C:\DATA".
    folder.resize(folder.find_last_of('\\') == std::string::npos ? 0 : folder.find_last_of('\\'));
    if (folder.empty()) return FALSE;
    arguments = "\"" + folder + "\"";
  }
  // ShellExecute reports success by a value above 32.
  return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "explorer.exe", arguments.c_str(), nullptr,
                                                 SW_SHOWNORMAL)) > 32;
}

}  // extern "C"
