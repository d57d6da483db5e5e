// The field (kind 2): an input field takes a value from the user, an output
// field shows the value of an expression. Own stored data behind the common
// record (data_version 4 is written; older versions read as noted):
//
//   #   size                     content                     present when
//   1   ShortStr                 source (cut to 255)         always
//   2   1                        field kind 0 input 1 output always
//   3   1                        input type                  always
//   4   1                        colour flags: bit 0 text,   data_version >= 4
//                                bit 1 background follows
//   5   2                        decimals (int16)            always
//   6   int16 length + bytes     comment                     data_version >= 1
//   7   two HeapStr              library, function           input type 4 or 5
//                                                            of an input field
//   8   2                        options                     data_version >= 3
//   9   60                       own font (LOGFONTA)         data_version >= 2
//                                                            and flags bit 0
//   10  1                        orientation                 flags bit 2
//   11  int16 length + bytes     identifier name             flags bit 3
//   12  4                        text colour (R, G, B, 0)    output, colour bit 0
//   13  4                        background colour           output, colour bit 1
//
// style bits: 0 not printed, 1 last level not required, 2 bold, 3 null_pad,
// 4 refresh, 5 reload, 6 reread, 7 decimals set explicitly. flags bits: 0 own
// font, 1 read_only, 2 orientation present, 3 identifier present, 4-5
// parameter type of a function field (0x10 number, 0x20 date).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "blanks/model/blank_element.h"
#include "blanks/model/text_line.h"

enum : std::uint8_t { kFieldInput = 0, kFieldOutput = 1 };
enum : std::uint8_t {
    kInputString = 0,
    kInputNumber = 1,
    kInputDate = 2,
    kInputAccount = 3,
    kInputDbf = 4,
    kInputFunction = 5,
    kInputTime = 6,
};

// A field's identifier: name and number (never below 0).
struct TFieldKey {
    std::string Name;
    std::int32_t Number = 0;
    friend bool operator==(const TFieldKey&, const TFieldKey&) = default;
};

using TFieldFont = std::array<std::uint8_t, 60>;

class TFieldElement : public TBlankElement {
public:
    static constexpr std::uint8_t kCurrentDataVersion = 4;

    std::string Source;
    std::uint8_t FieldKind = kFieldInput;
    std::uint8_t InputType = kInputString;
    std::int16_t DecPlaces = -1;
    std::uint8_t Orientation = 0;
    std::uint16_t Options = 0;
    std::optional<TFieldFont> Font;
    std::string Library;
    std::string Function;
    TTextLine Comment;
    std::optional<TFieldKey> Ident;
    std::optional<std::uint32_t> TextColor;
    std::optional<std::uint32_t> BackColor;

    // A new input string field named "Графа" and the owner's next field number.
    TFieldElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    // XML form: type "input field" (with "variable" and "decl") or "output
    // field" (with "expression"), then "ident", "location", "comment",
    // "printing", "bold" and the children of the field kind and input type.
    bool StoreXml(TBlankXmlCursor& cursor) override;
    bool LoadXml(TBlankXmlCursor& cursor) override;
    bool Store(TBaseStream& stream) override;
    int MinWidth() const override { return 2; }
    bool PaintLast() const override { return true; }
    // The cell in the editor: a raised (input) or sunken (output) face with
    // the source in it, drawn over the other elements.
    void Paint(HDC dc, const TCellMetrics& screen) override;
    void HandleMargins(RECT& margins, const TCellMetrics& screen) const override;
    void Assign(const TBlankElement& source) override;
    ShortStr TypeName() const override;
    // The field parameters dialog (with the editor's fonts when the parent
    // is an editor); true when the field changed.
    bool EditProperties(TWindowBase* parent, TElementBounds& repaint) override;

protected:
    bool LoadOwnData(TBaseStream& stream) override;
    bool StoreOwnData(TBaseStream& stream) override;
};

bool ElementIsField(const TBlankElement* element);
// The font to draw the field with: its own (scaled to the screen unless
// unscaled), a turned copy for a rotated output field, else the font
// selected in dc or its bold form (bold asked, or a bold field). True when
// a new font was made that the caller deletes.
bool CreateFieldFont(const TFieldElement& field, HDC dc, HFONT& font, bool bold, bool unscaled);
bool FieldIsInputStop(const TBlankElement* element);
bool SameInputVariable(const TFieldElement& field, const TBlankElement* other);
// Output fields: input type 0 and is_input 0; input fields: is_input 1 and,
// after the dialog, one line high unless a string; decimals outside -1..6
// become -1.
void NormaliseField(TFieldElement& field, bool afterDialog);

// ---- properties (setters answer the old value)
bool FieldIsPrinted(const TFieldElement& f);
bool FieldSetPrinted(TFieldElement& f, bool on);
bool FieldLastLevel(const TFieldElement& f);
bool FieldSetLastLevel(TFieldElement& f, bool on);
bool FieldIsBold(const TFieldElement& f);
bool FieldSetBold(TFieldElement& f, bool on);
bool FieldNullPad(const TFieldElement& f);
bool FieldSetNullPad(TFieldElement& f, bool on);
bool FieldRefresh(const TFieldElement& f);
bool FieldSetRefresh(TFieldElement& f, bool on);
bool FieldReload(const TFieldElement& f);
bool FieldSetReload(TFieldElement& f, bool on);
bool FieldReread(const TFieldElement& f);
bool FieldSetReread(TFieldElement& f, bool on);
bool FieldDecimalsExplicit(const TFieldElement& f);
bool FieldSetDecimalsExplicit(TFieldElement& f, bool on);
bool FieldCommentAsTitle(const TFieldElement& f);
bool FieldSetCommentAsTitle(TFieldElement& f, bool on);
bool FieldButtonAlways(const TFieldElement& f);
bool FieldSetButtonAlways(TFieldElement& f, bool on);
bool FieldNoValidation(const TFieldElement& f);
bool FieldSetNoValidation(TFieldElement& f, bool on);
bool FieldReadOnly(const TFieldElement& f);
bool FieldSetReadOnly(TFieldElement& f, bool on);
// 0 none, 1 local, 2 common.
int FieldDecl(const TFieldElement& f);
void FieldSetDecl(TFieldElement& f, int decl);
// 0 string, 1 number, 2 date.
int FieldParamType(const TFieldElement& f);
void FieldSetParamType(TFieldElement& f, int type);
void FieldSetTextColor(TFieldElement& f, std::optional<std::uint32_t> color);
void FieldSetBackColor(TFieldElement& f, std::optional<std::uint32_t> color);
void FieldSetSource(TFieldElement& f, const std::string& text);
void FieldSetComment(TFieldElement& f, const std::string& text);
// An empty name drops the identifier.
void FieldSetIdent(TFieldElement& f, const std::string& name, std::int32_t number);
// Equal to the owner's normal font: no own font, not bold; equal to its
// bold font: no own font, bold; otherwise the own font becomes a copy.
void FieldSetFont(TFieldElement& f, const TFieldFont& font, const TFieldFont& normal, const TFieldFont& bold);
