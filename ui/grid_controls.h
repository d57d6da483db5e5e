// Passive and choice controls of built dialogs on the character grid: the
// text label, the sunken panel, the captioned frame, the read-only display
// field, the grid check box and the button groups (check boxes and radio
// buttons under one caption). Transfer record parts:
//
//   control                          bytes   record
//   TTextLabel, panel, frame         0       -
//   TDisplayField of length n >= 1   n + 1   ShortStr shown; reads back empty
//   TGridCheckBox                    2       0 clear, 1 checked
//   TCheckBoxGroup                   2       bit i: item i checked (items 0-15)
//   TRadioGroup                      2       index of the checked item, 0 for none
#pragma once

#include <cstdint>
#include <vector>

#include "core/list_nodes.h"
#include "ui/controls.h"

class TDialog;

// Captions are cut to this many characters before they are measured.
inline constexpr int kCaptionLimit = 127;

class TTextLabel : public TStaticControl {
 public:
  // Lines are separated by CR; a line wider than the screen limit takes
  // one more line.
  static TTextLabel* Create(TDialog* dialog, const char* text, int column, int line);
  using TStaticControl::TStaticControl;
};

class TSunkenPanel : public TStaticControl {
 public:
  static TSunkenPanel* Create(TDialog* dialog, int column, int line, int width, int lines);
  using TStaticControl::TStaticControl;
};

class TGroupFrame : public TGroupBoxControl {
 public:
  static TGroupFrame* Create(TDialog* dialog, const char* caption, int column, int line, int width, int lines);
  using TGroupBoxControl::TGroupBoxControl;
};

class TDisplayField : public TStaticControl {
 public:
  static TDisplayField* Create(TDialog* dialog, const char* text, int column, int line, int length);
  TDisplayField(TWindowBase* parent, int x, int y, int w, int h);

  TStaticControl* Inner = nullptr;  // shows the value; a child of the dialog
  int Length = 0;

  uint16_t TransferData(void* buffer, int direction) override;
  // Cut to the field length; only when it differs from the value shown.
  void SetText(const char* text);
};

class TGridCheckBox : public TCheckBoxControl {
 public:
  static TGridCheckBox* Create(TDialog* dialog, const char* caption, int column, int line);
  using TCheckBoxControl::TCheckBoxControl;

  bool Dispatch(TMessage& msg) override;
};

// 2 bytes; checks when the word is non-zero (nothing without a handle).
void SetCheckDataWord(TCheckBoxControl* box, uint16_t word);
// 0 unchecked, 1 checked; the word is kept for the third state or without
// a handle.
void GetCheckDataWord(TCheckBoxControl* box, uint16_t& word);

class TButtonGroup : public TGroupBoxControl {
 public:
  enum class Kind : uint8_t { Check, Radio };
  // items: one caption per item, in order; the list is freed in every case.
  // Nil when an item cannot be made.
  static TButtonGroup* Create(TDialog* dialog, int column, int line, TStringNode* items, const char* caption,
                              bool horizontal, Kind kind);
  TButtonGroup(TWindowBase* parent, const char* caption, int x, int y, int w, int h, Kind kind);

  Kind GroupKind = Kind::Check;
  std::vector<int32_t> ItemIds;
  std::vector<TCheckBoxControl*> Items;
  int ItemCount() const { return int(Items.size()); }

  bool Dispatch(TMessage& msg) override;
  uint16_t TransferData(void* buffer, int direction) override;
  void MoveBy(int dx, int dy) override;

  void SetData(uint16_t word);
  uint16_t GetData();
  void EnableItems(uint16_t mask, bool enable);
  uint16_t EnabledMask();
  HWND ItemHandle(int index);
};

// The two kinds by name.
inline TButtonGroup* CreateCheckBoxGroup(TDialog* dialog, int column, int line, TStringNode* items,
                                         const char* caption, bool horizontal) {
  return TButtonGroup::Create(dialog, column, line, items, caption, horizontal, TButtonGroup::Kind::Check);
}
inline TButtonGroup* CreateRadioGroup(TDialog* dialog, int column, int line, TStringNode* items, const char* caption,
                                      bool horizontal) {
  return TButtonGroup::Create(dialog, column, line, items, caption, horizontal, TButtonGroup::Kind::Radio);
}

// Caption text as shown: "~" marks, cut to 127 characters.
std::string ShownCaption(const char* caption);
