// seekpane3.dll: the interactive find dialog: what to look for, in which
// category and folders, with or without letter case and subfolders. Its
// template is built in memory, so the module needs no resources.
#include <string>
#include <vector>

#include "outside/seekpane3/seekpane_state.h"

namespace {

// Puts up the modal find dialog and turns its fields into a find job. RunFindDialog lays out the
// controls with TTemplate, and FindDialogProc fills them from the environment on WM_INITDIALOG. OK
// runs StartFromDialog, which reads the controls back, remembers the choices in the environment
// and hands the job to StartFind. The dialog closes once the search has started, not when it ends,
// and stays open if it could not start.
enum : WORD { kTextId = 101, kCategoryId = 102, kFoldersId = 103, kCaseId = 104, kSubfoldersId = 105, kHelpId = 106 };
constexpr WORD kButtonClass = 0x0080, kEditClass = 0x0081, kStaticClass = 0x0082, kComboClass = 0x0085;

// Builds a DLGTEMPLATE as a run of 16-bit words: the header, then one block per Item call. Only
// position tells the fields apart, so the order of the writes is the format.
class TTemplate {
 public:
  TTemplate(const wchar_t* title, short cx, short cy) {
    Align();
    const DWORD style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    Dword(style);
    Dword(0);
    // Style and extended style take two words each, so count_ is 4 here, the place of the item
    // count. An index is kept because growth of the vector would leave a pointer stale.
    count_ = words_.size();
    Word(0);  // items, counted as they come
    Word(0), Word(0), Word(WORD(cx)), Word(WORD(cy));
    Word(0), Word(0);  // no menu, the dialog class
    Text(title);
    // DS_SETFONT makes Windows expect a point size and a face name right after the title; the flag
    // and these two fields must stay together.
    Word(8);
    Text(L"MS Shell Dlg");
  }
  void Item(WORD cls, const wchar_t* text, WORD id, DWORD style, short x, short y, short cx, short cy) {
    // Windows wants an item to start on a 32-bit boundary; after an odd number of words one zero
    // word is added.
    Align();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(WORD(x)), Word(WORD(y)), Word(WORD(cx)), Word(WORD(cy));
    Word(id);
    // 0xFFFF says that a predefined class number follows instead of a class name.
    Word(0xFFFF), Word(cls);
    Text(text);
    Word(0);
    ++words_[count_];
  }
  // Points into words_, so it holds only until the next Item call and while the template lives.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) { Word(LOWORD(d)), Word(HIWORD(d)); }
  void Text(const wchar_t* t) {
    for (; *t; ++t) Word(WORD(*t));
    Word(0);
  }
  void Align() {
    if (words_.size() % 2) Word(0);
  }
  std::vector<WORD> words_;
  size_t count_ = 0;
};

std::wstring ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  // One character more than the text, for the terminator: "abc" gets a buffer of 4, and the 3
  // characters reported as copied then trim it.
  std::wstring text(size_t(GetWindowTextLengthW(item)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(item, text.data(), int(text.size()))));
  return text;
}

const TCategory* ChosenCategory(HWND dialog, const TEnv& env) {
  const LRESULT at = SendDlgItemMessageW(dialog, kCategoryId, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return nullptr;
  // The item data is the category's index. A failed query gives -1, which as size_t is beyond the
  // list and so ends as null.
  const auto index = size_t(SendDlgItemMessageW(dialog, kCategoryId, CB_GETITEMDATA, WPARAM(at), 0));
  return index < env.Categories.size() ? &env.Categories[index] : nullptr;
}

void ShowCategoryFolders(HWND dialog, const TEnv& env) {
  const TCategory* category = ChosenCategory(dialog, env);
  const std::wstring folders = category && !category->Folders.empty() ? category->Folders : env.Folder;
  SetDlgItemTextW(dialog, kFoldersId, folders.c_str());
}

void FillDialog(HWND dialog, TEnv& env) {
  SetDlgItemTextW(dialog, kTextId, (env.Text.empty() ? env.LastText : env.Text).c_str());
  // The first category stays chosen when no key matches the last one used.
  int chosen = 0;
  for (size_t i = 0; i < env.Categories.size(); ++i) {
    const TCategory& c = env.Categories[i];
    const LRESULT at = SendDlgItemMessageW(dialog, kCategoryId, CB_ADDSTRING, 0, LPARAM(c.Caption.c_str()));
    SendDlgItemMessageW(dialog, kCategoryId, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
    if (lstrcmpiW(c.Key.c_str(), env.LastKey.c_str()) == 0) chosen = int(at);
  }
  SendDlgItemMessageW(dialog, kCategoryId, CB_SETCURSEL, WPARAM(chosen), 0);
  // Must follow CB_SETCURSEL: it reads the selection, and a selection set by message sends no
  // CBN_SELCHANGE.
  ShowCategoryFolders(dialog, env);
  // The box means the opposite of the bit: ignoring case leaves it unchecked.
  CheckDlgButton(dialog, kCaseId, (env.LastOptions & kSeekOptionIgnoreCase) ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, kSubfoldersId, (env.LastOptions & kSeekOptionSubfolders) ? BST_CHECKED : BST_UNCHECKED);
}

bool StartFromDialog(HWND dialog, TEnv& env) {
  const std::wstring text = ItemText(dialog, kTextId);
  const TCategory* category = ChosenCategory(dialog, env);
  if (text.empty() || category == nullptr) return false;
  TFindJob job;
  job.Env = &env;
  // The job takes a copy, so the category list may change while the search thread runs.
  job.Category = *category;
  job.Options = 0;
  if (IsDlgButtonChecked(dialog, kCaseId) != BST_CHECKED) job.Options |= kSeekOptionIgnoreCase;
  if (IsDlgButtonChecked(dialog, kSubfoldersId) == BST_CHECKED) job.Options |= kSeekOptionSubfolders;
  env.LastText = text;
  env.LastKey = category->Key;
  // Saved before the wildcard bit is added, since that bit is worked out anew from each text.
  env.LastOptions = job.Options;
  if (text.find_first_of(L"*?") != std::wstring::npos) job.Options |= kSeekOptionWildcards;
  job.Pattern = (job.Options & kSeekOptionIgnoreCase) ? UpperText(text) : text;
  // Folders edited in the dialog count for this find only; the category keeps its own.
  job.Folders = SplitFolders(ItemText(dialog, kFoldersId));
  if (env.Results && IsLivePane(env.Results)) {
    job.PaneWindow = env.Results->Window;
    PaneClear(*env.Results);
    PaneAddLine(*env.Results, TPaneLine{L"Поиск \"" + text + L"\": " + category->Caption, L"", L"", 1});
    PaneShow(*env.Results);
  }
  return StartFind(env, std::move(job));
}

INT_PTR CALLBACK FindDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the address passed to DialogBoxIndirectParamW.
  auto* env = reinterpret_cast<TEnv*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      FillDialog(dialog, *reinterpret_cast<TEnv*>(lParam));
      return TRUE;
    case WM_HELP:
      if (env->Help) env->Help(1);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (StartFromDialog(dialog, *env))
            EndDialog(dialog, 1);
          else
            MessageBeep(MB_ICONWARNING);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kHelpId:
          if (env->Help) env->Help(1);
          return TRUE;
        case kCategoryId:
          if (HIWORD(wParam) == CBN_SELCHANGE) ShowCategoryFolders(dialog, *env);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

bool RunFindDialog(TEnv& env) {
  TTemplate form(SEEKPANE3_FIND_DIALOG_TITLE, 260, 110);
  // The order of the items is the tab order, and a label's & key moves to the control after it, so
  // each label stands right before its field.
  form.Item(kStaticClass, L"&Что искать:", 0xFFFF, SS_LEFT, 7, 9, 50, 8);
  form.Item(kEditClass, L"", kTextId, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 60, 7, 193, 12);
  form.Item(kStaticClass, L"&Где искать:", 0xFFFF, SS_LEFT, 7, 26, 50, 8);
  form.Item(kComboClass, L"", kCategoryId, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 60, 24, 193, 120);
  form.Item(kStaticClass, L"&Папки:", 0xFFFF, SS_LEFT, 7, 43, 50, 8);
  form.Item(kEditClass, L"", kFoldersId, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 60, 41, 193, 12);
  form.Item(kButtonClass, L"&Учитывать регистр", kCaseId, WS_TABSTOP | BS_AUTOCHECKBOX, 60, 58, 140, 10);
  form.Item(kButtonClass, L"&Во вложенных папках", kSubfoldersId, WS_TABSTOP | BS_AUTOCHECKBOX, 60, 70, 140, 10);
  form.Item(kButtonClass, L"Найти", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 89, 89, 50, 14);
  form.Item(kButtonClass, L"Отмена", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 145, 89, 50, 14);
  form.Item(kButtonClass, L"Справка", kHelpId, WS_TABSTOP | BS_PUSHBUTTON, 203, 89, 50, 14);
  // Only the 1 from a started find counts as true; cancelling gives 0 and a dialog that could not
  // be created gives -1.
  return DialogBoxIndirectParamW(SeekModule(), form.Get(), env.Parent, FindDialogProc, reinterpret_cast<LPARAM>(&env)) == 1;
}
