// TValidator: what an edit control asks of the object that checks and
// converts its text. The validator types themselves come with the input
// fields; an edit without one behaves as a plain Windows edit.
#pragma once

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"

// Option bits.
// Typing is checked only while the caret stands at the end of the text.
inline constexpr uint16_t voCheckAtEndOnly = 0x0004;

// Directions of TValidator::Transfer (the validator's own numbering).
inline constexpr int vtDataToText = 1;  // record into the control's text
inline constexpr int vtTextToData = 2;  // control's text into the record

class TValidator : public TRootObject {
 public:
  uint16_t Options = 0;

  // Tells the user what is wrong with the contents.
  virtual void Error() = 0;
  // Checks text typed so far; may complete it (unless suppressFill).
  virtual bool IsValidInput(ShortStr& text, bool suppressFill) = 0;
  // Checks the complete contents.
  virtual bool IsValid(const ShortStr& text) = 0;
  // Converts between the text and the caller's record in the given
  // direction (vtDataToText, vtTextToData, or 0 for the size only); 0 when
  // this validator does not convert (the plain text transfer runs).
  virtual uint16_t Transfer(ShortStr& text, void* buffer, int direction) { (void)text; (void)buffer; (void)direction; return 0; }
};
