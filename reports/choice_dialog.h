// The choice dialog and its list: a dialog on the selection template that
// holds an embedded table window (TChoiceList) over a list of items, with
// an optional text above it, standard buttons, two optional extra buttons
// (175 and 176) and its own help reference. Also TKeyedListView, the list
// view that keeps its current item by the item's number across reloads.
#pragma once

#include <cstdint>
#include <string>

#include "reports/list_table_view.h"
#include "reports/table_window.h"
#include "ui/dialog.h"

class TChoiceDialog;

// Extra buttons' captions.
inline constexpr uint16_t kTextChoice175 = 14025;
inline constexpr uint16_t kTextChoice176 = 15371;

// Something with a help operation for the dialog's help context; false
// when it gave no help.
class THelpHandler {
 public:
  virtual ~THelpHandler() = default;
  virtual bool Help(int16_t helpContext) = 0;
};

// Shows a help reference (document, reference, context, dialog context);
// the help system installs it, nil until then.
using HelpReferenceShower = void (*)(const std::string& reference, int16_t helpContext);
extern HelpReferenceShower ShowHelpReference;

class TChoiceList : public TTableWindow {
 public:
  TChoiceList(TWindowBase* parent, uint8_t kind, const char* title, TChoiceDialog* host, uint32_t options,
              TItemCollection* items, const char* storedTitle);

  TChoiceDialog* Host;
  uint32_t Options;
  TItemCollection* Items;
  ShortStr StoredTitle;  // the dialog's title, with option 0x200 only

  TTableView* MakeTableView(void* owner) override;
};

class TChoiceDialog : public TDialog {
 public:
  TChoiceDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                uint8_t barKind, THelpHandler* helpHandler, int visibleRows, uint16_t buttonMask, uint32_t options,
                TItemCollection* items, const char* label, const char* helpReference, int initialColumn);

  // T derives from TChoiceDialog with its constructor's arguments; nil
  // when any part cannot be made.
  template <class T = TChoiceDialog, class... Args>
  static T* Create(TWindowBase* parent, THelpHandler* helpHandler, const char* title, int visibleRows,
                   uint16_t buttonMask, uint32_t options, TItemCollection* items, const char* label,
                   const char* helpReference, int initialColumn, Args&&... args) {
    return TDialog::CreateBuiltDefault<T>(parent, title, bkBottom, helpHandler, visibleRows, buttonMask, options,
                                          items, label, helpReference, initialColumn, std::forward<Args>(args)...);
  }

  TChoiceList* List = nullptr;
  int32_t VisibleRowCount = 0;
  THelpHandler* HelpHandler = nullptr;
  std::string HelpReference;

  bool BuildControls() override;
  void OnBarButton(uint16_t& command) override;
  void OnHelpCommand() override;

  // ---- appended operations, in slot order ----
  virtual bool AddButtons(uint16_t mask);
  virtual TTableView* MakeListView(TTableWindow* list, uint32_t options, TItemCollection* items) = 0;

 private:
  uint16_t buttonMask_;
  uint32_t options_;
  TItemCollection* items_;
  std::string label_, title_, helpReferenceText_;
  int initialColumn_;
};

// Finds the row of an item number; the keyed view's descendants supply it.
class TKeyedRowFinder {
 public:
  virtual ~TKeyedRowFinder() = default;
  virtual int RowOfKey(int32_t key) = 0;
};

class TKeyedListView;

// A saved table position that also holds the keyed view's current item.
class TListPosition : public TTablePosition {
 public:
  explicit TListPosition(TKeyedListView* view);
  int32_t ItemNumber = -1;
  void RestoreTo(TTableView* view) const override;
};

class TKeyedListView : public TListTableView {
 public:
  TKeyedListView(TWindowBase* parent, uint16_t style);

  int32_t CurrentItemNumber = -1;
  void SetCurrentItem(int32_t number) { CurrentItemNumber = number; }
  int32_t CurrentItem() const { return CurrentItemNumber; }

  void CurrentChanged(int column, int row) override;
  bool EnterFolder(int row) override;
  // The level's position keeps the current item number with it.
  TTablePosition* SaveLevelPosition() override;
  // Runs after every reload: the current item's row becomes current again.
  void Refill() override;

  // ---- appended operations, in slot order ----
  virtual TKeyedRowFinder* ListObject();
  virtual int32_t ItemNumberOfRow(int row);
  virtual int RowOfItemNumber(int32_t number);
  // The key of a row's record object, -1 when it has none.
  virtual int32_t RecordKey(TRootObject* record);

  void GoToCurrentItem();
};
