// Field element: defaults, stored record, property bits.
#include "blanks/model/field_element.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"
#include "core/stream_base.h"

namespace {

// Keeps a field element's content, settings and two saved forms, a binary record and XML. Yes/no
// settings live as bits in Style, Options and Flags, and the accessor functions turn them into
// plain values for the XML code and other callers. Store brings Flags into step with the optional
// members, StoreOwnData writes the record in a fixed order, and LoadOwnData reads it back in that
// order, using DataVersion and Flags to tell which parts are present. LoadXml rebuilds the same
// members through the accessors and ends in NormaliseField, which restores the rules that tie
// field kind, input type and decimals together.
constexpr std::uint8_t kStyleNotPrinted = 0x01;
constexpr std::uint8_t kStyleLastLevelNotRequired = 0x02;
constexpr std::uint8_t kStyleBold = 0x04;
constexpr std::uint8_t kStyleNullPad = 0x08;
constexpr std::uint8_t kStyleRefresh = 0x10;
constexpr std::uint8_t kStyleReload = 0x20;
constexpr std::uint8_t kStyleReread = 0x40;
constexpr std::uint8_t kStyleDecimalsExplicit = 0x80;

// These bits are stored as they stand in the record's options word, so a changed value would
// misread saved fields. Local and common form one setting, handled by FieldDecl and FieldSetDecl.
constexpr std::uint16_t kOptNoValidation = 0x01;
constexpr std::uint16_t kOptLocal = 0x02;
constexpr std::uint16_t kOptCommon = 0x04;
constexpr std::uint16_t kOptCommentAsTitle = 0x08;
constexpr std::uint16_t kOptButtonAlways = 0x10;

// The own font, orientation and ident bits announce optional parts of the record; the two
// parameter bits are read as a pair by FieldParamType.
constexpr std::uint8_t kFlagOwnFont = 0x01;
constexpr std::uint8_t kFlagReadOnly = 0x02;
constexpr std::uint8_t kFlagOrientation = 0x04;
constexpr std::uint8_t kFlagIdent = 0x08;
constexpr std::uint8_t kFlagParamNumber = 0x10;
constexpr std::uint8_t kFlagParamDate = 0x20;

constexpr std::uint8_t kColourText = 0x01;
constexpr std::uint8_t kColourBack = 0x02;

// Both tables are indexed by InputType and must keep the order of the kInput values. An InputType
// read from a record can be above 6, so check it before indexing.
constexpr std::uint16_t kInputTypeTexts[7] = {10244, 10245, 10246, 10247, 10313, 10314, 10455};
constexpr const char* kInputTypeXml[7] = {"string", "number", "date", "account", "dbf", "function", "time"};
// LoadXml compares the type attribute with these exact texts and refuses others, so a changed text
// makes saved XML unreadable.
const char* const kInputFieldType = "input field";
const char* const kOutputFieldType = "output field";

// Answers whether a bit of the mask was set before the change, which the property setters pass on
// as the old value. Clearing 0x04 in 0x84 leaves 0x80 and answers true.
template <class T, class B>
bool SetBits(T& word, B mask, bool on)
{
    const bool old = (word & mask) != 0;
    word = static_cast<T>(on ? (word | mask) : (word & ~mask));
    return old;
}

// StoreOwnData and LoadOwnData both ask this, so they agree on whether the two texts are in the
// record. An output field has none, even when its InputType byte is 4 or 5.
bool HasHandlerTexts(const TFieldElement& f)
{
    return f.FieldKind == kFieldInput && (f.InputType == kInputDbf || f.InputType == kInputFunction);
}

// int16 length, then the bytes without nul; a negative length fails.
bool ReadCountedText(TBaseStream& stream, std::string& text)
{
    text.clear();
    const std::int16_t n = stream.ReadInt16();
    if (stream.Status != StreamOk || n < 0)
        return false;
    // A length of 0 is valid and gives an empty text; negative lengths were refused above, before
    // the conversion to size_t could make them huge.
    text.resize(static_cast<size_t>(n));
    stream.Read(text.data(), static_cast<std::uint16_t>(n));
    return stream.Status == StreamOk;
}

// Longer text is cut to MaxStoredLength, and the length written is that of the cut text, so
// ReadCountedText finds the next item at the right place.
void WriteCountedText(TBaseStream& stream, const std::string& text)
{
    const auto n = static_cast<std::int16_t>(std::min<size_t>(text.size(), TTextLine::MaxStoredLength));
    stream.WriteInt16(n);
    stream.Write(text.data(), static_cast<std::uint16_t>(n));
}

void InitialiseField(TFieldElement& f)
{
    f.Kind = kKindField;
    f.EditorStop = 1;
    f.AutoExtend = 0;
    f.IsInput = 1;
    f.Style = kStyleDecimalsExplicit;
    f.DataVersion = TFieldElement::kCurrentDataVersion;
    f.Source = std::string(LoadResString(kTextFieldSourceBase).View());
    // Each new field takes a number from its owner. Without an owner, or when the owner answers a
    // negative number, the source stays the bare base text.
    const std::int32_t number = f.Owner != nullptr ? f.Owner->TakeFieldNumber() : -1;
    if (number >= 0)
        f.Source += std::to_string(number);
}

}  // namespace

TFieldElement::TFieldElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height)
    : TBlankElement(owner, x, y, width, height)
{
    InitialiseField(*this);
}

bool TFieldElement::Store(TBaseStream& stream)
{
    // StoreOwnData tests the Flags bits, not the optionals, before it dereferences Font and Ident,
    // so the bits have to be matched to them first. A font bit left over from an old record
    // without font data is cleared here.
    SetBits(Flags, kFlagOwnFont, Font.has_value());
    if (Orientation != 0)
        Flags |= kFlagOrientation;
    SetBits(Flags, kFlagIdent, Ident.has_value());
    // StoreOwnData writes the newest layout whatever was loaded, so the version has to say so
    // before the base class writes.
    DataVersion = kCurrentDataVersion;
    return TBlankElement::Store(stream);
}

bool TFieldElement::StoreOwnData(TBaseStream& stream)
{
    stream.WriteShort(ShortStr(Source));
    stream.WriteByte(FieldKind);
    stream.WriteByte(InputType);
    // The byte announces which colours follow at the end of the record. An output field with only
    // a text colour writes 1 and one four-byte value; an input field writes 0 even if it holds
    // colours.
    std::uint8_t colours = 0;
    if (FieldKind == kFieldOutput)
        colours = static_cast<std::uint8_t>((TextColor ? kColourText : 0) | (BackColor ? kColourBack : 0));
    stream.WriteByte(colours);
    stream.WriteInt16(DecPlaces);
    WriteCountedText(stream, Comment.Text());
    if (HasHandlerTexts(*this)) {
        stream.WriteShort(ShortStr(Library));
        stream.WriteShort(ShortStr(Function));
    }
    stream.WriteWord(Options);
    if (Flags & kFlagOwnFont)
        stream.Write(Font->data(), static_cast<std::uint16_t>(Font->size()));
    if (Flags & kFlagOrientation)
        stream.WriteByte(Orientation);
    // Only the name is stored; the number is lost, and LoadOwnData sets it to 0.
    if (Flags & kFlagIdent)
        WriteCountedText(stream, Ident->Name);
    if (colours & kColourText)
        stream.WriteDWord(*TextColor);
    if (colours & kColourBack)
        stream.WriteDWord(*BackColor);
    return stream.Status == StreamOk;
}

// Reads the parts in the order StoreOwnData writes them; parts newer than DataVersion take a
// default and consume no bytes. On failure the members read so far keep their new values, so the
// field is then a mixture.
bool TFieldElement::LoadOwnData(TBaseStream& stream)
{
    ShortStr text;
    if (!stream.ReadShort(text))
        return false;
    Source = std::string(text.View());
    // Any kind byte but 0 reads as an output field, so that the colours,
    // the handler texts and is_input all follow one reading of the record.
    FieldKind = stream.ReadByte() != 0 ? kFieldOutput : kFieldInput;
    // The byte is kept unchecked, so values above 6 can stay in the field; TypeName and StoreXml
    // guard their table lookups for that reason.
    InputType = stream.ReadByte();
    const std::uint8_t colours = DataVersion >= 4 ? stream.ReadByte() : 0;
    DecPlaces = stream.ReadInt16();
    std::string comment;
    if (DataVersion >= 1 && !ReadCountedText(stream, comment))
        return false;
    Comment.SetText(comment);
    Library.clear();
    Function.clear();
    // Needs FieldKind and InputType from this same record, so it cannot move above their reads.
    // The texts are cleared first so that a field without them keeps none from before.
    if (HasHandlerTexts(*this)) {
        if (!stream.ReadShort(text))
            return false;
        Library = std::string(text.View());
        if (!stream.ReadShort(text))
            return false;
        Function = std::string(text.View());
    }
    Options = DataVersion >= 3 ? stream.ReadWord() : 0;
    Font.reset();
    // The flag alone is not enough: a version 1 record with bit 0 set has no font bytes, and
    // reading 60 here would swallow the parts behind it.
    if (DataVersion >= 2 && (Flags & kFlagOwnFont)) {
        TFieldFont font{};
        stream.Read(font.data(), static_cast<std::uint16_t>(font.size()));
        Font = font;
    }
    Orientation = (Flags & kFlagOrientation) ? stream.ReadByte() : 0;
    Ident.reset();
    if (Flags & kFlagIdent) {
        std::string name;
        if (!ReadCountedText(stream, name))
            return false;
        Ident = TFieldKey{name, 0};
    }
    TextColor.reset();
    BackColor.reset();
    if (FieldKind == kFieldOutput && (colours & kColourText))
        TextColor = stream.ReadDWord();
    if (FieldKind == kFieldOutput && (colours & kColourBack))
        BackColor = stream.ReadDWord();
    IsInput = FieldKind == kFieldInput ? 1 : 0;
    // Without the explicit bit, an input field's stored decimals do not count: a stored 2 with
    // Style 0x00 becomes -1, with Style 0x80 it stays 2. Output fields keep the stored number
    // either way.
    if (!(Style & kStyleDecimalsExplicit) && FieldKind == kFieldInput)
        DecPlaces = -1;
    // Must come after the version tests above, which need the version the record was written with.
    DataVersion = kCurrentDataVersion;
    return stream.Status == StreamOk;
}

// A source that is not a field passes on only what the base class copies. The identifier's name is
// copied but its number restarts at 0, and the colours are taken only from an output field, so
// otherwise this field's own colours stay.
void TFieldElement::Assign(const TBlankElement& source)
{
    TBlankElement::Assign(source);
    if (!ElementIsField(&source))
        return;
    const auto& other = static_cast<const TFieldElement&>(source);
    Source = other.Source;
    if (other.Ident)
        Ident = TFieldKey{other.Ident->Name, 0};
    else
        Ident.reset();
    FieldKind = other.FieldKind;
    InputType = other.InputType;
    DecPlaces = other.DecPlaces;
    Orientation = other.Orientation;
    Comment = other.Comment;
    Library = other.Library;
    Function = other.Function;
    Options = other.Options;
    Font = other.Font;
    if (FieldKind == kFieldOutput) {
        TextColor = other.TextColor;
        BackColor = other.BackColor;
    }
}

ShortStr TFieldElement::TypeName() const
{
    ShortStr text = LoadResString(kTextField);
    text += "   ";
    text += LoadResString(FieldKind == kFieldInput ? kTextFieldInput : kTextFieldOutput).View();
    text += " : ";
    // An input type outside the table is left out of the text instead of being looked up.
    if (FieldKind == kFieldInput && InputType < 7)
        text += LoadResString(kInputTypeTexts[InputType]).View();
    text += SizeText();
    return text;
}

// Null answers false. Kind and the real class must both agree, which is what lets the functions
// here use static_cast after this test.
bool ElementIsField(const TBlankElement* element)
{
    return element != nullptr && element->Kind == kKindField && dynamic_cast<const TFieldElement*>(element) != nullptr;
}

// Both the element's IsInput mark and the field kind must say input, so a field with IsInput
// cleared is passed over.
bool FieldIsInputStop(const TBlankElement* element)
{
    return ElementIsField(element) && element->IsInput != 0 &&
           static_cast<const TFieldElement*>(element)->FieldKind == kFieldInput;
}

// True for two different input fields whose sources are equal byte for byte. A field never matches
// itself, and empty sources match nothing, so unnamed fields are not taken for one variable.
bool SameInputVariable(const TFieldElement& field, const TBlankElement* other)
{
    if (!ElementIsField(other) || other == &field)
        return false;
    const auto& o = static_cast<const TFieldElement&>(*other);
    return field.FieldKind == kFieldInput && o.FieldKind == kFieldInput && !field.Source.empty() &&
           field.Source == o.Source;
}

void NormaliseField(TFieldElement& field, bool afterDialog)
{
    if (field.FieldKind == kFieldOutput) {
        field.InputType = kInputString;
        field.IsInput = 0;
    } else {
        field.IsInput = 1;
        // Only the dialog path shortens the field. LoadXml passes false, so a number field saved
        // three lines high stays three lines high.
        if (afterDialog && field.InputType != kInputString && field.Height > 1)
            field.Height = 1;
    }
    if (field.DecPlaces < -1 || field.DecPlaces > 6)
        field.DecPlaces = -1;
}

bool FieldIsPrinted(const TFieldElement& f) { return !(f.Style & kStyleNotPrinted); }
// The bit means the opposite of the property, so both argument and answer are negated. Turning
// printing off at Style 0x80 gives 0x81 and answers true, as the field was printed before.
// FieldSetLastLevel works the same way.
bool FieldSetPrinted(TFieldElement& f, bool on) { return !SetBits(f.Style, kStyleNotPrinted, !on); }
bool FieldLastLevel(const TFieldElement& f) { return !(f.Style & kStyleLastLevelNotRequired); }
bool FieldSetLastLevel(TFieldElement& f, bool on) { return !SetBits(f.Style, kStyleLastLevelNotRequired, !on); }
bool FieldIsBold(const TFieldElement& f) { return f.Style & kStyleBold; }
bool FieldSetBold(TFieldElement& f, bool on) { return SetBits(f.Style, kStyleBold, on); }
bool FieldNullPad(const TFieldElement& f) { return f.Style & kStyleNullPad; }
bool FieldSetNullPad(TFieldElement& f, bool on) { return SetBits(f.Style, kStyleNullPad, on); }
bool FieldRefresh(const TFieldElement& f) { return f.Style & kStyleRefresh; }
bool FieldSetRefresh(TFieldElement& f, bool on) { return SetBits(f.Style, kStyleRefresh, on); }
bool FieldReload(const TFieldElement& f) { return f.Style & kStyleReload; }
bool FieldSetReload(TFieldElement& f, bool on) { return SetBits(f.Style, kStyleReload, on); }
bool FieldReread(const TFieldElement& f) { return f.Style & kStyleReread; }
bool FieldSetReread(TFieldElement& f, bool on) { return SetBits(f.Style, kStyleReread, on); }
bool FieldDecimalsExplicit(const TFieldElement& f) { return f.Style & kStyleDecimalsExplicit; }
bool FieldSetDecimalsExplicit(TFieldElement& f, bool on) { return SetBits(f.Style, kStyleDecimalsExplicit, on); }
bool FieldCommentAsTitle(const TFieldElement& f) { return f.Options & kOptCommentAsTitle; }
bool FieldSetCommentAsTitle(TFieldElement& f, bool on) { return SetBits(f.Options, kOptCommentAsTitle, on); }
bool FieldButtonAlways(const TFieldElement& f) { return f.Options & kOptButtonAlways; }
bool FieldSetButtonAlways(TFieldElement& f, bool on) { return SetBits(f.Options, kOptButtonAlways, on); }
bool FieldNoValidation(const TFieldElement& f) { return f.Options & kOptNoValidation; }
bool FieldSetNoValidation(TFieldElement& f, bool on) { return SetBits(f.Options, kOptNoValidation, on); }
bool FieldReadOnly(const TFieldElement& f) { return f.Flags & kFlagReadOnly; }
bool FieldSetReadOnly(TFieldElement& f, bool on) { return SetBits(f.Flags, kFlagReadOnly, on); }

// Local wins if both bits are set: Options 0x06 answers 1.
int FieldDecl(const TFieldElement& f)
{
    return (f.Options & kOptLocal) ? 1 : (f.Options & kOptCommon) ? 2 : 0;
}

// Each call sets or clears both bits, so they cannot end up set together; a value other than 1 or
// 2 clears both.
void FieldSetDecl(TFieldElement& f, int decl)
{
    SetBits(f.Options, kOptLocal, decl == 1);
    SetBits(f.Options, kOptCommon, decl == 2);
}

// Exactly one bit must be set: 0x10 gives 1 and 0x20 gives 2, while none or both (0x30) give 0,
// the string type. The answer is always 0 to 2, as the table lookup in StoreXml needs.
int FieldParamType(const TFieldElement& f)
{
    const int bits = f.Flags & (kFlagParamNumber | kFlagParamDate);
    return bits == kFlagParamNumber ? 1 : bits == kFlagParamDate ? 2 : 0;
}

void FieldSetParamType(TFieldElement& f, int type)
{
    SetBits(f.Flags, kFlagParamNumber, type == 1);
    SetBits(f.Flags, kFlagParamDate, type == 2);
}

void FieldSetTextColor(TFieldElement& f, std::optional<std::uint32_t> color) { f.TextColor = color; }
void FieldSetBackColor(TFieldElement& f, std::optional<std::uint32_t> color) { f.BackColor = color; }
void FieldSetSource(TFieldElement& f, const std::string& text) { f.Source = text; }
void FieldSetComment(TFieldElement& f, const std::string& text) { f.Comment.SetText(text); }

// Ident and its flag change together here. A negative number is raised to 0 to keep the rule
// stated at TFieldKey.
void FieldSetIdent(TFieldElement& f, const std::string& name, std::int32_t number)
{
    if (name.empty()) {
        f.Ident.reset();
        f.Flags &= static_cast<std::uint8_t>(~kFlagIdent);
        return;
    }
    f.Ident = TFieldKey{name, number < 0 ? 0 : number};
    f.Flags |= kFlagIdent;
}

// Fonts are compared over all 60 bytes, so even a difference behind the end of the face name makes
// an own font.
void FieldSetFont(TFieldElement& f, const TFieldFont& font, const TFieldFont& normal, const TFieldFont& bold)
{
    if (font == normal || font == bold) {
        f.Font.reset();
        f.Flags &= static_cast<std::uint8_t>(~kFlagOwnFont);
        // When the normal and bold fonts are identical the field counts as not bold. The own-font
        // path below leaves the bold bit as it was.
        FieldSetBold(f, font == bold && font != normal);
        return;
    }
    f.Font = font;
    f.Flags |= kFlagOwnFont;
}

namespace {

// Starts from the present state, so a value the reader leaves alone is written back unchanged.
template <class Getter, class Setter>
bool ReadStateInto(TBlankXmlCursor& cursor, std::string_view name, TFieldElement& f, Getter get, Setter set)
{
    bool on = get(f);
    if (!XmlReadStateChild(cursor, name, on))
        return false;
    set(f, on);
    return true;
}

bool StoreColourXml(TBlankXmlCursor& cursor, std::string_view name, std::uint32_t colour)
{
    return cursor.BeginElement(name) && WriteColorAttributes(cursor, colour) && cursor.EndElement();
}

// False when the child is there but a component is not an integer 0..255,
// or leaving it fails.
bool LoadColourXml(TBlankXmlCursor& cursor, std::string_view name, std::optional<std::uint32_t>& colour)
{
    if (!cursor.FindChild(name))
        return true;
    std::uint32_t value = 0;
    if (!ReadColorAttributes(cursor, value)) {
        // The child is left even after a bad colour, and the caller's colour is not touched.
        cursor.EndElement();
        return false;
    }
    colour = value;
    return cursor.EndElement();
}

}  // namespace

// Writes only the children that matter for the field kind and input type, so settings of another
// type that linger in the field are not saved. The first failed write ends the work with false.
bool TFieldElement::StoreXml(TBlankXmlCursor& cursor)
{
    const bool input = FieldKind == kFieldInput;
    if (!cursor.SetAttr("type", input ? kInputFieldType : kOutputFieldType))
        return false;
    if (input) {
        if (!cursor.SetAttr("variable", Source))
            return false;
        // No attribute is written for 0, and LoadXml takes a missing one as 0. An unknown text
        // there changes nothing.
        const int decl = FieldDecl(*this);
        if (decl != 0 && !cursor.SetAttr("decl", decl == 1 ? "local" : "common"))
            return false;
    } else if (!cursor.SetAttr("expression", Source)) {
        return false;
    }
    if (Ident && !XmlPutTextChild(cursor, "ident", Ident->Name))
        return false;
    if (!TBlankElement::StoreXml(cursor) || !XmlPutTextChild(cursor, "comment", Comment.Text()) ||
        !XmlPutStateChild(cursor, "printing", FieldIsPrinted(*this)) ||
        !XmlPutStateChild(cursor, "bold", FieldIsBold(*this)))
        return false;
    if (input) {
        // An input type above 6 is saved as "string", and the tests below follow that replaced
        // value, not InputType.
        const int type = InputType < 7 ? InputType : 0;
        if (!XmlPutTextChild(cursor, "input_type", kInputTypeXml[type]))
            return false;
        if (type == kInputNumber &&
            (!XmlPutIntChild(cursor, "dec_places", DecPlaces) || !XmlPutStateChild(cursor, "null_pad", FieldNullPad(*this))))
            return false;
        if (type == kInputAccount && (!XmlPutStateChild(cursor, "last_level", FieldLastLevel(*this)) ||
                                      !XmlPutStateChild(cursor, "comment_as_title", FieldCommentAsTitle(*this))))
            return false;
        if (type != kInputString && !XmlPutStateChild(cursor, "no_validation", FieldNoValidation(*this)))
            return false;
        if (type == kInputFunction) {
            static constexpr const char* kParamTypes[3] = {"string", "number", "date"};
            if (!XmlPutTextChild(cursor, "library", Library) || !XmlPutTextChild(cursor, "function", Function) ||
                !XmlPutTextChild(cursor, "param_type", kParamTypes[FieldParamType(*this)]) ||
                !XmlPutStateChild(cursor, "refresh", FieldRefresh(*this)) ||
                !XmlPutStateChild(cursor, "reload", FieldReload(*this)) ||
                !XmlPutStateChild(cursor, "reread", FieldReread(*this)))
                return false;
        }
        // Library and Function serve two input types: for this one they hold the file and the
        // field name and are saved under other child names. LoadXml reads both pairs into the same
        // two members.
        if (type == kInputDbf &&
            (!XmlPutTextChild(cursor, "db_file", Library) || !XmlPutTextChild(cursor, "field_name", Function)))
            return false;
        if ((type == kInputDbf || type == kInputFunction) &&
            (!XmlPutStateChild(cursor, "button_always", FieldButtonAlways(*this)) ||
             !XmlPutStateChild(cursor, "read_only", FieldReadOnly(*this))))
            return false;
        return true;
    }
    if (!XmlPutIntChild(cursor, "dec_places", DecPlaces))
        return false;
    if ((Flags & kFlagOrientation) && !XmlPutIntChild(cursor, "orientation", Orientation))
        return false;
    if (Font && !XmlStoreFont(cursor, *Font))
        return false;
    if (TextColor && !StoreColourXml(cursor, "text_color", *TextColor))
        return false;
    if (BackColor && !StoreColourXml(cursor, "back_color", *BackColor))
        return false;
    return true;
}

// The type attribute comes first because it decides which attributes and children are read. A
// false answer can leave the field partly changed.
bool TFieldElement::LoadXml(TBlankXmlCursor& cursor)
{
    std::string text;
    if (!cursor.GetAttr("type", text) || (text != kInputFieldType && text != kOutputFieldType))
        return false;
    FieldKind = text == kInputFieldType ? kFieldInput : kFieldOutput;
    if (cursor.GetAttr(FieldKind == kFieldInput ? "variable" : "expression", text))
        Source = text;
    if (FieldKind == kFieldInput) {
        if (!cursor.GetAttr("decl", text))
            FieldSetDecl(*this, 0);
        else if (text == "local")
            FieldSetDecl(*this, 1);
        else if (text == "common")
            FieldSetDecl(*this, 2);
    }
    bool found = false;
    std::string ident;
    if (!XmlReadTextChild(cursor, "ident", ident, &found))
        return false;
    // A missing child keeps the present identifier, while one that is present but empty drops it.
    if (found)
        FieldSetIdent(*this, ident, 0);
    if (!TBlankElement::LoadXml(cursor))
        return false;
    std::string comment = Comment.Text();
    if (!XmlReadTextChild(cursor, "comment", comment))
        return false;
    Comment.SetText(comment);
    if (!ReadStateInto(cursor, "printing", *this, FieldIsPrinted, FieldSetPrinted) ||
        !ReadStateInto(cursor, "bold", *this, FieldIsBold, FieldSetBold))
        return false;
    std::int32_t number = 0;
    if (FieldKind == kFieldInput) {
        std::string type;
        // An input field must name its type: a missing child or a text outside kInputTypeXml fails
        // the load.
        if (!XmlReadTextChild(cursor, "input_type", type, &found) || !found)
            return false;
        int index = -1;
        for (int i = 0; i < 7; ++i)
            if (type == kInputTypeXml[i])
                index = i;
        if (index < 0)
            return false;
        InputType = static_cast<std::uint8_t>(index);
        if (!XmlReadIntChild(cursor, "dec_places", found, number))
            return false;
        // The range is checked before narrowing to 16 bits: 65538 would narrow to 2 and pass as
        // valid, but here it becomes -1.
        if (found)
            DecPlaces = static_cast<std::int16_t>(number >= -1 && number <= 6 ? number : -1);
        // These children are looked for whatever the input type is, unlike in StoreXml, which
        // writes them by type.
        if (!ReadStateInto(cursor, "null_pad", *this, FieldNullPad, FieldSetNullPad) ||
            !ReadStateInto(cursor, "last_level", *this, FieldLastLevel, FieldSetLastLevel) ||
            !ReadStateInto(cursor, "comment_as_title", *this, FieldCommentAsTitle, FieldSetCommentAsTitle) ||
            !ReadStateInto(cursor, "no_validation", *this, FieldNoValidation, FieldSetNoValidation) ||
            !XmlReadTextChild(cursor, "library", Library) || !XmlReadTextChild(cursor, "function", Function) ||
            !XmlReadTextChild(cursor, "db_file", Library) || !XmlReadTextChild(cursor, "field_name", Function))
            return false;
        std::string param;
        if (!XmlReadTextChild(cursor, "param_type", param, &found))
            return false;
        // Texts other than "number" and "date" count as string.
        if (found)
            FieldSetParamType(*this, param == "number" ? 1 : param == "date" ? 2 : 0);
        if (!ReadStateInto(cursor, "refresh", *this, FieldRefresh, FieldSetRefresh) ||
            !ReadStateInto(cursor, "reload", *this, FieldReload, FieldSetReload) ||
            !ReadStateInto(cursor, "reread", *this, FieldReread, FieldSetReread) ||
            !ReadStateInto(cursor, "button_always", *this, FieldButtonAlways, FieldSetButtonAlways) ||
            !ReadStateInto(cursor, "read_only", *this, FieldReadOnly, FieldSetReadOnly))
            return false;
    } else {
        if (!XmlReadIntChild(cursor, "dec_places", found, number))
            return false;
        if (found)
            DecPlaces = static_cast<std::int16_t>(number >= -1 && number <= 6 ? number : -1);
        if (!XmlReadIntChild(cursor, "orientation", found, number))
            return false;
        if (found) {
            Orientation = static_cast<std::uint8_t>(number);
            Flags |= kFlagOrientation;
        }
        if (cursor.FindChild("font")) {
            TFieldFont font{};
            const bool read = XmlLoadFont(cursor, font);
            // EndElement stands first so that the font child is left even when reading it failed;
            // the font is taken over only if both succeeded.
            if (!cursor.EndElement() || !read)
                return false;
            Font = font;
            Flags |= kFlagOwnFont;
        }
        if (!LoadColourXml(cursor, "text_color", TextColor) || !LoadColourXml(cursor, "back_color", BackColor))
            return false;
    }
    // Sets IsInput from the kind just read, which nothing above does for the field itself, and
    // resets an output field's input type to string.
    NormaliseField(*this, false);
    return true;
}
