// List controls of built dialogs: TComboField (a drop-down list, an
// editable combo box, a list box, or a drop-down list led by a first
// caption) filled from a list of captions and sized by them, and
// TListViewField (a report-style list view with column headers).
//
//   control                          bytes        record
//   drop-down list, list box         2            selected index, 0 for none
//   editable combo box               length + 1   ShortStr
//   drop-down list with first text   0            -
//   list view (when switched on)     2            selected index, 0xFFFF for none
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/list_nodes.h"
#include "ui/controls.h"

class TDialog;

// Drop-down lists show at most this many rows.
inline constexpr int kComboVisibleRows = 15;

class TComboField : public TControl {
 public:
  enum class Kind : uint8_t { DropDownList, Editable, ListBox, WithFirst };

  // items are owned (freed once the control is filled, or by the destructor).
  TComboField(TDialog* dialog, int column, int line, int rows, int minimumWidth, TStringNode* items, bool dropDown,
              Kind kind);
  ~TComboField() override;
  static TComboField* CreateDropDownList(TDialog* dialog, int column, int line, TStringNode* items);
  static TComboField* CreateEditable(TDialog* dialog, int column, int line, int length, TStringNode* items,
                                     const char* initialText);
  static TComboField* CreateListBox(TDialog* dialog, int column, int line, int rows, TStringNode* items);
  static TComboField* CreateWithFirst(TDialog* dialog, int column, int line, TStringNode* items,
                                      const char* firstText);

  Kind FieldKind = Kind::DropDownList;
  TStringNode* Items = nullptr;
  int32_t Width = 0;  // visible characters
  int32_t Length = 0;  // the editable type's text length
  std::string InitialText;
  bool FirstFocus = true;
  // Sizes worked out from the captions (pixels), kept for the tests.
  int ListHeight = 0;
  int ContentWidth = 0;

  const char* ClassName() override;
  bool Dispatch(TMessage& msg) override;
  void AfterCreate() override;
  uint16_t TransferData(void* buffer, int direction) override;

  virtual bool AddString(const char* text);
  bool IsListBox() const { return FieldKind == Kind::ListBox; }
};

// An editable combo box whose edit part keeps its selection while the
// focus is elsewhere, so that text can be inserted where the caret was
// (the calculator combo is built on it). Transfers TextLength bytes.
class TEditCombo : public TControl {
 public:
  TEditCombo(TDialog* dialog, int column, int line, int width, int textLength);

  int32_t TextLength = 0;
  HWND EditWindow = nullptr;
  WNDPROC EditProc = nullptr;
  uint32_t SavedSelection = 0;  // start in the low word, end in the high word

  const char* ClassName() override;
  void AfterCreate() override;
  uint16_t TransferData(void* buffer, int direction) override;

  // True when a subtype handled a message of the edit child.
  virtual bool HookMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  bool EditHasFocus() const;
  void SetSelection(int start, int end);
  void SetCaret(int position) { SetSelection(position, position); }
  void SelectAll() { SetSelection(0, -1); }
  // Replaces the selection (the saved one while the edit has no focus)
  // and puts the caret behind the inserted text.
  void InsertText(const char* text);
  void ResetContent();
  void AddString(const char* text);

 private:
  static LRESULT CALLBACK EditHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

class TListViewField : public TControl {
 public:
  // columns: the titles (owned), nil for none.
  TListViewField(TDialog* dialog, int column, int line, int width, int lines, TStringNode* columns);
  ~TListViewField() override;

  TStringNode* Columns = nullptr;

  const char* ClassName() override;
  void AfterCreate() override;
  uint16_t TransferData(void* buffer, int direction) override;

  int InsertItem(int index, const char* text);
  void SetItemText(int item, int subItem, const char* text);
  void DeleteAllItems();
  int SelectedCount();
  int SelectedItem();
  void SelectItem(int index);
  void AutoSizeColumns();
};
