// The source lexer: a hand-written scanner without a token stream. Every
// parser of the program (the compiler, the constant evaluator, direct
// execution, the compile halves of built-ins) asks it whether the thing at
// the current column is what it expects; blanks and comments are skipped
// first, crossing to the module's next line when the module allows it.
// Keywords are locale texts matched by id; the lexer holds none of them.
//
// One lexer position exists for the whole program (scripts run on the
// user-interface thread, one at a time). Nested scans go through
// SaveLexerState / RestoreLexerState.
//
// Character classes (code page 1251):
//   blank                 0, tab, space
//   identifier character  0-9 ? A-Z _ a-z and bytes 192-255 (not Ё/ё)
//   identifier start      identifier characters except the digits
//   qualified-name char   identifier characters, "!" and "["
//   word end              anything but 0-9 A-Z _ a-z 192-255 ("?" ends a word)
// Comments: "//" to the end of the line; "/*" ... "*/" across lines, not
// nested, never opened inside a string literal or after "//".
#pragma once

#include <cstdint>

#include "core/short_str.h"
#include "script/runtime/value_types.h"

class TScriptContext;

// Names of routines and variables; longer names are read but cut.
constexpr int ShortNameLimit = 31;
// Names where longer texts are allowed.
constexpr int LongNameLimit = 255;
// A "/*" comment may not reach this column of a line.
constexpr int CommentColumnLimit = 255;

// Text ids of the lexer's messages.
constexpr std::uint16_t TextUnexpectedToken = 14632;
constexpr std::uint16_t TextExpected = 14633;
constexpr std::uint16_t TextLogicalExpected = 14634;
constexpr std::uint16_t TextSourceEnded = 14635;
constexpr std::uint16_t TextCommentNotClosed = 22303;
constexpr std::uint16_t TextCommentTooLong = 22313;
constexpr std::uint16_t TextIdentifierExpected = 22048;
constexpr std::uint16_t TextIdentifierEmpty = 22189;
constexpr std::uint16_t TextIdentifierBadStart = 22190;
constexpr std::uint16_t TextIdentifierBadChar = 22191;

// The lexer position.
extern ShortStr SourceLine;
extern std::uint16_t SourceLineNo;
extern std::uint8_t SourceColumn;
// The innermost running loop's flags of direct execution; they point at
// spare bytes while no loop runs.
extern std::uint8_t* LeaveFlag;
extern std::uint8_t* NextPassFlag;

struct TLexerState {
    HeapStr Line = nullptr;  // owned until restored
    std::uint16_t LineNo = 0;
    std::uint8_t Column = 0;
    std::uint8_t SpareLeave = 0;
    std::uint8_t SpareNextPass = 0;
    std::uint8_t* Leave = nullptr;
    std::uint8_t* NextPass = nullptr;
};
void SaveLexerState(TLexerState& state);
void RestoreLexerState(TLexerState& state);
// Starts a scan of a text of its own: the text becomes the line, column 1,
// line number 0.
void SetLexerText(const ShortStr& text);

bool IsBlankChar(char c);
bool IsIdentifierChar(char c);
bool IsIdentifierStart(char c);
bool IsWordEnd(char c);
// True when a "/*" at that 1-based position is code (not in a string
// literal, not after "//", not inside a comment).
bool IsCodePosition(const ShortStr& line, int position);

bool SkipBlanksAndComments(TScriptContext* module, bool allowEnd, bool& atEnd);
bool SkipBlanks(TScriptContext* module);
bool SkipBlanksToEnd(TScriptContext* module, bool& atEnd);
bool MatchText(TScriptContext* module, std::string_view text);
bool AcceptSymbol(TScriptContext* module, std::string_view text);
bool AcceptWord(TScriptContext* module, std::string_view text);
bool AcceptKeyword(TScriptContext* module, std::uint16_t textId);
bool AcceptChar(TScriptContext* module, char c);
bool ExpectChar(TScriptContext* module, char c);
bool ReadIdentifier(TScriptContext* module, ShortStr& name, int maxLength);
bool ReadQualifiedName(TScriptContext* module, ShortStr& name, int maxLength, bool& arrayElement);
bool ParseQualifiedNameText(const ShortStr& text, ShortStr& name);
bool ExpectToken(TScriptContext* module, ValueBuffer& value, ValueType type);

void ReportExpectedText(TScriptContext* module, std::string_view text);
void ReportUnexpectedToken(TScriptContext* module);
void ReportLogicalExpected(TScriptContext* module);

bool CheckIdentifierStart(TScriptContext* module, const ShortStr& name);
bool CheckIdentifierText(TScriptContext* module, const ShortStr& name);
