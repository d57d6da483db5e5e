// The colouring callback of the outside editor control: one code per
// character of a line by the program's syntax words (codes below), the
// line starting in a block comment when state bit 0 is set.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

enum : uint16_t {
  kPaneCodePlain = 1,     // blanks, Latin letters of unknown words, anything else
  kPaneCodeWord = 2,      // the rest of unknown words
  kPaneCodeKeyword = 3,   // keywords and functions
  kPaneCodeSymbol = 4,
  kPaneCodeString = 5,
  kPaneCodeNumber = 6,    // numbers, dates, times
  kPaneCodeComment = 7,
  kPaneCodeStringWord = 8,
  kPaneCodeSqlWord = 9,
  kPaneCodeDefinition = 100,
};

// The context handed to the control with the callback; one per editor.
struct TColourContext {
  uint32_t Marker = kMarker;
  static constexpr uint32_t kMarker = 0x524C4F43;  // "COLR"
};
std::unique_ptr<TColourContext> NewColourContext();

// The control's callback (stdcall): codes written over the UTF-16 line.
extern "C" void __stdcall TextPaneColourCallback(void* context, wchar_t* line, uint32_t state);

// The codes of one ANSI line (at most 255 characters are coloured by the
// rules; characters beyond keep the code of the state there: comment,
// string or plain).
void ColourTextPaneLine(std::string_view line, bool inBlockComment, uint16_t* codes);

// The length of the number, date or time that starts the text (its first
// character a digit); 0 when none reads.
int NumberPrefixLength(std::string_view text);
