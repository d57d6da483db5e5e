// TOptionListView: the table view of record lists. Option bits switch its
// commands on (modify, add, delete, cut, copy, paste, select all, the
// display toggle and two spare commands); the descendants carry them out.
// Its data transfer is the current row (4 bytes); a row transferred in may
// post add, modify or delete at once (options 0x400, 0x800, 0x1000).
#pragma once

#include <cstdint>

#include "core/option_list_bits.h"
#include "reports/list_table_view.h"
#include "reports/view_command_set.h"

// Commands of record lists.
enum : uint16_t {
  cmListModify = 130,
  cmListAdd = 131,
  cmListChoose = 134,
  cmListSelectAll = 170,
  cmListUnselect = 173,
  cmListToggle = 174,
  cmList175 = 175,
  cmList176 = 176,
  cmListPaste = 24322,
  cmListDelete = 24323,
};

// The table style of the options.
uint16_t OptionListStyle(uint32_t options);

class TOptionListView : public TListTableView {
 public:
  TOptionListView(TWindowBase* parent, uint32_t options);
  ~TOptionListView() override;

  uint32_t Options = 0;
  TItemCollection* Items = nullptr;  // the item list, not owned

  void OnCommand(TMessage& msg) override;
  void DoCommand(uint16_t& command) override;
  bool CommandEnabled(uint16_t command) override;
  // The level's saved position keeps the first visible column as its column.
  TTablePosition* SaveLevelPosition() override;
  void GetData(void* buffer) override;
  void SetData(void* buffer) override;
  uint16_t DataSize() override;

  // ---- appended operations, in slot order ----
  virtual void EditCurrent(bool add) = 0;
  virtual void OpenSpecial();
  virtual void DeleteRecords();
  virtual void SelectRows(bool select);
  virtual bool CanCut();
  virtual void CopyRecords();
  virtual void CutRecords();
  virtual bool CanPaste();
  virtual void PasteRecords();
  virtual void Command175();
  virtual void Command176();
  virtual TViewCommandSet* MenuCommandSet();
  virtual ShortStr ItemText(int column);

  // The title of the dialog that hosts the view (nothing with olNoHost).
  ShortStr HostTitle();
  void SetHostTitle(const ShortStr& text);
  // The host list's stored title with olListTitle, else empty.
  ShortStr ListTitle();

  // True for the commands the options govern (consumed even when off).
  static bool IsOptionCommand(uint16_t command);

 private:
  bool HasRows();
  bool CurrentRowInside();
  void RunAction(uint16_t command);
};
