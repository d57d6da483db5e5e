// Edit fields of built dialogs on the character grid: TInputField (a text
// of limited length with a set of accepted characters and optional
// companions: a drop or add button and a spin bar), TNumberField (a number
// kept normalised while it is typed), TDateField (a date typed over its
// picture) and TTimeField (a time typed over "hh:mm:ss"). They beep on
// refused keys, report invalid values when the dialog checks its fields
// before closing, and move their values to and from the transfer record:
//
//   field                 bytes          record
//   TInputField           max length+1   ShortStr, trailing blanks removed
//   TNumberField 16-bit   2              unsigned value (rounded half to even)
//   TNumberField 32-bit   4              signed value
//   TDateField            2              DayNumber, 0xFFFF when no valid date
//   TTimeField            4              DaySeconds, -1 when no valid time
#pragma once

#include <cstdint>

#include "core/day_number.h"
#include "core/day_seconds.h"
#include "core/option_blocks.h"
#include "core/short_str.h"
#include "ui/controls.h"
#include "ui/number_entry.h"

class TDialog;
class TSpinBar;

// Option bits: the high byte of the creation word whose low byte is the
// maximum length.
inline constexpr uint16_t ifSpin = 0x0100;
inline constexpr uint16_t ifDropButton = 0x0200;
inline constexpr uint16_t ifMaxCharWidth = 0x0400;
inline constexpr uint16_t ifCaretToLineEnd = 0x0800;
inline constexpr uint16_t ifCaretToStart = 0x1000;
inline constexpr uint16_t ifAddButton = 0x2000;
inline constexpr uint16_t ifReadOnly = 0x4000;

// Texts of the field checks (the locale module's).
inline constexpr uint16_t kTextNotANumber = 12007;
inline constexpr uint16_t kTextOutOfRange = 12008;
inline constexpr uint16_t kTextBadDate = 12011;
inline constexpr uint16_t kTextBadTime = 12148;

class TInputField : public TEditControl {
 public:
  // width: visible characters; height: low byte text lines (2 or more make
  // a multi-line field), high byte grid lines (0: as many as text lines);
  // options: low byte maximum length, high byte option bits. fixedWidth:
  // a pixel width that replaces the character width when positive.
  TInputField(TDialog* dialog, int column, int line, int width, int height, uint16_t options, int fixedWidth = 0);
  static TInputField* CreatePlain(TDialog* dialog, int column, int line, uint16_t options);
  // CreatePlain; with ifSpin a spin bar right of the field.
  static TInputField* CreateWithSpin(TDialog* dialog, int column, int line, uint16_t options);
  static TInputField* CreatePassword(TDialog* dialog, int column, int line, uint16_t options);
  static TInputField* CreateMultiLine(TDialog* dialog, int column, int line, int width, int height,
                                      uint16_t options);

  CharSet AllowedChars;
  uint16_t Options = 0;
  TWindow* Button = nullptr;   // the attached button host, nil when none
  TSpinBar* Spin = nullptr;    // number, date and time fields
  void* Link = nullptr;        // the owner's
  TDialog* Dialog = nullptr;

  // ---- inherited ----
  bool Dispatch(TMessage& msg) override;
  void AfterCreate() override;
  bool CanClose() override;
  uint16_t TransferData(void* buffer, int direction) override;
  void OnChar(TMessage& msg) override;
  void OnKeyDown(TMessage& msg) override;
  void OnShowWindow(TMessage& msg) override;
  void MoveBy(int dx, int dy) override;

  // ---- appended operations ----
  virtual uint16_t DataSize();
  virtual void SetData(const void* buffer);
  virtual void GetData(void* buffer);
  // May rewrite the text; true when it is acceptable.
  virtual bool ValidateText(ShortStr& text);
  // Asks the user for a new text; true when one was given.
  virtual bool ButtonAction(ShortStr& text);
  virtual bool HasButton();
  virtual void OnSetFocus(TMessage& msg);
  virtual void OnEnable(TMessage& msg);
  // Up (true) or down; false when nothing changed. Fields without a value
  // to step answer false.
  virtual bool Step(bool up);
  // F2, Down, or a click on the button.
  virtual void RunButton();

  uint8_t MaxLen() const { return uint8_t(Options & 0xFF); }
  ShortStr GetText();
  void SetText(const ShortStr& text);
  bool IsEmpty();
  bool HasFocus();
  bool TakeModified();
  int Caret();
  void SetCaret(int position);
  void PostTab();
  void NotifyChanged();
  void AllowChars(const CharSet& set, bool add);
  void SetDataIfChanged(const void* buffer);
  // With check false it answers true at once (leaving a field never holds
  // the focus); with check true it runs ValidateText.
  bool Validate(bool check);
  // Attaches the spin bar right of the field (and moves a button right of it).
  void AttachSpin();

 protected:
  void Beep();
  // Runs a step from the keyboard or the spin bar.
  void StepAndNotify(bool up);
  void ForEachCompanion(void (*action)(TWindow*, int), int arg);
};

class TNumberField : public TInputField {
 public:
  // 2 bytes (16-bit type) or 4 bytes (32-bit type) in the transfer record.
  enum class Width : uint8_t { Bits16, Bits32 };

  TNumberField(TDialog* dialog, int column, int line, uint16_t options, uint8_t decimals, long double minimum,
               long double maximum, bool grouping, bool calculatorButton, Width width = Width::Bits16);
  // Integer bounds, a spin bar, no decimals, no calculator button.
  static TNumberField* CreateRanged(TDialog* dialog, int column, int line, int length, int32_t minimum,
                                    int32_t maximum, bool grouping, Width width = Width::Bits16);

  long double Minimum = 0, Maximum = 0;
  bool Grouping = false;
  uint8_t Decimals = kFreeDecimals;
  Width TransferWidth = Width::Bits16;

  bool Dispatch(TMessage& msg) override;
  void OnChar(TMessage& msg) override;
  void OnKeyDown(TMessage& msg) override;
  uint16_t DataSize() override;
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  bool ValidateText(ShortStr& text) override;
  bool Step(bool up) override;
  void RunButton() override;

  virtual bool FixedPoint();
  virtual void OnPaste(TMessage& msg);
  virtual void OnClear(TMessage& msg);

  bool GetValue(long double& value);
  void SetValue(long double value);
  bool SetRange(long double minimum, long double maximum);
  bool RangeInForce() const;
  NumberFormat Format() const;
  // Normalises the shown text, the caret kept at its distance from the point.
  void Normalize();

 private:
  bool DeleteNear(bool forward);
};

// Program-wide number options of the settings (the flags of the number
// format block, core/option_blocks.h): bit 0 groups the digits of money
// fields, bit 0x20 makes "." in a free-decimals field only jump to the point.
inline uint16_t& NumberFormatFlags() { return NumberDisplayFlags(); }

class TDateField : public TInputField {
 public:
  TDateField(TDialog* dialog, int column, int line, bool dropButton);

  uint8_t SeparatorPositions[32] = {};  // bit i: position i (from 1) holds the separator
  char Separator = '.';

  void OnChar(TMessage& msg) override;
  uint16_t DataSize() override;
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  bool ValidateText(ShortStr& text) override;
  bool Step(bool up) override;
  bool ButtonAction(ShortStr& text) override;

  DayNumber GetDate();
  void SetDate(DayNumber date);
  bool IsSeparatorPosition(int position) const;

 protected:
  // For the time field.
  TDateField(TDialog* dialog, int column, int line, uint16_t options, int fixedWidth);
  void MarkSeparator(int position);
  // Overwrite typing over the picture; false when the character is left
  // to the plain rule.
  bool TypeOver(char ch, int cutTo);
};

class TTimeField : public TDateField {
 public:
  TTimeField(TDialog* dialog, int column, int line);

  void OnChar(TMessage& msg) override;
  uint16_t DataSize() override;
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  bool ValidateText(ShortStr& text) override;
  bool Step(bool up) override;
  bool ButtonAction(ShortStr& text) override;

  DaySeconds GetTime();
  void SetTime(DaySeconds time);
};

// The sample date whose text gives a date field its length.
DayNumber DateFieldSample();
