// Combo boxes, list boxes and list views of built dialogs.
#include "ui/list_fields.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "ui/dialog.h"

namespace {

// Fills and sizes native combo boxes, list boxes and list views from linked caption lists, and
// exchanges their state with a dialog's transfer record. The constructors only measure, then store
// a rectangle and a style; the texts reach the control in AfterCreate, once there is a window
// handle. Many methods therefore do nothing, or give a neutral answer, while HWnd is nil.
// Selections travel as 16-bit indexes and edited texts as a length byte followed by characters.
// The editable combo with a remembered selection also replaces its edit child's window procedure,
// because that child, not the combo, receives the focus messages.
constexpr int kListTextLimit = 255;

// Used both for measuring and for filling, so the computed sizes belong to exactly the texts the
// control shows, including the cut at 127.
std::string NodeText(TListNode* node) {
  ShortStr text;
  HeapStrToShort(static_cast<TStringNode*>(node)->Text, text);
  text.CutAt(127);
  return text.Str();
}

}  // namespace

// ------------------------------------------------------------ combo field --

TComboField::TComboField(TDialog* dialog, int column, int line, int rows, int minimumWidth, TStringNode* items,
                         bool dropDown, Kind kind)
    : TControl(dialog, kAutoControlId, nullptr, 0, 0, 0, 0), FieldKind(kind), Items(items), Width(minimumWidth) {
  // One pass finds the longest caption in characters (Width, never below minimumWidth) and the
  // largest extents in pixels. Both are needed because a proportional font can make the caption
  // with fewer characters the wider one. Without a dialog the extents stay 0.
  int largestWidth = 0, largestHeight = 0, count = 0;
  for (TListNode* node = Items; node; node = node->Next) {
    std::string text = NodeText(node);
    Width = std::max<int32_t>(Width, int32_t(text.size()));
    SIZE size = dialog ? dialog->TextExtent(text.c_str()) : SIZE{0, 0};
    largestWidth = std::max<int>(largestWidth, size.cx);
    largestHeight = std::max<int>(largestHeight, size.cy);
    ++count;
  }
  int cw = 0, ch = 0;
  if (dialog) dialog->CharSize(cw, ch);
  int scroll = GetSystemMetrics(SM_CXVSCROLL);
  if (dropDown) {
    // Room for the arrow button, one character of margin and the widest caption.
    ContentWidth = scroll + cw + largestWidth;
    // One row more than the visible captions: with 16-pixel rows, 3 captions give (3 + 1) * 16 =
    // 64 and 20 captions give (15 + 1) * 16 = 256.
    ListHeight = (std::min(count, kComboVisibleRows) + 1) * largestHeight;
  } else {
    ContentWidth = 2 * cw + largestWidth;
    // This must be decided before count is replaced by rows below. With 20 captions and rows = 5
    // the scroll bar is allowed for; with 4 captions and rows = 5 it is not. From 16 captions on,
    // the list exceeds the 15-row limit whatever rows says.
    if ((rows > 0 && rows < count) || count >= 16) ContentWidth += scroll;
    if (rows > 0) count = rows;
    ListHeight = std::min(count, kComboVisibleRows) * largestHeight;
  }
  RECT r{};
  if (dialog) dialog->GridRect(column, line, Width + 1, 1, false, r);
  // The grid width is only a lower bound; captions wider than their character count suggests push
  // the right edge out.
  r.right = std::max<int>(r.right + scroll, r.left + ContentWidth);
  X = r.left;
  Y = r.top;
  W = r.right - r.left;
  // For a combo box the window height includes the dropped list, so without ListHeight the list
  // would have no room to open. For a list box the same sum is simply the visible height.
  H = (r.bottom - r.top) + ListHeight;
  Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
  switch (kind) {
    case Kind::DropDownList:
    // No kind sets a sort style: the transferred index is a position in the caption list, and
    // sorting would break that match.
    case Kind::WithFirst: Style |= (CBS_DROPDOWNLIST | CBS_AUTOHSCROLL) & ~CBS_SORT; break;
    case Kind::Editable: Style |= CBS_DROPDOWN | CBS_AUTOHSCROLL; break;
    case Kind::ListBox: Style |= LBS_NOTIFY | LBS_HASSTRINGS; break;
  }
  // The leading caption is no value of its own, so this kind takes no part in the transfer;
  // TransferData answers 0 bytes for it as well.
  if (kind == Kind::WithFirst)
    DisableTransfer();
  else
    EnableTransfer();
}

TComboField::~TComboField() { ListFreeAll(Items); }

TComboField* TComboField::CreateDropDownList(TDialog* dialog, int column, int line, TStringNode* items) {
  return new (std::nothrow) TComboField(dialog, column, line, 0, 3, items, true, Kind::DropDownList);
}

TComboField* TComboField::CreateEditable(TDialog* dialog, int column, int line, int length, TStringNode* items,
                                         const char* initialText) {
  auto* combo = new (std::nothrow) TComboField(dialog, column, line, 0, length, items, true, Kind::Editable);
  if (!combo) return nullptr;
  // The constructor used length only as a minimum width. Length must be set before the window is
  // created, because AfterCreate limits the typing with it and TransferData sizes the record by
  // it.
  combo->Length = length;
  std::string initial = initialText ? initialText : "";
  if (int(initial.size()) > length) initial.resize(size_t(length));
  combo->InitialText = initial;
  return combo;
}

TComboField* TComboField::CreateListBox(TDialog* dialog, int column, int line, int rows, TStringNode* items) {
  return new (std::nothrow) TComboField(dialog, column, line, rows, 3, items, false, Kind::ListBox);
}

TComboField* TComboField::CreateWithFirst(TDialog* dialog, int column, int line, TStringNode* items,
                                          const char* firstText) {
  // The caption becomes the new head of the list, hence index 0, which AfterCreate selects. If the
  // node cannot be made, no control exists yet to own items, so they are freed here.
  TStringNode* first = NewStringNode(ShortStr(firstText ? firstText : ""), items);
  if (!first) {
    ListFreeAll(items);
    return nullptr;
  }
  return new (std::nothrow) TComboField(dialog, column, line, 0, 3, first, true, Kind::WithFirst);
}

const char* TComboField::ClassName() { return IsListBox() ? "LISTBOX" : "COMBOBOX"; }

// List boxes and combo boxes use different message numbers for the same operation, so the kind
// must be checked before each send. Both the general error and the out-of-space answer count as
// failure.
bool TComboField::AddString(const char* text) {
  if (!HWnd) return false;
  LRESULT r = SendMessageA(HWnd, IsListBox() ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  return IsListBox() ? (r != LB_ERR && r != LB_ERRSPACE) : (r != CB_ERR && r != CB_ERRSPACE);
}

void TComboField::AfterCreate() {
  TControl::AfterCreate();
  // Filling stops at the first refusal. Skipping just one caption would shift all later ones, and
  // their indexes would no longer match the list.
  for (TListNode* node = Items; node; node = node->Next)
    if (!AddString(NodeText(node).c_str())) break;
  ListFreeAll(Items);
  switch (FieldKind) {
    case Kind::DropDownList: SendMessageA(HWnd, CB_SETEXTENDEDUI, TRUE, 0); break;
    case Kind::WithFirst:
      SendMessageA(HWnd, CB_SETEXTENDEDUI, TRUE, 0);
      SendMessageA(HWnd, CB_SETCURSEL, 0, 0);
      break;
    case Kind::Editable: SendMessageA(HWnd, CB_LIMITTEXT, WPARAM(Length), 0); break;
    case Kind::ListBox: break;
  }
}

bool TComboField::Dispatch(TMessage& msg) {
  // Page Up and Page Down go to the parent first. A result of 0 means the parent used the key and
  // the selection stays; any other result lets the combo handle it as usual.
  if (msg.Message == WM_KEYDOWN && (msg.WParam == VK_PRIOR || msg.WParam == VK_NEXT) &&
      (FieldKind == Kind::DropDownList || FieldKind == Kind::WithFirst)) {
    HWND parent = HWnd ? GetParent(HWnd) : nullptr;
    if (parent && SendMessageA(parent, WM_KEYDOWN, msg.WParam, msg.LParam) == 0) {
      msg.Result = 0;
      return true;
    }
  }
  if (msg.Message == WM_SETFOCUS && FieldKind == Kind::Editable) {
    // The default handling comes first, so that the combo has completed its own focus change
    // before the text is preset.
    DefaultProc(msg);
    // The preset applies only at the first focus and only to an empty field, so a transferred or
    // typed text is kept. CB_SELECTSTRING looks for a caption beginning with InitialText, ignoring
    // case: "ab" picks "Abc". Without a match the field stays empty.
    if (FirstFocus && !InitialText.empty() && GetWindowTextLengthA(HWnd) == 0)
      SendMessageA(HWnd, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(InitialText.c_str()));
    FirstFocus = false;
    return true;
  }
  return TControl::Dispatch(msg);
}

// The size is returned for every direction, even when nothing is moved, so the record layout does
// not depend on the window's existence.
uint16_t TComboField::TransferData(void* buffer, int direction) {
  if (FieldKind == Kind::WithFirst) return 0;
  if (FieldKind == Kind::Editable) {
    auto* raw = static_cast<uint8_t*>(buffer);
    if (direction == tdSetData && HWnd) {
      // The smaller of length byte and Length is taken, so a longer stored text is not read past
      // this field's part of the record.
      std::string text(reinterpret_cast<const char*>(raw + 1), std::min<int>(raw[0], Length));
      SetWindowTextA(HWnd, text.c_str());
    } else if (direction == tdGetData) {
      char text[256] = {};
      // The count includes the terminator: Length 20 asks for 21 and yields at most 20 characters.
      // Record bytes behind the text keep their old contents.
      if (HWnd) GetWindowTextA(HWnd, text, std::min(256, Length + 1));
      size_t n = std::min<size_t>(std::strlen(text), size_t(Length));
      raw[0] = uint8_t(n);
      std::memcpy(raw + 1, text, n);
    }
    return uint16_t(Length + 1);
  }
  uint16_t index = 0;
  if (direction == tdSetData) {
    std::memcpy(&index, buffer, 2);
    if (HWnd) SendMessageA(HWnd, IsListBox() ? LB_SETCURSEL : CB_SETCURSEL, index, 0);
  } else if (direction == tdGetData) {
    LRESULT r = HWnd ? SendMessageA(HWnd, IsListBox() ? LB_GETCURSEL : CB_GETCURSEL, 0, 0) : 0;
    // No selection is reported as a negative number and stored as 0, the same value as the first
    // item.
    index = r < 0 ? 0 : uint16_t(r);
    std::memcpy(buffer, &index, 2);
  }
  return 2;
}

// ------------------------------------------------------------- edit combo --

TEditCombo::TEditCombo(TDialog* dialog, int column, int line, int width, int textLength)
    : TControl(dialog, kAutoControlId, nullptr, 0, 0, 0, 0), TextLength(textLength) {
  RECT r{};
  if (dialog) dialog->GridRect(column, line, width, 1, false, r);
  r.right += GetSystemMetrics(SM_CXVSCROLL);
  // Adds fifteen character heights for the dropped list, since a combo's window height includes
  // it.
  if (dialog) r.bottom += 15 * dialog->CharHeight;
  X = r.left;
  Y = r.top;
  W = r.right - r.left;
  H = r.bottom - r.top;
  Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL;
  EnableTransfer();
}

const char* TEditCombo::ClassName() { return "COMBOBOX"; }

void TEditCombo::AfterCreate() {
  TControl::AfterCreate();
  if (!HWnd) return;
  SendMessageA(HWnd, CB_SETEXTENDEDUI, TRUE, 0);
  // One less than TextLength, because the record's length byte takes one of its bytes.
  SendMessageA(HWnd, CB_LIMITTEXT, WPARAM(std::max(0, TextLength - 1)), 0);
  EditWindow = FindWindowExA(HWnd, nullptr, "Edit", nullptr);
  if (!EditWindow) return;
  // The object pointer must be in place before the procedure is swapped, since EditHook finds its
  // object through it.
  SetWindowLongPtrA(EditWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  EditProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(EditWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TEditCombo::EditHook)));
}

// Subtypes see each message first; if one claims WM_KILLFOCUS, the selection is not saved here.
// The selection is read before the previous procedure handles the loss of focus.
LRESULT CALLBACK TEditCombo::EditHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TEditCombo*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self || !self->EditProc) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = 0;
  if (self->HookMessage(message, wParam, lParam, result)) return result;
  if (message == WM_SETFOCUS) self->SavedSelection = 0;
  if (message == WM_KILLFOCUS && self->HWnd)
    self->SavedSelection = uint32_t(SendMessageA(self->HWnd, CB_GETEDITSEL, 0, 0));
  WNDPROC previous = self->EditProc;
  // This is the window's last message. The old procedure is put back and the fields cleared first,
  // so the local copy is needed for the final call.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    self->EditProc = nullptr;
    self->EditWindow = nullptr;
  }
  return CallWindowProcA(previous, window, message, wParam, lParam);
}

bool TEditCombo::HookMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

bool TEditCombo::EditHasFocus() const { return EditWindow && GetFocus() == EditWindow; }

// With the focus the live selection changes; otherwise only the saved one does, for the next
// InsertText, and WM_SETFOCUS discards it. SelectAll without focus stores 0xFFFF0000: start 0, end
// 0xFFFF.
void TEditCombo::SetSelection(int start, int end) {
  if (EditHasFocus())
    SendMessageA(HWnd, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
  else
    SavedSelection = uint32_t(uint16_t(start)) | (uint32_t(uint16_t(end)) << 16);
}

void TEditCombo::InsertText(const char* text) {
  if (!HWnd) return;
  uint32_t selection = EditHasFocus() ? uint32_t(SendMessageA(HWnd, CB_GETEDITSEL, 0, 0)) : SavedSelection;
  char current[256] = {};
  GetWindowTextA(HWnd, current, sizeof current);
  std::string all(current);
  size_t start = std::min<size_t>(LOWORD(selection), all.size());
  // 0xFFFF stands for the end of the text, as SelectAll stores it. Other positions are clamped,
  // because the text may have become shorter since the selection was saved.
  size_t end = HIWORD(selection) == 0xFFFF ? all.size() : std::min<size_t>(HIWORD(selection), all.size());
  if (end < start) std::swap(start, end);
  std::string inserted = text ? text : "";
  all.replace(start, end - start, inserted);
  // The tail is dropped, not the insertion refused. With TextLength 6, inserting "99" behind
  // "1234" leaves "12349" and the caret at 5.
  if (TextLength > 0 && all.size() > size_t(TextLength - 1)) all.resize(size_t(TextLength - 1));
  SetWindowTextA(HWnd, all.c_str());
  // Setting the window text loses the caret, so it is placed last. Without focus this updates
  // SavedSelection, so repeated insertions follow one another.
  SetCaret(int(std::min(start + inserted.size(), all.size())));
}

void TEditCombo::ResetContent() {
  if (HWnd) SendMessageA(HWnd, CB_RESETCONTENT, 0, 0);
}

void TEditCombo::AddString(const char* text) {
  if (HWnd) SendMessageA(HWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// The record part is TextLength bytes: a ShortStr of at most TextLength - 1
// characters.
uint16_t TEditCombo::TransferData(void* buffer, int direction) {
  auto* raw = static_cast<uint8_t*>(buffer);
  // Bounded by both the record part and the largest value a length byte can hold.
  int most = std::max(0, std::min(TextLength - 1, 255));
  if (direction == tdSetData && HWnd) {
    std::string text(reinterpret_cast<const char*>(raw + 1), std::min<int>(raw[0], most));
    SetWindowTextA(HWnd, text.c_str());
  } else if (direction == tdGetData) {
    char text[256] = {};
    if (HWnd) GetWindowTextA(HWnd, text, sizeof text);
    size_t n = std::min(std::strlen(text), size_t(most));
    raw[0] = uint8_t(n);
    std::memcpy(raw + 1, text, n);
  }
  return uint16_t(TextLength);
}

// -------------------------------------------------------------- list view --

TListViewField::TListViewField(TDialog* dialog, int column, int line, int width, int lines, TStringNode* columns)
    : TControl(dialog, kAutoControlId, nullptr, 0, 0, 0, 0), Columns(columns) {
  RECT r{};
  if (dialog) dialog->GridRect(column, line, width, lines, false, r);
  X = r.left;
  Y = r.top;
  W = r.right - r.left;
  H = r.bottom - r.top;
  Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  // Only a view with titles becomes a report; without them the style stays the default icon view.
  if (Columns) Style |= LVS_REPORT | LVS_NOSORTHEADER;
  DisableTransfer();
}

TListViewField::~TListViewField() { ListFreeAll(Columns); }

// This class is registered by the common controls library, which must be initialised before the
// window is created.
const char* TListViewField::ClassName() { return "SysListView32"; }

void TListViewField::AfterCreate() {
  TControl::AfterCreate();
  if (!Columns || !HWnd) return;
  // A mask of 0 makes the control replace all its extended styles with the given ones.
  SendMessageA(HWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  int index = 0;
  for (TListNode* node = Columns; node; node = node->Next, ++index) {
    ShortStr title;
    HeapStrToShort(static_cast<TStringNode*>(node)->Text, title);
    std::string text = title.Str();
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    // A starting width only; AutoSizeColumns fits it to the contents. Columns is kept after
    // filling because that method counts it.
    column.cx = 100;
    column.pszText = text.data();
    column.iSubItem = index;
    SendMessageA(HWnd, LVM_INSERTCOLUMNA, WPARAM(index), reinterpret_cast<LPARAM>(&column));
  }
}

uint16_t TListViewField::TransferData(void* buffer, int direction) {
  uint16_t index = 0;
  if (direction == tdSetData) {
    std::memcpy(&index, buffer, 2);
    SelectItem(index);
  } else if (direction == tdGetData) {
    // No selection, -1, becomes 0xFFFF. Read back it is 65535 and not -1, which LVM_SETITEMSTATE
    // would take as all items.
    index = uint16_t(SelectedItem());
    std::memcpy(buffer, &index, 2);
  }
  return 2;
}

// Answers the index the item really got, or -1 on failure. An index beyond the end appends, so
// callers should pass the answer, not their own index, to SetItemText.
int TListViewField::InsertItem(int index, const char* text) {
  if (!HWnd) return -1;
  std::string cut = text ? text : "";
  if (cut.size() > size_t(kListTextLimit)) cut.resize(kListTextLimit);
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = cut.data();
  return int(SendMessageA(HWnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void TListViewField::SetItemText(int itemIndex, int subItem, const char* text) {
  if (!HWnd) return;
  std::string cut = text ? text : "";
  if (cut.size() > size_t(kListTextLimit)) cut.resize(kListTextLimit);
  LVITEMA item{};
  item.iSubItem = subItem;
  item.pszText = cut.data();
  SendMessageA(HWnd, LVM_SETITEMTEXTA, WPARAM(itemIndex), reinterpret_cast<LPARAM>(&item));
}

void TListViewField::DeleteAllItems() {
  if (HWnd) SendMessageA(HWnd, LVM_DELETEALLITEMS, 0, 0);
}

int TListViewField::SelectedCount() { return HWnd ? int(SendMessageA(HWnd, LVM_GETSELECTEDCOUNT, 0, 0)) : 0; }

int TListViewField::SelectedItem() {
  // Starting at -1 includes item 0 in the search.
  return HWnd ? int(SendMessageA(HWnd, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)) : -1;
}

void TListViewField::SelectItem(int index) {
  if (!HWnd) return;
  LVITEMA item{};
  // The focus mark moves along with the selection, so arrow keys continue from this item.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(HWnd, LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

// Call it after the items are inserted, as contents are measured at this moment. Contents of 40
// pixels under a 70-pixel title give max(40, 70 + 16) = 86.
void TListViewField::AutoSizeColumns() {
  if (!HWnd || !Columns) return;
  int count = ListCount(Columns);
  // The wider of the contents and the title (the system's header sizing
  // is not relied on: it may size by the contents alone).
  constexpr int kTitlePadding = 16;
  for (int i = 0; i < count; ++i) {
    SendMessageA(HWnd, LVM_SETCOLUMNWIDTH, WPARAM(i), LVSCW_AUTOSIZE);
    int width = int(SendMessageA(HWnd, LVM_GETCOLUMNWIDTH, WPARAM(i), 0));
    char title[256] = {};
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = sizeof title;
    // If the title cannot be read, the width found from the contents stands.
    if (SendMessageA(HWnd, LVM_GETCOLUMNA, WPARAM(i), reinterpret_cast<LPARAM>(&column)))
      width = std::max(width, int(SendMessageA(HWnd, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(title))) +
                                  kTitlePadding);
    SendMessageA(HWnd, LVM_SETCOLUMNWIDTH, WPARAM(i), width);
  }
}
