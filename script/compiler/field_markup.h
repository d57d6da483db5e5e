// Field markup of text documents: fields marked inside the page text by a
// marker character, a name, options and an optional ":width:decimals". The
// full scanner (markers "&", "*", "\\", "^", "~") makes the descriptors and
// blanks the markup out of the page; the simple scanner serves documents
// marked with "#", "$" or "@" and changes nothing. Comments between "{" and
// "}" (nested, across lines) and formula sections are not page text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"

class TFormFieldDescriptor;
class TScriptContext;

// A copy with every character below 32 made a blank; a 255-character text
// is cut to 254.
void ControlCharsToBlanks(const ShortStr& text, ShortStr& out);

// Tracks what of a document's lines is page text while they are read in
// order: comment nesting and formula sections.
class TMarkupPageText {
public:
    // The line with its comments blanked; false when the whole line is not
    // page text (a section keyword line or a line inside a section). The
    // line that ends a section is page text itself outside compile mode.
    bool Take(std::string& line, bool compileMode);

private:
    int commentDepth_ = 0;
    bool inSection_ = false;
};

// What a field's markup writes after the name: width and decimals, 255
// when not written. False when a ":" is not followed by a number.
struct TMarkupSize {
    int Width = 255;
    int Decimals = 255;
};
bool ReadMarkupSize(const std::string& line, std::size_t& at, TMarkupSize& size);

// One descriptor (kinds 1 and 2) per "#", "$" or "@" field of the lines;
// markup without a name or with a malformed size is page text. Without a
// written width a run of marker characters must follow the name and the
// width is the markup's length; missing decimals then follow the money
// rule. Lines and columns count from 1. False only when memory fails.
bool ParseSimpleFieldMarkup(const std::vector<std::string>& lines, std::vector<TFormFieldDescriptor*>& out);

// A piece of page text between field columns and colons, kept for the
// fillers that lay controls over a compiled page.
struct TMarkupLabel {
    std::string Text;
    std::int32_t Column = 0;
    std::int32_t Line = 0;
    bool operator==(const TMarkupLabel&) const = default;
};

// Document flags: every field of the document carries the mark.
constexpr std::uint32_t DocumentMark2 = 2;
constexpr std::uint32_t DocumentMark4 = 4;
// Field flags set by the markup.
constexpr std::uint16_t FieldFlagChoiceText = 0x01;  // "*^"/"*~" with a ZE in text 3
constexpr std::uint16_t FieldFlagCaption = 0x02;
constexpr std::uint16_t FieldFlagChecked = 0x04;     // "*%" with a true logical
constexpr std::uint16_t FieldFlagMark2 = 0x08;
constexpr std::uint16_t FieldFlagMark4 = 0x10;
constexpr std::uint16_t FieldFlagCaretPe = 0x20;     // "^" with a PE in text 1
constexpr std::uint16_t FieldFlagStarEs = 0x40;      // "*" with an ES in text 1

// A text document being marked: its lines (1-based for the operations),
// the fields and labels the scan finds, and the document's flags. In
// compile mode (a module of the text-document kind) the lines are rebuilt
// without markup and declarations; otherwise only the markup is blanked.
class TMarkedDocument {
public:
    TMarkedDocument(TScriptContext* module, std::vector<std::string> lines);
    ~TMarkedDocument();
    TMarkedDocument(const TMarkedDocument&) = delete;
    TMarkedDocument& operator=(const TMarkedDocument&) = delete;

    TScriptContext* Module() const { return module_; }
    std::int32_t LineCount() const { return static_cast<std::int32_t>(lines_.size()); }
    // The line cut to 255 characters; empty past the end.
    std::string ReadLine(std::int32_t lineNo) const;
    // Overwrites the text from the column on, lengthening the line if need be.
    void OverwriteText(std::int32_t column, std::int32_t lineNo, std::string_view text);
    void SetLineText(std::int32_t lineNo, std::string text);

    // Owned; emptied by a failed scan.
    std::vector<TFormFieldDescriptor*> Fields;
    std::vector<TMarkupLabel> Labels;
    std::uint32_t Flags = 0;

    void ClearFields();

private:
    TScriptContext* module_;
    std::vector<std::string> lines_;
};

// Scans the whole document: true when it was marked without error (errors
// go to the module as compile errors; the first syntax error in a markup
// empties the field list).
bool ParseFieldMarkup(TMarkedDocument& document);
