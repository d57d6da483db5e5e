// envDBDirSelect: the database-folder chooser. A small dialog with the
// caller's caption, an editable folder preset from the caller's path and,
// in mode 0, the read-only check box; OK gives the folder (without a
// trailing backslash) and the box's state.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "outside/lvplug8/lvplug8.h"
#include "outside/lvplug8/lvplug8_state.h"

namespace {

enum : WORD { kFolderEdit = 101, kReadOnlyBox = 102 };

struct TChoice {
  int Mode;
  DWORD* Check;
  char* Path;
};

// A dialog template in memory: the header, then each item, DWORD-aligned.
class TTemplate {
 public:
  void Header(const char* caption, WORD items, short cx, short cy) {
    Align();
    DLGTEMPLATE t{};
    t.style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cdit = items;
    t.cx = cx;
    t.cy = cy;
    Put(&t, sizeof t);
    Word(0);  // no menu
    Word(0);  // standard class
    Text(caption, CP_ACP);
    Word(8);
    Text("MS Shell Dlg");
  }
  void Item(WORD atom, DWORD style, WORD id, short x, short y, short cx, short cy, const char* text) {
    Align();
    DLGITEMTEMPLATE t{};
    t.style = style | WS_CHILD | WS_VISIBLE;
    t.x = x;
    t.y = y;
    t.cx = cx;
    t.cy = cy;
    t.id = id;
    Put(&t, sizeof t);
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0);  // no creation data
  }
  const DLGTEMPLATE* Data() const { return reinterpret_cast<const DLGTEMPLATE*>(Bytes.data()); }

 private:
  void Put(const void* data, size_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    Bytes.insert(Bytes.end(), p, p + size);
  }
  void Word(WORD w) { Put(&w, sizeof w); }
  // The caller's caption is in its code page; the plug-in's own texts are
  // written here in UTF-8.
  void Text(const char* text, UINT codePage = CP_UTF8) {
    int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    std::vector<wchar_t> wide(size_t(n > 0 ? n : 1));
    if (n > 0) MultiByteToWideChar(codePage, 0, text, -1, wide.data(), n);
    Put(wide.data(), wide.size() * sizeof(wchar_t));
  }
  void Align() {
    while (Bytes.size() % 4) Bytes.push_back(0);
  }
  std::vector<uint8_t> Bytes;
};

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* choice = reinterpret_cast<TChoice*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      choice = reinterpret_cast<TChoice*>(lParam);
      SetDlgItemTextA(dialog, kFolderEdit, choice->Path);
      SendDlgItemMessageA(dialog, kFolderEdit, EM_LIMITTEXT, MAX_PATH - 1, 0);
      if (choice->Mode == 0) CheckDlgButton(dialog, kReadOnlyBox, choice->Check && *choice->Check ? BST_CHECKED : 0);
      SetFocus(GetDlgItem(dialog, kFolderEdit));
      SendDlgItemMessageA(dialog, kFolderEdit, EM_SETSEL, 0, -1);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char folder[MAX_PATH] = {};
        GetDlgItemTextA(dialog, kFolderEdit, folder, MAX_PATH);
        size_t length = std::strlen(folder);
        while (length > 3 && (folder[length - 1] == '\\' || folder[length - 1] == '/')) folder[--length] = 0;
        std::memcpy(choice->Path, folder, length + 1);
        if (choice->Mode == 0 && choice->Check) *choice->Check = IsDlgButtonChecked(dialog, kReadOnlyBox) ? 1 : 0;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

extern "C" {

BOOL WINAPI envDBDirSelect(HWND owner, int mode, const char* caption, int, DWORD* check, char* path) {
  NoteCallerFpu();
  if (!path) return FALSE;
  TChoice choice{mode, check, path};
  const bool withBox = mode == 0;
  TTemplate t;
  t.Header(caption ? caption : "", WORD(withBox ? 4 : 3), 260, withBox ? 62 : 48);
  t.Item(0x0081, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kFolderEdit, 7, 7, 246, 14, "");
  short buttons = 28;
  if (withBox) {
    // The caption of the box is the plug-in's own; the program has no text for it.
    t.Item(0x0080, BS_AUTOCHECKBOX | WS_TABSTOP, kReadOnlyBox, 7, 26, 246, 10, "Только для чтения");
    buttons = 42;
  }
  t.Item(0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 146, buttons, 50, 14, "OK");
  t.Item(0x0080, BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 203, buttons, 50, 14, "Отмена");
  INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleA(nullptr), t.Data(), owner, &ChoiceProc,
                                           reinterpret_cast<LPARAM>(&choice));
  return answer == IDOK && path[0] ? TRUE : FALSE;
}

}  // extern "C"
