// The folder chooser over the open-file dialog: the hook customises the
// dialog when it is ready and follows the selection; the subclassed dialog
// turns the added button into the closing choice.
#include "ui/folder_chooser.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <string>

#include "core/res_text.h"
#include "ui/file_dialogs.h"
#include "ui/window_base.h"

namespace {

constexpr uint16_t kTextFolderLabel = 9850;
constexpr uint16_t kTextChooseFolder = 9851;
constexpr int kAnswerLimit = 255;
constexpr int kPathBuffer = 260;
// Ids of the system dialog's own controls: the file-name edit and its
// label, the file-type combo box and its label, the list area, and the
// container of the list view.
constexpr int kFileNameEdit = edt1;    // 1152
constexpr int kFileNameCombo = cmb13;  // 1148, the name field of newer templates (Wine's)
constexpr int kFileNameLabel = stc3;   // 1090
constexpr int kFileTypeCombo = cmb1;   // 1136
constexpr int kFileTypeLabel = stc2;   // 1089
constexpr int kListArea = lst1;        // 1120
constexpr int kListContainer = lst2;   // 1121

// The running chooser's state; one chooser at a time.
struct TChooserState {
  bool Busy = false;
  bool Chosen = false;
  std::string Path;
  WNDPROC PreviousProc = nullptr;
};
TChooserState Chooser;

RECT WindowRectIn(HWND dialog, HWND item) {
  RECT r{};
  if (item) {
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

RECT ChildRect(HWND dialog, int id) { return WindowRectIn(dialog, GetDlgItem(dialog, id)); }

// The file list area: the template's placeholder, or (Wine's dialog lacks
// it) the shell view itself.
HWND ListArea(HWND dialog) {
  if (HWND area = GetDlgItem(dialog, kListArea)) return area;
  return FindWindowExA(dialog, nullptr, "SHELLDLL_DefView", nullptr);
}

LRESULT CALLBACK ChooserDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == kFolderChooseButtonId && HIWORD(wParam) == BN_CLICKED) {
    Chooser.Chosen = true;
    wParam = MAKEWPARAM(IDCANCEL, 0);
    lParam = 0;
  }
  return CallWindowProcA(Chooser.PreviousProc, dialog, message, wParam, lParam);
}

HWND MakeChild(HWND dialog, DWORD exStyle, const char* className, const std::string& text, DWORD style, int id,
               const RECT& r, HFONT font) {
  HWND child = CreateWindowExA(exStyle, className, text.c_str(), style, r.left, r.top, r.right, r.bottom, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ProgramInstance(), nullptr);
  if (child) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

// Controls the dialog lacks (Wine's template differs in places) are skipped.
void Customise(HWND dialog) {
  RECT nameRect = ChildRect(dialog, GetDlgItem(dialog, kFileNameEdit) ? kFileNameEdit : kFileNameCombo);
  int fieldHeight = std::max<int>(nameRect.bottom - nameRect.top, 8);
  for (int id : {kFileNameEdit, kFileNameCombo, kFileNameLabel, kFileTypeCombo, kFileTypeLabel})
    SendMessageA(dialog, CDM_HIDECONTROL, WPARAM(id), 0);

  RECT window{}, client{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  int frameWidth = (window.right - window.left) - client.right;
  int frameHeight = (window.bottom - window.top) - client.bottom;
  HWND listArea = ListArea(dialog);
  RECT list = WindowRectIn(dialog, listArea);
  int margin = list.left, top = list.top, bottom = list.bottom;
  RECT ok = ChildRect(dialog, IDOK);
  int buttonWidth = ok.right - ok.left, buttonHeight = ok.bottom - ok.top;

  int listWidth = client.right - 2 * margin - buttonWidth;
  if (listArea) SetWindowPos(listArea, nullptr, 0, 0, listWidth - margin, bottom - top, SWP_NOMOVE | SWP_NOZORDER);
  if (HWND button = GetDlgItem(dialog, IDOK))
    SetWindowPos(button, nullptr, listWidth + margin, top + margin, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  if (HWND button = GetDlgItem(dialog, IDCANCEL))
    SetWindowPos(button, nullptr, listWidth + margin, top + 2 * margin + buttonHeight, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);

  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  const std::string label = LoadResString(kTextFolderLabel).Str();
  int labelWidth = 30;
  if (HDC dc = GetDC(dialog)) {
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    if (GetTextExtentPoint32A(dc, label.c_str(), int(label.size()), &extent) && extent.cx > 0) labelWidth = extent.cx;
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
  }
  const int pathWidth = std::max<int>(client.right - labelWidth - 4 * margin, 8);
  // Rectangles as position and size.
  if (!MakeChild(dialog, 0, "STATIC", label, WS_CHILD | WS_VISIBLE | SS_NOPREFIX, -1,
                 RECT{margin, bottom + margin + 3, labelWidth, fieldHeight}, font))
    return;
  if (!MakeChild(dialog, WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_READONLY,
                 kFolderPathFieldId,
                 RECT{margin + labelWidth, bottom + margin, pathWidth, fieldHeight}, font))
    return;
  if (!MakeChild(dialog, 0, "BUTTON", LoadResString(kTextChooseFolder).Str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                 kFolderChooseButtonId,
                 RECT{listWidth + margin, top + 3 * margin + 2 * buttonHeight, buttonWidth, buttonHeight}, font))
    return;
  SetWindowPos(dialog, nullptr, 0, 0, client.right + frameWidth, bottom + fieldHeight + 2 * margin + frameHeight,
               SWP_NOMOVE | SWP_NOZORDER);
}

// The list view of the dialog: the first child of its container; Wine's
// dialog has no container of that id, and there the shell view holds it.
HWND FolderListView(HWND dialog) {
  if (HWND container = GetDlgItem(dialog, kListContainer)) return GetWindow(container, GW_CHILD);
  HWND shellView = FindWindowExA(dialog, nullptr, "SHELLDLL_DefView", nullptr);
  return shellView ? FindWindowExA(shellView, nullptr, "SysListView32", nullptr) : nullptr;
}

void UpdatePath(HWND dialog) {
  char item[kPathBuffer + 1] = {};
  if (HWND listView = FolderListView(dialog)) {
    int selected = int(SendMessageA(listView, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (selected >= 0) {
      LVITEMA text{};
      text.iSubItem = 0;
      text.pszText = item;
      text.cchTextMax = kPathBuffer;
      SendMessageA(listView, LVM_GETITEMTEXTA, WPARAM(selected), reinterpret_cast<LPARAM>(&text));
    }
  }
  char folder[kPathBuffer + 1] = {};
  std::string path;
  if (SendMessageA(dialog, CDM_GETFOLDERPATH, kPathBuffer, reinterpret_cast<LPARAM>(folder)) > 0) {
    path = folder;
    AppendPathPart(path, item);
  }
  SendMessageA(dialog, CDM_SETCONTROLTEXT, kFolderPathFieldId, reinterpret_cast<LPARAM>(path.c_str()));
  Chooser.Path = path;
}

UINT_PTR CALLBACK ChooserHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY) return 0;
  HWND dialog = GetParent(hook);
  switch (reinterpret_cast<NMHDR*>(lParam)->code) {
    case CDN_INITDONE:
      Customise(dialog);
      Chooser.PreviousProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChooserDialogProc)));
      break;
    case CDN_SELCHANGE:
    case CDN_FOLDERCHANGE: UpdatePath(dialog); break;
    default: break;
  }
  return 0;
}

}  // namespace

bool AppendPathPart(std::string& path, std::string_view name) {
  std::string result = path;
  if (!name.empty() && (result.empty() || result.back() != '\\')) result += '\\';
  result += name;
  if (result.size() > size_t(kFolderPathLimit)) return false;
  path = std::move(result);
  return true;
}

ShortStr BrowseForFolder(TWindowBase* parent, const ShortStr& title, const ShortStr& initialFolder) {
  if (Chooser.Busy) return {};
  Chooser.Busy = true;
  static const char kFilter[] = "a\0*.~~~\0";  // matches no file: only folders are listed
  char file[kPathBuffer + 1] = {};
  const std::string folder = initialFolder.Str(), caption = title.Str();
  OPENFILENAMEA record{};
  // the record of the older form: the dialog without the places bar, whose
  // list starts one margin from the left
  record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  record.hwndOwner = parent ? parent->HWnd : nullptr;
  record.hInstance = ProgramInstance();
  record.lpstrFilter = kFilter;
  record.lpstrFile = file;
  record.nMaxFile = kPathBuffer;
  record.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  record.lpstrTitle = caption.c_str();
  record.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_EXPLORER |
                 OFN_LONGNAMES | OFN_ENABLESIZING;
  record.lpfnHook = &ChooserHook;
  Chooser.Chosen = false;
  Chooser.PreviousProc = nullptr;
  OpenFileDialog(record);
  ShortStr answer;
  if (Chooser.Chosen && Chooser.Path.size() <= size_t(kAnswerLimit)) answer = ShortStr(Chooser.Path);
  Chooser.Busy = false;
  return answer;
}
