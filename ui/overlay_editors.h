// The in-place field editors of a table view: a red-framed child window
// laid over the current cell, holding the controls for the column's kind
// of value and, for some kinds, a button that opens a chooser. The owner
// (ui/cell_editor.h) gives the cell and takes the stored value; the
// editor handles the keys that leave or confirm the cell, follows the cell
// while the table scrolls and cancels itself when left untouched.
//
//   kind  editor                     inner controls          button   stores
//   0     TTextOverlayEditor         text edit (+ prefix)    -        text
//   1     TNumberOverlayEditor       number edit             calc     text, double
//   2     TMoneyOverlayEditor        number edit             calc     text, hundredths
//   3     TAccountOverlayEditor      text edit               combo    text
//   4     TDateOverlayEditor         3 part edits            combo    text, day number
//   5     TTimeOverlayEditor         3 part edits            -        text, day seconds
//   6     TChoiceOverlayEditor       painted text            -        text, index
//   7     TChoiceComboOverlayEditor  painted text            combo    text, index
//   8     TChooserOverlayEditor      text edit               combo    text
//   9     none: not edited in place
#pragma once

#include <memory>

#include "ui/cell_editor.h"
#include "ui/overlay_edits.h"
#include "ui/window.h"

class TFieldItem;
class TTwoFacePictureButton;

inline constexpr int32_t kOverlayButtonId = 865;
inline constexpr UINT_PTR kIdleTimer = 7656, kFollowTimer = 7657, kOpenAtOnceTimer = 7658;
inline constexpr UINT kIdleMilliseconds = 20000, kFollowMilliseconds = 300, kOpenAtOnceMilliseconds = 100;
inline constexpr uint16_t kFirstChoiceCommand = 2000;
inline constexpr uint16_t cmOverlayCut = 24320, cmOverlayCopy = 24321, cmOverlayPaste = 24322;
inline constexpr uint16_t kTextChooseAccountForLine = 14424, kTextChooseAccountForRow = 14423;
// Host flags of the field item.
inline constexpr int kFlagLeftAlignParts = 1, kFlagOpenAtOnce = 2, kFlagOwnerChooser = 3, kFlagReadOnly = 4;

// The editors' timers; tests own the tick and deliver WM_TIMER themselves.
struct TOverlayTimerSeam {
  UINT_PTR (*Start)(HWND, UINT_PTR id, UINT ms) = [](HWND w, UINT_PTR id, UINT ms) { return SetTimer(w, id, ms, nullptr); };
  void (*Stop)(HWND, UINT_PTR id) = [](HWND w, UINT_PTR id) { KillTimer(w, id); };
};
extern TOverlayTimerSeam OverlayTimers;

// The button's width: 20 pixels at up to 96 dots per inch, scaled above.
int OverlayButtonWidth();

class TOverlayEditor : public TWindow {
 public:
  TOverlayEditor(TWindow* view, TCellEditor* owner);
  ~TOverlayEditor() override;

  TCellEditor* Owner = nullptr;
  TWindow* View = nullptr;
  TFieldItem* Item = nullptr;  // set by the owner before the handle
  int32_t FrameWidth = 1;
  bool Busy = false;
  bool NoRoom = false;
  bool IdleTimerRunning = false;
  TTwoFacePictureButton* Button = nullptr;
  int32_t ButtonWidth = 0;  // 0 without a button

  const char* ClassName() override { return "PeiteIkkuna"; }
  void FillClassInfo(WNDCLASSEXA& info) override;
  void AfterCreate() override;
  bool Dispatch(TMessage& msg) override;
  void Paint(HDC dc, PAINTSTRUCT& paintInfo) override;

  virtual void Reposition();
  virtual void StoreValue() = 0;
  virtual void Close();
  virtual void FocusInner() {}
  virtual void OnFocusLeft(HWND to);
  virtual bool IsChanged() = 0;
  virtual void SetChanged(bool) {}
  virtual void OnKeyDown(TMessage& msg);
  virtual void OnTimer(TMessage& msg);
  // A command from a menu or accelerator; true when taken.
  virtual bool DoCommand(uint16_t command);
  virtual bool IsCommandEnabled(uint16_t command);
  virtual void EnableInner(bool) {}
  virtual void SetBackColor(COLORREF) {}
  virtual void OpenChooser() {}
  // Paints what lies inside the red frame.
  virtual void PaintInside(HDC, const RECT&) {}
  // The inner edit the clipboard commands act on (nil for none).
  virtual TOverlayEdit* InnerEdit() { return nullptr; }

  void StopIdleTimer();
  bool FlagOf(int index) const;
  // Owner's chooser and the moves after it.
  bool RunOwnerChooser(int kind);
  void AfterChooser(bool answered, int lineCountBefore);
  // After the calculator or the calendar answered: the focus back, or the
  // value stored and the next cell when the owner advances.
  void AfterBuiltInChooser();
  // The owner ends, commits or moves; false when this editor is gone.
  template <class F>
  bool Leave(F&& step) {
    std::shared_ptr<bool> alive = alive_;
    leaving_ = true;
    step();
    if (!*alive) return false;
    leaving_ = false;
    return true;
  }
  // Finish of every StoreValue: marks the owner modified, destroys this.
  void Finish();

 protected:
  RECT InsideRect();
  void PlaceButton(int right, int width);
  void MakeButton(bool calculator);
  int ViewRightLimit();
  // Turns false when the editor is destroyed (by the owner, in a callback).
  std::shared_ptr<bool> Alive() const { return alive_; }
  bool leaving_ = false;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  RECT placed_{};
};

class TColorOverlayEditor : public TOverlayEditor {
 public:
  TColorOverlayEditor(TWindow* view, TCellEditor* owner);
  ~TColorOverlayEditor() override;
  COLORREF TextColor, BackColor, ReadOnlyColor;
  HBRUSH BackBrush = nullptr, ReadOnlyBrush = nullptr;
  HFONT Font = nullptr;
  bool Changed = false;

  bool Dispatch(TMessage& msg) override;
  void SetBackColor(COLORREF color) override;
  void SetChanged(bool changed) override { Changed = changed; }
  bool ReadOnly() const { return FlagOf(kFlagReadOnly); }
  HBRUSH Brush(bool readOnly);
};

class TTextOverlayEditor : public TColorOverlayEditor {
 public:
  TTextOverlayEditor(TWindow* view, TCellEditor* owner);
  TOverlayTextEdit* Edit = nullptr;
  int32_t PrefixCount = 1;
  ShortStr Prefix;
  int32_t PrefixWidth = 0;

  void AfterCreate() override;
  void Reposition() override;
  void StoreValue() override;
  void FocusInner() override;
  bool IsChanged() override;
  void EnableInner(bool enable) override;
  void PaintInside(HDC dc, const RECT& inside) override;
  TOverlayEdit* InnerEdit() override { return Edit; }
  virtual TOverlayTextEdit* CreateInner(DWORD style);
  virtual ShortStr GetInitialText();
  ShortStr GetFullText();
  void LoadText();
  void SetAllowedChars(std::string_view chars, bool allow);
  void SetCustomContextMenu(bool on);
};

// Editors with a chooser button at their right edge.
class TButtonOverlayEditor : public TTextOverlayEditor {
 public:
  TButtonOverlayEditor(TWindow* view, TCellEditor* owner);
  void AfterCreate() override;
  void OnKeyDown(TMessage& msg) override;
  void OnTimer(TMessage& msg) override;
  bool DoCommand(uint16_t command) override;
  bool IsChanged() override { return Changed || TTextOverlayEditor::IsChanged(); }
  virtual bool CanAutoOpen() { return Edit && Edit->Text().Empty(); }
  virtual bool EnterOpensChooser() { return Edit && Edit->Text().Empty(); }
  virtual bool UsesCalculator() { return false; }
  // Replaces the edit's text with a chooser's answer.
  void TakeChosenText(const ShortStr& text);
};

class TNumberOverlayEditor : public TButtonOverlayEditor {
 public:
  TNumberOverlayEditor(TWindow* view, TCellEditor* owner) : TButtonOverlayEditor(view, owner) {}
  TOverlayTextEdit* CreateInner(DWORD style) override;
  ShortStr GetInitialText() override;
  void StoreValue() override;
  void OpenChooser() override;
  bool CanAutoOpen() override;
  bool UsesCalculator() override { return !FlagOf(kFlagOwnerChooser); }
  virtual bool IsMoney() const { return false; }
  TNumberEditRules Rules();
};

class TMoneyOverlayEditor : public TNumberOverlayEditor {
 public:
  using TNumberOverlayEditor::TNumberOverlayEditor;
  bool IsMoney() const override { return true; }
};

class TAccountOverlayEditor : public TButtonOverlayEditor {
 public:
  using TButtonOverlayEditor::TButtonOverlayEditor;
  void OpenChooser() override;
  bool EnterOpensChooser() override;
};

class TChooserOverlayEditor : public TButtonOverlayEditor {
 public:
  using TButtonOverlayEditor::TButtonOverlayEditor;
  void OpenChooser() override;
};

// Date (kind 1) and time (kind 2): three part edits with painted separators.
class TPartsOverlayEditor : public TColorOverlayEditor {
 public:
  TPartsOverlayEditor(TWindow* view, TCellEditor* owner, uint8_t kind);
  uint8_t PartKind;
  TOverlayPartEdit* Parts[3] = {};
  int CurrentPart = 0;
  int PartLeft[3] = {}, PartWidth[3] = {};
  int SeparatorWidth = 0;
  int Numbers[3] = {};

  void AfterCreate() override;
  void Reposition() override;
  void StoreValue() override;
  void FocusInner() override;
  bool IsChanged() override { return Changed; }
  void EnableInner(bool enable) override;
  bool Dispatch(TMessage& msg) override;
  void PaintInside(HDC dc, const RECT& inside) override;
  TOverlayEdit* InnerEdit() override { return Parts[CurrentPart]; }
  char Separator() const { return PartKind == 1 ? '.' : ':'; }
  // Moves the focus to a neighbour part; false at the ends.
  bool MoveToPart(int part, bool selectAll, bool caretAtEnd);
  int PartIndex(TOverlayPartEdit* edit);
  // The parts' texts; true when all three are integers.
  bool ReadParts(ShortStr texts[3]);
  // The parts as typed, joined by the separator.
  ShortStr JoinParts(const ShortStr texts[3]) const;
  // The typed value of the parts read last (Numbers).
  virtual TCellValue PartsValue(bool integers) = 0;
  void FillParts(int a, int b, int c);
};

class TDateOverlayEditor : public TPartsOverlayEditor {
 public:
  TDateOverlayEditor(TWindow* view, TCellEditor* owner) : TPartsOverlayEditor(view, owner, 1) {}
  void AfterCreate() override;
  TCellValue PartsValue(bool integers) override;
  void OnKeyDown(TMessage& msg) override;
  bool DoCommand(uint16_t command) override;
  void OpenChooser() override;
};

class TTimeOverlayEditor : public TPartsOverlayEditor {
 public:
  TTimeOverlayEditor(TWindow* view, TCellEditor* owner) : TPartsOverlayEditor(view, owner, 2) {}
  void AfterCreate() override;
  TCellValue PartsValue(bool integers) override;
};

class TChoiceOverlayEditor : public TOverlayEditor {
 public:
  TChoiceOverlayEditor(TWindow* view, TCellEditor* owner);
  ~TChoiceOverlayEditor() override;
  COLORREF TextColor, BackColor;
  HFONT Font = nullptr;
  HBRUSH Brush = nullptr;
  int32_t Chosen = -1, OpenedAt = -1;
  ShortStr ChosenText;

  void AfterCreate() override;
  bool Dispatch(TMessage& msg) override;
  void StoreValue() override;
  bool IsChanged() override { return Chosen != OpenedAt; }
  void OnKeyDown(TMessage& msg) override;
  void PaintInside(HDC dc, const RECT& inside) override;
  void SetBackColor(COLORREF color) override;
  void OpenChooser() override { ShowChoiceMenu(false); }
  bool DoCommand(uint16_t command) override;
  virtual void ShowChoiceMenu(bool atMouse);
  int ChoiceCount();
  bool ChoiceEnabled(int index);
  // The next enabled choice after (or before) the chosen one, wrapping; -1
  // when none is enabled.
  int StepChoice(bool back);
  void Choose(int index);
};

class TChoiceComboOverlayEditor : public TChoiceOverlayEditor {
 public:
  TChoiceComboOverlayEditor(TWindow* view, TCellEditor* owner) : TChoiceOverlayEditor(view, owner) {}
  void AfterCreate() override;
  void Reposition() override;
  void ShowChoiceMenu(bool atMouse) override;
};

// The editor for a column's kind (nil for kind 9 and unknown kinds), not
// yet created: the owner sets the field item, creates the handle, and
// discards the editor again when NoRoom is set.
TOverlayEditor* MakeOverlayEditor(int kind, TWindow* view, TCellEditor* owner);
