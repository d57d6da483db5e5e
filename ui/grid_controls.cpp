// Labels, panels, frames, display fields, grid check boxes and button
// groups of built dialogs: their placement on the grid and data transfer.
#include "ui/grid_controls.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/process_utils.h"
#include "core/text_ops.h"
#include "ui/dialog.h"

namespace {

// Offers a key to the dialog first; true when the dialog took it.
bool OfferKeyToDialog(TWindowBase* control, TMessage& msg) {
  // Without a window or a parent there is nobody to ask, and the caller goes on with its own
  // handling. The key is sent, not posted, because the answer is needed at once: 0 means taken.
  HWND parent = control->HWnd ? GetParent(control->HWnd) : nullptr;
  if (!parent) return false;
  return SendMessageA(parent, WM_KEYDOWN, msg.WParam, msg.LParam) == 0;
}

// Check and radio items of a group: Page Up and Page Down go to the dialog.
class TGroupItem : public TCheckBoxControl {
 public:
  TGroupItem(TWindowBase* parent, const char* title, int x, int y, int w, int h, TGroupBoxControl* group, bool radio)
      : TCheckBoxControl(parent, kAutoControlId, title, x, y, w, h, group), Radio(radio) {
    // This replaces the whole style, so a radio button has neither a tab stop nor a group mark of
    // its own; TButtonGroup::Create gives both to the first item.
    if (radio) Style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
    // The group transfers one word for all its items; an item that also transferred would shift
    // the data of the controls after it.
    DisableTransfer();
  }
  bool Radio;

  bool Dispatch(TMessage& msg) override {
    if (msg.Message == WM_KEYDOWN && (msg.WParam == VK_PRIOR || msg.WParam == VK_NEXT)) {
      if (OfferKeyToDialog(this, msg)) {
        msg.Result = 0;
        return true;
      }
    }
    // A double click on a radio button can choose it and confirm the dialog in one go. Focus moves
    // to the OK button first, if there is one, and then the command with id 1, which is IDOK, is
    // sent. Under a parent that is not a TDialogBase, or one without ConfirmOnDoubleClick, the
    // click takes the ordinary path.
    if (Radio && msg.Message == WM_LBUTTONDBLCLK) {
      auto* dialog = dynamic_cast<TDialogBase*>(Parent);
      if (dialog && dialog->ConfirmOnDoubleClick && dialog->HWnd) {
        if (HWND ok = GetDlgItem(dialog->HWnd, IDOK)) SetFocus(ok);
        SendMessageA(dialog->HWnd, WM_COMMAND, 1, 66276);
        msg.Result = 0;
        return true;
      }
    }
    return TCheckBoxControl::Dispatch(msg);
  }
};

}  // namespace

// The cut comes before the tildes are turned into ampersands, so the limit applies to the caption
// as the caller wrote it. Null counts as an empty caption.
std::string ShownCaption(const char* caption) {
  ShortStr text(caption ? caption : "");
  text.CutAt(kCaptionLimit);
  return TildeToAmpersand(text).Str();
}

// ------------------------------------------------------------------ label --

TTextLabel* TTextLabel::Create(TDialog* dialog, const char* text, int column, int line) {
  if (!dialog) return nullptr;
  int cw = 0, ch = 0;
  dialog->CharSize(cw, ch);
  int limit = GetSystemMetrics(SM_CXFULLSCREEN) - 16 * cw;
  std::string all = text ? text : "";
  int widest = 1, lines = 0;
  size_t from = 0;
  // Measures the text piece by piece between carriage returns. With a character height of 16,
  // "Name\rAddress" gives two lines, a height of 33 and the width of the wider piece plus one
  // character. The loop ends through the break once no further return is found.
  while (from <= all.size()) {
    size_t cr = all.find('\r', from);
    std::string part = all.substr(from, cr == std::string::npos ? std::string::npos : cr - from);
    if (!part.empty()) {
      int w = dialog->TextExtent(part.c_str()).cx;
      ++lines;
      // A piece wider than the limit is held to it and gets one more line for the wrapped rest.
      if (w > limit) {
        w = limit;
        ++lines;
      }
      widest = std::max(widest, w);
    }
    if (cr == std::string::npos) break;
    from = cr + 1;
  }
  RECT r{};
  dialog->GridRect(column, line, 1, 1, false, r);
  // The text length passed on counts the closing nul and is capped at 0xFFFF, so that it can't
  // wrap around in 16 bits.
  auto* label = new (std::nothrow) TTextLabel(dialog, kAutoControlId, all.c_str(), r.left, r.top, widest + cw,
                                              ch * lines + 1, uint16_t(std::min<size_t>(all.size() + 1, 0xFFFF)));
  if (!label) return nullptr;
  label->Style &= ~WS_TABSTOP;
  label->DisableTransfer();
  return label;
}

// ------------------------------------------------------------ sunken panel --

TSunkenPanel* TSunkenPanel::Create(TDialog* dialog, int column, int line, int width, int lines) {
  if (!dialog) return nullptr;
  RECT r{};
  dialog->GridRect(column, line, width, lines, false, r);
  // Only the top edge moves down by half a character; the bottom stays on the grid. A cell area
  // from 20 to 68 with a character height of 16 gives a panel at 28 that is 40 high.
  int top = r.top + dialog->CharHeight / 2;
  auto* panel = new (std::nothrow) TSunkenPanel(dialog, kAutoControlId, "", r.left, top, r.right - r.left,
                                                r.bottom - top, 0);
  if (!panel) return nullptr;
  panel->Style = (panel->Style & ~WS_TABSTOP) | SS_SUNKEN;
  panel->DisableTransfer();
  return panel;
}

// ---------------------------------------------------------------- frame --

TGroupFrame* TGroupFrame::Create(TDialog* dialog, const char* caption, int column, int line, int width, int lines) {
  if (!dialog) return nullptr;
  // The frame is spanned between its first and last cell. Column 2 with width 10 ends in column
  // 11, hence the minus one. The top edge then drops by half a character and the bottom rises by a
  // whole one.
  RECT first{}, last{};
  dialog->GridRect(column, line, 1, 1, false, first);
  dialog->GridRect(column + width - 1, line + lines - 1, 1, 1, false, last);
  int top = first.top + dialog->CharHeight / 2;
  int bottom = last.bottom - dialog->CharHeight;
  std::string shown = ShownCaption(caption);
  auto* frame = new (std::nothrow)
      TGroupFrame(dialog, 0, shown.c_str(), first.left, top, last.right - first.left, bottom - top);
  if (!frame) return nullptr;
  frame->Style &= ~WS_TABSTOP;
  frame->DisableTransfer();
  return frame;
}

// --------------------------------------------------------- display field --

TDisplayField::TDisplayField(TWindowBase* parent, int x, int y, int w, int h)
    : TStaticControl(parent, kAutoControlId, "", x, y, w, h, 0) {}

// Builds two controls: the outer box draws the border and takes part in the transfer, while Inner
// shows the text. The box is sized for the larger of length and the initial text, plus two
// columns, and widened further if the measured text needs it.
TDisplayField* TDisplayField::Create(TDialog* dialog, const char* text, int column, int line, int length) {
  if (!dialog) return nullptr;
  std::string value = text ? text : "";
  int visible = std::max<int>(length, int(value.size()));
  RECT r{};
  dialog->GridRect(column, line, visible + 2, 1, false, r);
  // The 6 pixels are the 3 on either side by which Inner is set in from the border.
  int textWidth = dialog->TextExtent(value.c_str()).cx + 6;
  if (r.right - r.left < textWidth) r.right = r.left + textWidth;
  auto* box = new (std::nothrow) TDisplayField(dialog, r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (!box) return nullptr;
  box->Length = length;
  // Both forms are created disabled, so the box takes neither mouse nor keyboard input.
  if (GetWindowsKind() < 6) {
    box->Style = WS_CHILD | WS_VISIBLE | WS_DISABLED | SS_BLACKFRAME;
  } else {
    box->Style = WS_CHILD | WS_VISIBLE | WS_DISABLED | SS_SIMPLE;
    box->ExStyle |= WS_EX_STATICEDGE;
  }
  // A field of length 0 only displays. It must stay out of the transfer, in step with
  // TransferData, which answers 0 bytes for it.
  if (length >= 1)
    box->EnableTransfer();
  else
    box->DisableTransfer();
  // Inner may be null when memory runs out; the box is still returned, and SetText then does
  // nothing.
  box->Inner = new (std::nothrow) TStaticControl(dialog, kAutoControlId, value.c_str(), r.left + 3, r.top + 3,
                                                 r.right - r.left - 6, r.bottom - r.top - 6, uint16_t(length + 1));
  if (box->Inner) {
    // SS_NOPREFIX makes an ampersand in the value show as itself and not as an underline.
    box->Inner->Style = (box->Inner->Style & ~WS_TABSTOP) | SS_NOPREFIX;
    box->Inner->DisableTransfer();
  }
  return box;
}

void TDisplayField::SetText(const char* text) {
  if (!Inner) return;
  std::string value = text ? text : "";
  // The value is cut to Length bytes, so a field of length 0 can only be emptied here.
  if (int(value.size()) > Length) value.resize(size_t(std::max(0, Length)));
  // When the window already shows this text it is not set again, which spares a needless repaint.
  if (Inner->HWnd) {
    char shown[256] = {};
    GetWindowTextA(Inner->HWnd, shown, sizeof shown);
    if (value == shown) return;
  }
  Inner->SetText(value.c_str());
}

// The record is a length byte followed by up to Length characters, so a field of length 10 takes
// 11 bytes. Reading back fills those bytes with zeros; the shown text is not returned. Other
// directions only report the size.
uint16_t TDisplayField::TransferData(void* buffer, int direction) {
  if (Length < 1) return 0;
  auto* raw = static_cast<uint8_t*>(buffer);
  if (direction == tdSetData) {
    std::string value(reinterpret_cast<const char*>(raw + 1), raw[0]);
    SetText(value.c_str());
  } else if (direction == tdGetData) {
    std::memset(raw, 0, size_t(Length) + 1);
  }
  return uint16_t(Length + 1);
}

// ------------------------------------------------------------- check box --

TGridCheckBox* TGridCheckBox::Create(TDialog* dialog, const char* caption, int column, int line) {
  if (!dialog) return nullptr;
  std::string shown = ShownCaption(caption);
  RECT r{};
  // Four grid columns leave room for the check mark and its gap; the measured caption is added to
  // them.
  dialog->GridRect(column, line, 4, 1, false, r);
  r.right += dialog->TextExtent(shown.c_str()).cx;
  auto* box = new (std::nothrow)
      TGridCheckBox(dialog, kAutoControlId, shown.c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr);
  if (!box) return nullptr;
  box->Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX;
  box->EnableTransfer();
  return box;
}

bool TGridCheckBox::Dispatch(TMessage& msg) {
  // Without DLGC_WANTARROWS the dialog manager would use the arrow keys to move the focus, and
  // they would not arrive below as WM_KEYDOWN. The default answer is fetched first and only
  // extended.
  if (msg.Message == WM_GETDLGCODE) {
    DefaultProc(msg);
    msg.Result |= DLGC_WANTARROWS;
    return true;
  }
  if (msg.Message == WM_KEYDOWN) {
    switch (msg.WParam) {
      case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        // A key that the dialog does not take falls through to the check box's usual handling.
        if (OfferKeyToDialog(this, msg)) {
          msg.Result = 0;
          return true;
        }
        break;
      default: break;
    }
  }
  return TCheckBoxControl::Dispatch(msg);
}

// Any nonzero word checks the box. Before the window exists the call does nothing.
void SetCheckDataWord(TCheckBoxControl* box, uint16_t word) {
  if (box && box->HWnd) box->SetCheck(word ? BST_CHECKED : BST_UNCHECKED);
}

void GetCheckDataWord(TCheckBoxControl* box, uint16_t& word) {
  if (!box || !box->HWnd) return;
  uint16_t state = box->GetCheck();
  // A third, undetermined state matches neither branch and leaves the caller's word as it was.
  if (state == BST_CHECKED)
    word = 1;
  else if (state == BST_UNCHECKED)
    word = 0;
}

// ---------------------------------------------------------- button group --

TButtonGroup::TButtonGroup(TWindowBase* parent, const char* caption, int x, int y, int w, int h, Kind kind)
    : TGroupBoxControl(parent, kAutoControlId, caption, x, y, w, h), GroupKind(kind) {
  EnableTransfer();
}

TButtonGroup* TButtonGroup::Create(TDialog* dialog, int column, int line, TStringNode* items, const char* caption,
                                   bool horizontal, Kind kind) {
  // Frees the item list on every way out, including the return for a null dialog, so callers hand
  // the list over for good. The captions are copied into vectors before that.
  struct FreeList {
    TStringNode*& list;
    ~FreeList() { ListFreeAll(list); }
  } freeList{items};
  if (!dialog) return nullptr;
  int cw = 0, ch = 0;
  dialog->CharSize(cw, ch);
  std::vector<std::string> captions;
  std::vector<int> widths;
  for (TListNode* node = items; node; node = node->Next) {
    captions.push_back(ShownCaption(std::string(HeapStrView(static_cast<TStringNode*>(node)->Text)).c_str()));
    widths.push_back(dialog->TextExtent(captions.back().c_str()).cx);
  }
  int count = int(captions.size());
  // In a row, each item takes its caption plus four characters. With a character width of 8 and
  // captions 40 and 24 wide, the offsets are 0 and 72 and the content is 128. In a column, the
  // widest item sets the content, here 72.
  std::vector<int> offsets(size_t(count), 0);
  int content = 0;
  if (horizontal) {
    for (int i = 0; i < count; ++i) {
      offsets[size_t(i)] = content;
      content += 4 * cw + widths[size_t(i)];
    }
  } else {
    for (int w : widths) content = std::max(content, 4 * cw + w);
  }
  std::string shownCaption = ShownCaption(caption);
  // A group caption longer than its items widens the frame, so that the caption is not cut.
  content = std::max<int>(content, dialog->TextExtent(shownCaption.c_str()).cx + cw);
  int lines = horizontal ? 1 : std::max(1, count);
  RECT first{}, last{};
  dialog->GridRect(column, line, 1, 1, false, first);
  dialog->GridRect(column, line + lines - 1, 1, 1, false, last);
  int left = first.left - 1;
  int right = left + content + cw;
  int bottom = last.bottom + ch;
  int top = first.top - ch / 2;
  int shift = 0;
  // Near the top of the dialog the frame would start too high, so frame and items move down
  // together. With ch 16 and first.top 4, top is -4, shift is 8 + 4 + 1 = 13, and the frame starts
  // at 9.
  if (first.top < ch / 2 + 1) {
    shift = ch / 2 - top + 1;
    top += shift;
    bottom += shift;
  }
  auto* group = new (std::nothrow) TButtonGroup(dialog, shownCaption.c_str(), left, top, right - left, bottom - top, kind);
  if (!group) return nullptr;
  dialog->RegisterControl(group);
  for (int i = 0; i < count; ++i) {
    RECT cell{};
    dialog->GridRect(column + 1, horizontal ? line : line + i, 1, 1, false, cell);
    int x = cell.left + (horizontal ? offsets[size_t(i)] : 0);
    // One character less than the item's share of the content, which leaves a gap before the next
    // item or the frame.
    int w = horizontal ? 3 * cw + widths[size_t(i)] : content - cw;
    // One and a half character heights; multiplying first keeps the half that integer division
    // would lose.
    int h = ch * 12 / 8;
    int y = cell.top + ch / 2 + shift + 2;
    auto* item = new (std::nothrow)
        TGroupItem(dialog, captions[size_t(i)].c_str(), x, y, w, h, group, kind == Kind::Radio);
    if (!item) {
      DisposeObject(group);
      return nullptr;
    }
    // The first item opens the group for the dialog manager: Tab stops here, and the arrow keys
    // move among the items from it.
    if (i == 0) item->Style |= WS_GROUP | WS_TABSTOP;
    dialog->RegisterControl(item);
    // ItemIds and Items grow together, so one index names the same button in both; ItemHandle and
    // the data methods depend on that.
    group->ItemIds.push_back(int32_t(item->Id()));
    group->Items.push_back(item);
  }
  return group;
}

// The items are children of the dialog, not of the group box, so Windows does not enable, disable,
// show or hide them along with it. The group passes these changes on itself.
bool TButtonGroup::Dispatch(TMessage& msg) {
  switch (msg.Message) {
    case WM_ENABLE:
      EnableItems(0xFFFF, msg.WParam != 0);
      msg.Result = 0;
      return true;
    case WM_SHOWWINDOW:
      // LParam is 0 when the message comes from a ShowWindow call on the group. Other causes, such
      // as the parent being minimised, leave the items alone.
      if (msg.LParam == 0)
        for (auto* item : Items)
          if (item->HWnd) ShowWindow(item->HWnd, msg.WParam ? SW_SHOWNA : SW_HIDE);
      DefaultProc(msg);
      return true;
    default: return TGroupBoxControl::Dispatch(msg);
  }
}

void TButtonGroup::MoveBy(int dx, int dy) {
  TGroupBoxControl::MoveBy(dx, dy);
  // As siblings of the frame, the items have to be moved by the same distance.
  for (auto* item : Items)
    if (IsValidPointer(item)) item->MoveBy(dx, dy);
}

// A check group reads the word as bits, a radio group as an index: 5 checks items 0 and 2 of the
// first, while 2 selects the third button of the second. An index beyond the items clears all of
// them. Only the first 16 items have a place in the word.
void TButtonGroup::SetData(uint16_t word) {
  int count = std::min(ItemCount(), 16);
  for (int i = 0; i < count; ++i) {
    bool on = GroupKind == Kind::Check ? ((word >> i) & 1) != 0 : word == i;
    Items[size_t(i)]->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
  }
}

uint16_t TButtonGroup::GetData() {
  int count = std::min(ItemCount(), 16);
  uint16_t word = 0;
  for (int i = 0; i < count; ++i) {
    if (Items[size_t(i)]->GetCheck() != BST_CHECKED) continue;
    // The first checked button decides. With none checked the loop ends and the answer is 0, the
    // same as for the first button.
    if (GroupKind == Kind::Radio) return uint16_t(i);
    word |= uint16_t(1u << i);
  }
  return word;
}

uint16_t TButtonGroup::TransferData(void* buffer, int direction) {
  uint16_t word = 0;
  if (direction == tdSetData) {
    // Copied bytewise, because the word may lie at an odd address in the dialog's record.
    std::memcpy(&word, buffer, 2);
    SetData(word);
  } else if (direction == tdGetData) {
    word = GetData();
    std::memcpy(buffer, &word, 2);
  }
  return 2;
}

// Bit i stands for item i: mask 6 reaches items 1 and 2 and leaves the others as they are. Items
// without a window are skipped.
void TButtonGroup::EnableItems(uint16_t mask, bool enable) {
  int count = std::min(ItemCount(), 16);
  for (int i = 0; i < count; ++i)
    if ((mask >> i) & 1)
      if (HWND h = ItemHandle(i)) EnableWindow(h, enable);
}

// Uses the same bit order as EnableItems: three items with the middle one disabled give 5. Before
// the windows exist the mask is 0.
uint16_t TButtonGroup::EnabledMask() {
  int count = std::min(ItemCount(), 16);
  uint16_t mask = 0;
  for (int i = 0; i < count; ++i)
    if (HWND h = ItemHandle(i); h && IsWindowEnabled(h)) mask |= uint16_t(1u << i);
  return mask;
}

// Looks the button up through the dialog, its real parent. Null for an index out of range or
// before the dialog has a window, so callers must test the result.
HWND TButtonGroup::ItemHandle(int index) {
  if (index < 0 || index >= ItemCount() || !Parent || !Parent->HWnd) return nullptr;
  return GetDlgItem(Parent->HWnd, ItemIds[size_t(index)]);
}
