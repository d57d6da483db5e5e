// TDialogLink: one edit page shown two ways. In window mode the page is a
// record dialog of its own (TLinkRecordDialog) and its operations act on
// real controls; in embedded mode it edits a row of a table view in place
// through field items and the view's cell editor (the host). Pages name
// their controls and items by slot (0 to 15), so the same page code runs in
// both modes: AddControl answers false and AddBarButton true when embedded.
//
// The link and its record dialog own each other: disposing either disposes
// both.
#pragma once

#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "reports/table_window.h"
#include "ui/field_items.h"
#include "ui/record_dialog.h"

inline constexpr int kItemSlots = 16;

// CheckAll answers.
enum : int { csAllValid = 0, csInvalid = 1, csReported = 2 };

// The items of an embedded page.
class TItemSet : public TRootObject {
 public:
  explicit TItemSet(bool ownsItems) : ownsItems_(ownsItems) {}
  ~TItemSet() noexcept(false) override;

  std::array<TFieldItem*, kItemSlots> Items{};
  int32_t FocusItem = -1;

  // 0 when every item is valid; else the first failing item's answer: 1,
  // or 2 (reported, and FocusItem is its slot).
  int CheckAll(bool report);
  void DisposeItems();

 private:
  bool ownsItems_;
};

// The cell editor of a table view as an embedded page sees it: the parts of
// a row's text (separated by CR), the record and the changed mark.
class TLinkHost {
 public:
  virtual ~TLinkHost() = default;
  virtual void ClearPage() = 0;
  virtual ShortStr RowPart(int row, int part) = 0;
  virtual void SetRowPart(int row, int part, const ShortStr& text, int option, int flag) = 0;
  virtual void SetChanged() = 0;
  virtual void SetRecord(void* record) = 0;
  virtual void GetRecord(void* record) = 0;
};

// The rows a record dialog browses in a table view.
class TTableRecordView : public TRecordView {
 public:
  explicit TTableRecordView(TTableView* view) : View(view) {}
  TTableView* View;
  int CurrentRow() override { return View->CurRow; }
  int RowCount() override { return View->RowCount(); }
  void GoToRow(int row) override { TableViewGoTo(View, View->CurColumn, row); }
  void StepRows(int step) override { TableViewGoToScroll(View, 0, step); }
  void Reload() override { TableViewReload(View); }
};

// Places a table window in a dialog as a record control: sized for rows
// rows, at the grid cell, kept within the screen, added with its caption.
bool PlaceRecordControl(TDialog& dialog, TTableWindow* table, int column, int line, int rows, const char* caption);

// The record dialog with a record control (a table window in the dialog).
class TTaggedRecordDialog : public TRecordDialog {
 public:
  TTaggedRecordDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                      uint8_t barKind, TRecordView* view, bool single, int minimumRows)
      : TRecordDialog(parent, templateName, width, height, title, barKind, view, single), MinimumRows(minimumRows) {}

  // T derives from TTaggedRecordDialog with its constructor's arguments.
  template <class T = TTaggedRecordDialog, class... Args>
  static T* CreateWithTag(TWindowBase* parent, int minimumRows, TRecordView* view, uint8_t flags, const char* title,
                          Args&&... args) {
    return TDialog::CreateBuiltDefault<T>(parent, title, flags, view, false, minimumRows, std::forward<Args>(args)...);
  }

  TTableWindow* RecordControl = nullptr;
  int MinimumRows = 0;

  // Shows max(rows, MinimumRows) rows.
  bool AddRecordControl(TTableWindow* control, int column, int rows, const char* caption, int line);
  bool AddRecordControl(TTableWindow* control, int column, const char* caption, int line) {
    return AddRecordControl(control, column, 5, caption, line);
  }
};

class TLinkRecordDialog;

class TDialogLink : public TItemSet {
 public:
  // The page's constructor prepares what Init needs; T's constructor takes
  // (embedded, args...). Nil when the dialog or the items cannot be made.
  // parentOrHost: the parent window in window mode, the host (TLinkHost*)
  // in embedded mode.
  template <class T, class... Args>
  static T* Create(bool embedded, void* parentOrHost, const char* title, uint8_t dialogOption, bool single,
                   TTableView* source, Args&&... args);

  explicit TDialogLink(bool embedded);
  ~TDialogLink() noexcept(false) override;

  TLinkRecordDialog* Dialog = nullptr;
  TLinkHost* Host = nullptr;
  uint8_t Flag = 0;
  uint8_t Single = 0;
  TTableView* Source = nullptr;
  // Window mode: the controls standing for the item slots.
  std::array<TWindowBase*, kItemSlots> Controls{};

  // ---- virtual operations, in slot order ----
  virtual bool IsEmbedded();
  virtual bool Reserved();
  virtual bool Reload();
  virtual void DetachHost();
  virtual void UpdateControls();
  virtual bool LoadData() = 0;
  virtual bool InitData() = 0;
  virtual bool StoreData() = 0;
  virtual bool BuildItems();
  virtual void DestroyOwned();
  virtual bool CanClose();
  virtual bool AfterBuild();
  virtual bool BuildControls() = 0;
  virtual bool AddStandardButtons(uint16_t mask);
  virtual void HandleCommand(uint16_t& command);
  virtual void EndDialog(int result);
  virtual void GoToRecord(int kind);
  virtual bool CanMove(bool forward);
  virtual bool TakeModified(int slot);
  virtual void SetRecord(void* record);
  virtual void GetRecord(void* record);
  virtual ShortStr Title(bool newRecord) = 0;
  virtual void Update();

  // ---- running ----
  // The dialog's result; 2 for an invalid link.
  static int Exec(TDialogLink* link, void* record);
  static bool ExecConfirmed(TDialogLink* link, void* record);
  bool IsSingleMode();
  void SetHelpContext(int16_t context);

  // ---- layout (window mode; embedded: nothing, or the answer given) ----
  void CharSize(int& width, int& height);
  void GridRect(int column, int line, RECT& rect, bool useMaxWidth, int lines, int width);
  // The control takes the slot (-1: none).
  bool AddControl(TWindow* control, const char* caption, int slot = -1);
  bool AddControlEx(TWindow* control, const char* caption, bool labelBeside, int labelColumns, int slot = -1);
  bool AddBarButton(const char* caption, uint16_t command, uint16_t kind);
  void EnableBarButton(uint16_t command, bool enable);

  // ---- controls by slot, in both modes ----
  void EnableControl(int slot, bool enable);
  void EnableItems(int slot, uint16_t mask, bool enable);
  uint16_t EnabledMask(int slot);
  void SetReal(int slot, const void* value, bool show);
  void GetReal(int slot, void* value);
  void GetChoice(int slot, uint16_t& index);
  void SetCheck(int slot, uint16_t word);
  void GetCheck(int slot, uint16_t& word);
  void SetDisplayText(int slot, const ShortStr& text);
  bool IsControlEmpty(int slot);

  bool IsEmbeddedView();
  void Apply();
  bool CanApply();

  // Second step of the construction.
  bool Init(void* parentOrHost, const char* title, uint8_t dialogOption, bool single, TTableView* source);

 protected:
  TRecordView* RecordView() { return recordView_.View ? &recordView_ : nullptr; }

 private:
  friend class TLinkRecordDialog;
  bool embedded_;
  bool disposing_ = false;
  TTableRecordView recordView_{nullptr};
};

// A dialog link that adds a table window (the record control) to its dialog.
class TTableLink : public TDialogLink {
 public:
  using TDialogLink::TDialogLink;
  TTableWindow* Table = nullptr;
  int MinimumRows = 5;
  // Window mode: sized for max(5, rows) rows within the screen, at the grid
  // cell, with its caption.
  bool AddTableWindow(TTableWindow* table, int column, const char* caption, int line, int rows = 5);
};

// A page of items only: no dialog and no host.
class TItemPage : public TDialogLink {
 public:
  TItemPage() : TDialogLink(true) {}
  template <class T, class... Args>
  static T* Create(uint8_t flag, void* data, Args&&... args) {
    auto* page = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!page) return nullptr;
    page->Flag = flag;
    page->Data = data;
    if (!page->BuildItems()) {
      DisposeObject(page);
      return nullptr;
    }
    return page;
  }
  void* Data = nullptr;
  bool Reserved() override { return true; }
  bool InitData() override { return true; }
  bool Reload() override;
};

class TLinkRecordDialog : public TRecordDialog {
 public:
  TLinkRecordDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                    uint8_t barKind, TDialogLink* link, TRecordView* view, bool single);
  ~TLinkRecordDialog() override;

  TDialogLink* Link;
  bool OwnsLink = false;  // set once the link's construction succeeded

  bool CanClose() override;
  void EndModal(int result) override;
  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void OnBarButton(uint16_t& command) override;
  void SetData(void* buffer) override;
  void GetData(void* buffer) override;
  bool NewRecord() override;
  bool LoadRecord() override;
  bool StoreRecord() override;
  bool CanMove(bool forward) override;
  void Move(int kind) override;
  ShortStr Caption(bool newRecord) override;

  // ---- the behaviour without the link ----
  bool InheritedCanClose() { return TRecordDialog::CanClose(); }
  void InheritedSetupControls() { TRecordDialog::SetupControls(); }
  bool InheritedBuildControls() { return TRecordDialog::BuildControls(); }
  bool InheritedAddStandardButtons(uint16_t mask) { return TDialog::AddStandardButtons(mask); }
  void InheritedUpdateControls() { TRecordDialog::UpdateControls(); }
  void InheritedOnBarButton(uint16_t& command) { TRecordDialog::OnBarButton(command); }
  void InheritedEndModal(int result) { TRecordDialog::EndModal(result); }
  void InheritedMove(int kind) { TRecordDialog::Move(kind); }
  bool InheritedCanMove(bool forward) { return TRecordDialog::CanMove(forward); }
  void InheritedPutData(void* buffer) { TRecordDialog::SetData(buffer); }
  void InheritedGetData(void* buffer) { TRecordDialog::GetData(buffer); }
};

template <class T, class... Args>
T* TDialogLink::Create(bool embedded, void* parentOrHost, const char* title, uint8_t dialogOption, bool single,
                       TTableView* source, Args&&... args) {
  auto* link = new (std::nothrow) T(embedded, std::forward<Args>(args)...);
  if (!link) return nullptr;
  if (!link->Init(parentOrHost, title, dialogOption, single, source)) {
    DisposeObject(link);
    return nullptr;
  }
  return link;
}
