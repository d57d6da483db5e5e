// The system EDIT controls inside the in-place field editors: the common
// tie to the overlay editor (focus, the keys the editor decides), the text
// edit with its allowed characters, line limit and own context menu, the
// part edit of dates and times that hands keys across parts, and the
// number edit that re-formats at every keystroke (ui/overlay_number_keys.h).
#pragma once

#include <bitset>
#include <cstdint>

#include "core/short_str.h"
#include "ui/overlay_number_keys.h"
#include "ui/controls.h"

class TOverlayEditor;

inline constexpr int32_t kOverlayTextEditId = 3448;
inline constexpr int32_t kFirstPartEditId = 3240;
// The text edit's own context menu.
inline constexpr uint16_t cmEditUndo = 3241, cmEditCut = 3242, cmEditCopy = 3243, cmEditPaste = 3244,
                          cmEditDelete = 3245, cmEditSelectAll = 3246, cmEditFromRow = 3247;
// What the row object is asked when the menu's last item is chosen.
inline constexpr uint16_t cmRowFillCell = 3544;
inline constexpr uint16_t kTextMenuUndo = 14048, kTextMenuCut = 14036, kTextMenuCopy = 14038,
                          kTextMenuPaste = 14040, kTextMenuDelete = 14044, kTextMenuFromRow = 14379,
                          kTextMenuSelectAll = 15076;
// The commands the editor's owner window enables with this query.
inline constexpr UINT kCommandEnabledQuery = WM_USER + 501;

// Pops a menu up and answers the chosen command (0 for none); a test
// points it at its own routine.
using OverlayMenuTracker = int (*)(HMENU menu, HWND owner, POINT screen);
extern OverlayMenuTracker OverlayPopupMenu;

class TOverlayEdit : public TControl {
 public:
  TOverlayEdit(TWindowBase* parent, int32_t id, TOverlayEditor* owner);
  TOverlayEditor* Owner = nullptr;  // cleared when the editor goes first
  bool ReportFocus = true;

  bool RegisterClass() override { return true; }
  const char* ClassName() override { return "EDIT"; }
  bool Dispatch(TMessage& msg) override;

  virtual void OnKillFocus(TMessage& msg);
  virtual void OnSetFocus(TMessage& msg);
  virtual void OnKeyDown(TMessage& msg);
  virtual void OnGetDlgCode(TMessage& msg);
  virtual void OnCommandEnabledQuery(TMessage& msg);

  ShortStr Text();
  void Selection(int& start, int& end);
  void Select(int start, int end);

 protected:
  // Tab, Enter, Esc, Page Up/Down, Up, Down and F2 go to the editor.
  bool ForwardToOwner(TMessage& msg);
};

class TOverlayTextEdit : public TOverlayEdit {
 public:
  TOverlayTextEdit(TWindowBase* parent, DWORD style, TOverlayEditor* owner);
  std::bitset<256> Allowed;  // 32 to 255 at first
  int32_t MaxLength = 254;
  int32_t TypingLimit = 254;
  int32_t LineCount = 1;
  bool CustomContextMenu = false;

  bool Dispatch(TMessage& msg) override;
  void AfterCreate() override;
  void OnKeyDown(TMessage& msg) override;
  virtual void OnChar(TMessage& msg);
  virtual void OnSetText(TMessage& msg);
  virtual void OnContextMenu(TMessage& msg);
  virtual void OnLButtonDblClk(TMessage& msg);

  // Maximum at or above 256 becomes 255; the limit never passes it.
  void SetLimits(int32_t maximum, int32_t limit);
  void SetAllowed(std::string_view chars, bool allow);
  // Removes characters outside the allowed set; true when it removed any.
  bool FilterText();

 private:
  void RunCommand(uint16_t command);
};

// The number of CR LF pairs of a text.
int CountLineBreaks(std::string_view text);

class TOverlayNumberEdit : public TOverlayTextEdit {
 public:
  TOverlayNumberEdit(TWindowBase* parent, DWORD style, TOverlayEditor* owner, const TNumberEditRules& rules);
  TNumberEditRules Rules;

  bool Dispatch(TMessage& msg) override;
  void OnChar(TMessage& msg) override;
  void OnKeyDown(TMessage& msg) override;
  virtual void OnPaste(TMessage& msg);

 private:
  TNumberEditText State();
  void Apply(const TNumberEditText& state);
};

class TOverlayPartEdit : public TOverlayEdit {
 public:
  // kind 1 date, 2 time.
  TOverlayPartEdit(TWindowBase* parent, uint8_t kind, int32_t id, int32_t maxDigits, TOverlayEditor* owner);
  uint8_t Kind = 1;
  int32_t MaxDigits = 2;
  int32_t Width = 0;

  bool Dispatch(TMessage& msg) override;
  void AfterCreate() override;
  void OnSetFocus(TMessage& msg) override;
  void OnKeyDown(TMessage& msg) override;
  virtual void OnChar(TMessage& msg);
};
