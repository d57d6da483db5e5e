// TTabPageList: the common tab control with one page per tab. A page is a
// built dialog made when its tab is selected, shown as a child page over
// the control's display area, filled from its part of the caller's record
// and read back into it when another tab is selected.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/controls.h"

class TDialog;

using TTabPageFactory = std::function<TDialog*(TWindowBase* parent)>;

struct TTabPageDef {
  std::string Caption;
  std::string BitmapName;  // resource name of the tab's picture, empty for none
  TTabPageFactory Factory;
  void* Buffer = nullptr;  // the page's part of the transfer record
  bool Enabled = true;     // a disabled page shows its data and takes no input
};

class TTabPageList : public TControl {
 public:
  // Column, line, width and height in the parent's characters.
  TTabPageList(TWindowBase* parent, std::vector<TTabPageDef> defs, int column, int line, int width, int height,
               bool multiLine);
  ~TTabPageList() override;

  struct TEntry {
    int Index = 0;
    TTabPageFactory Factory;
    void* Buffer = nullptr;
    bool Enabled = true;
  };

  TDialog* CurrentPage = nullptr;
  std::vector<TEntry> Entries;
  RECT DisplayRect{};  // in the parent's client coordinates
  bool MayChange = true;
  std::vector<TTabPageDef> Defs;  // until the tabs are inserted
  HIMAGELIST ImageList = nullptr;

  const char* ClassName() override;
  void AfterCreate() override;
  void OnDestroy(TMessage& msg) override;

  virtual void PageChanged();
  // Whether the shown page may be left.
  virtual bool PageChanging();
  virtual int16_t ActivePageHelpContext();
  // An index outside the tabs selects the first.
  virtual void SelectPage(int index);
  virtual int SelectedIndex();

  // Reads the shown page into its record and disposes it.
  void ClosePage();
  void LeavePage();
  void OpenSelectedPage();
  void DisablePageControls();
  int TabCount();

  // The parent hands its WM_NOTIFY here; true when it came from this
  // control (msg.Result then holds the answer; the dialog result is set).
  bool ForwardNotify(TMessage& msg);
};
