/*
 * Runs a tab control whose pages are dialogs, made when opened and disposed of when left, so that
 * one page at most is held in CurrentPage. AfterCreate turns the definitions into tabs and entries
 * and works out the page area, but opens no page; that takes a call of OpenSelectedPage. The
 * parent hands its notifications to ForwardNotify, which lets the open page refuse a change and
 * swaps pages after one. An entry's buffer carries the data: it is given to the page on opening,
 * and ClosePage has the page's data transferred back.
 */
#include "ui/tab_page_list.h"

#include <commctrl.h>

#include "ui/dialog.h"

// Place and size are given in the parent's characters: column 1 at a CharWidth of 8 is x = 8.
// Without a parent they all become 0.
TTabPageList::TTabPageList(TWindowBase* parent, std::vector<TTabPageDef> defs, int column, int line, int width,
                           int height, bool multiLine)
    : TControl(parent, -1, nullptr, column * (parent ? parent->CharWidth : 0),
               line * (parent ? parent->CharHeight : 0), width * (parent ? parent->CharWidth : 0),
               height * (parent ? parent->CharHeight : 0)),
      Defs(std::move(defs)) {
  InitCommonControls();
  Style |= WS_CLIPSIBLINGS | WS_TABSTOP;
  if (multiLine) Style |= TCS_MULTILINE;
}

TTabPageList::~TTabPageList() {
  // A tab control does not destroy the image list it was given, so that is left to this object.
  if (ImageList) ImageList_Destroy(ImageList);
}

const char* TTabPageList::ClassName() { return WC_TABCONTROLA; }

void TTabPageList::AfterCreate() {
  TControl::AfterCreate();
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  int added = 0;
  for (const TTabPageDef& d : Defs) {
    // A picture that fails to load leaves ImageList null, and the next definition is tried.
    if (d.BitmapName.empty() || ImageList) continue;
    // The first picture gives the list its size.
    if (HBITMAP first = LoadBitmapA(instance, d.BitmapName.c_str())) {
      BITMAP info{};
      GetObjectA(first, sizeof info, &info);
      ImageList = ImageList_Create(info.bmWidth, info.bmHeight, ILC_COLOR24 | ILC_PALETTE, 5, 3);
      DeleteObject(first);
    }
  }
  int inserted = 0, pictures = 0;
  for (TTabPageDef& d : Defs) {
    TCITEMA item{};
    if (!d.Caption.empty()) {
      item.mask |= TCIF_TEXT;
      // Points into the definition, which has to live until the insert message returns; the tab
      // control keeps its own copy.
      item.pszText = d.Caption.data();
    }
    item.mask |= TCIF_IMAGE;
    // An index of -1 means no picture.
    item.iImage = -1;
    if (ImageList && !d.BitmapName.empty()) {
      ++pictures;
      if (HBITMAP picture = LoadBitmapA(instance, d.BitmapName.c_str())) {
        item.iImage = ImageList_Add(ImageList, picture, nullptr);
        if (item.iImage >= 0) ++added;
        // ImageList_Add copies the picture, so the bitmap can go at once.
        DeleteObject(picture);
      }
    }
    Entries.push_back({inserted, std::move(d.Factory), d.Buffer, d.Enabled});
    if (SendMessageA(HWnd, TCM_INSERTITEMA, WPARAM(inserted), LPARAM(&item)) >= 0) ++inserted;
  }
  Defs.clear();
  // All or nothing: if one of three named pictures is missing, the list is not attached and the
  // tabs show without pictures.
  if (ImageList && added == pictures) SendMessageA(HWnd, TCM_SETIMAGELIST, 0, LPARAM(ImageList));

  GetClientRect(HWnd, &DisplayRect);
  // FALSE turns the control's window rectangle into the area left for a page beneath the tabs.
  SendMessageA(HWnd, TCM_ADJUSTRECT, FALSE, LPARAM(&DisplayRect));
  // Into the parent's coordinates by the control's own place (for the
  // settings dialog's list at column 1, line 1 one character each way):
  // a move down only for characters over 20 pixels would put the pages
  // over the tabs.
  OffsetRect(&DisplayRect, X, Y);
  const int dx = Parent ? Parent->CharWidth : 0;
  const int dy = Parent && Parent->CharHeight > 20 ? Parent->CharHeight : 0;
  InflateRect(&DisplayRect, -dx, -dy);
  // TCM_SETCURSEL sends no change notification, so no page is opened by this.
  SendMessageA(HWnd, TCM_SETCURSEL, 0, 0);
}

void TTabPageList::OnDestroy(TMessage& msg) {
  // The page window is a child of Parent, not of the tab control, and would not go away with it.
  LeavePage();
  TControl::OnDestroy(msg);
}

int TTabPageList::TabCount() { return HWnd ? int(SendMessageA(HWnd, TCM_GETITEMCOUNT, 0, 0)) : 0; }

int TTabPageList::SelectedIndex() { return HWnd ? int(SendMessageA(HWnd, TCM_GETCURSEL, 0, 0)) : -1; }

void TTabPageList::ClosePage() {
  if (!CurrentPage) return;
  TDialog* page = CurrentPage;
  // Cleared before the transfer and the disposal, so that a call coming back here meanwhile finds
  // no page and does nothing twice.
  CurrentPage = nullptr;
  page->TransferAll(tdGetData);
  DisposeObject(page);
}

void TTabPageList::LeavePage() {
  if (CurrentPage) CurrentPage->CanCancel();
  ClosePage();
}

void TTabPageList::OpenSelectedPage() {
  ClosePage();
  const int selected = SelectedIndex();
  // The index is -1 when there is no window or no tab is selected.
  if (selected < 0 || selected >= int(Entries.size())) return;
  const TEntry& entry = Entries[size_t(selected)];
  if (!entry.Factory || !Parent) return;
  TDialog* page = entry.Factory(Parent);
  if (!page) return;
  if (entry.Buffer) {
    page->TransferBuffer = entry.Buffer;
    page->TransferAll(tdSetData);
  }
  if (!page->CreateChild()) {
    // ClosePage has already cleared CurrentPage, so a page that cannot be created leaves the list
    // without one.
    DisposeObject(page);
    return;
  }
  // Has to be set before DisablePageControls, which works on CurrentPage.
  CurrentPage = page;
  if (!entry.Enabled) {
    // Disabling the dialog alone would block input but leave its controls looking enabled.
    DisablePageControls();
    EnableWindow(page->HWnd, FALSE);
  }
  // The page and the tab control are siblings under Parent, so the page must be put on top or the
  // tab control could cover it. DisplayRect is in Parent's coordinates.
  SetWindowPos(page->HWnd, HWND_TOP, DisplayRect.left, DisplayRect.top, DisplayRect.right - DisplayRect.left,
               DisplayRect.bottom - DisplayRect.top, SWP_NOREDRAW | SWP_NOACTIVATE);
  SetParent(page->HWnd, Parent->HWnd);
  ShowWindow(page->HWnd, SW_SHOWNA);
  SetFocus(Parent->HWnd);
}

void TTabPageList::DisablePageControls() {
  if (!CurrentPage) return;
  for (HWND child = GetWindow(CurrentPage->HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    EnableWindow(child, FALSE);
}

void TTabPageList::PageChanged() {
  if (MayChange) {
    ClosePage();
    OpenSelectedPage();
  } else {
    MayChange = true;
  }
}

bool TTabPageList::PageChanging() {
  if (!CurrentPage) return true;
  CurrentPage->CanCancel();
  MayChange = CurrentPage->CanClose();
  return MayChange;
}

int16_t TTabPageList::ActivePageHelpContext() { return CurrentPage ? CurrentPage->HelpContext : 0; }

void TTabPageList::SelectPage(int index) {
  // An index outside the tabs, such as -1 or 7 of 5, falls back to the first one.
  if (index < 0 || index >= TabCount()) index = 0;
  if (index == SelectedIndex()) return;
  SendMessageA(HWnd, TCM_SETCURSEL, WPARAM(index), 0);
  PageChanged();
}

bool TTabPageList::ForwardNotify(TMessage& msg) {
  const auto* header = reinterpret_cast<const NMHDR*>(msg.LParam);
  // False tells the caller that the notification came from another control and is still to be
  // handled.
  if (!header || !HWnd || header->hwndFrom != HWnd) return false;
  auto* dialog = dynamic_cast<TDialogBase*>(Parent);
  LRESULT answer = 0;
  if (header->code == UINT(TCN_SELCHANGING))
    answer = PageChanging() ? FALSE : TRUE;  // TRUE refuses the change
  else if (header->code == UINT(TCN_SELCHANGE))
    PageChanged();
  // A dialog procedure's return value says only whether the message was handled, so the answer to
  // a notification has to travel separately.
  if (dialog)
    dialog->SetDialogResult(msg, answer);
  else
    msg.Result = answer;
  return true;
}
