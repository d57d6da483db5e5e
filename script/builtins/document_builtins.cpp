// Document output built-ins: each turns its parameter block into one call
// of the document operations; the placing ones succeed without a document,
// the line, frame, break and copy ones report and fail.
#include "script/builtins/document_builtins.h"

#include <cmath>
#include <optional>

#include "core/path_names.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/aztec_barcode.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/document_operations.h"
#include "script/builtins/font_object.h"
#include "script/compiler/constants.h"
#include "script/compiler/field_markup.h"
#include "script/compiler/lexer.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/system_variables.h"

namespace {

// Runs the built-ins that place, change and read things in a document, measure text and make
// barcodes. A procedure reads its arguments from fixed offsets of the block, where a number takes
// 10 bytes, a text 256 and a pointer 4, brings them into range and passes them to an operation
// pointer that is tested for null first. Fonts given as script objects go through
// FontObjectToLogFont, whose failure stops the built-in before anything is placed. Focusing,
// setting and reading a field try the document first and turn to the dialog's operations when it
// declines.
constexpr std::uint16_t TextFontFace = 17151, TextFontSize = 22237, TextFontBold = 22238, TextFontItalic = 22239;
// Stands for a width or a number of decimals that was not given in a styled field.
constexpr std::uint8_t FreeWidth = 255;

// The run-time error of a text id, with more text after a blank.
void ReportDocumentError(TScriptContext* run, std::uint16_t textId, const ShortStr& more = ShortStr())
{
    ShortStr text = LoadResString(textId);
    if (more.Length() > 0) {
        text += " ";
        text += more.View();
    }
    ReportRuntimeError(run, text);
}

// The nearest integer; 0 for what is no number.
std::int32_t IntegerOf(long double x) { return std::isfinite(x) ? RoundToInt32(x) : 0; }
// A lower bound with no upper one: with bound 1, both -3 and the 0 that IntegerOf gives for a
// non-number become 1, while 500 stays 500.
std::int32_t AtLeast(std::int32_t n, std::int32_t bound) { return n < bound ? bound : n; }

// A string to be shown has no control characters and at most 254 of them.
void ShownValue(ValueBuffer& value, ValueType type)
{
    if (!IsStringKind(type))
        return;
    ShortStr clean;
    ControlCharsToBlanks(value.Text, clean);
    value.Text = clean;
}

bool FontProperty(void* object, std::uint16_t nameText, ValueBuffer& value, ValueType& type)
{
    // Finding the property says nothing about its type, so callers check type themselves before
    // using value.
    return object != nullptr &&
           FindObjectProperty(static_cast<TObjectVariable*>(object), LoadResString(nameText).View(), value, type);
}

// The record of the documents font, or its default before the fonts are
// read.
LOGFONTA StandardFont()
{
    const LOGFONTA& record = StdFontRecs[sfDocs];
    // An empty face name marks a record that has not been filled yet.
    return record.lfFaceName[0] != '\0' ? record : DefaultStdFontRec(sfDocs);
}

// The font record of the block's font object, when it has one.
struct TOptionalFont {
    // The defaults describe a font left out: not given, yet valid, so callers need test Valid
    // alone to know whether to go on.
    bool Given = false;
    bool Valid = true;
    LOGFONTA Record{};
    int Points = 0;
    // The address lies inside this object, which therefore has to outlive the call that receives
    // it.
    const LOGFONTA* Pointer() const { return Given ? &Record : nullptr; }
};

TOptionalFont FontAt(TScriptContext* run, const TBlock& b, std::size_t at)
{
    TOptionalFont font;
    void* object = b.Pointer(at);
    if (object == nullptr)
        return font;
    font.Given = true;
    font.Valid = FontObjectToLogFont(run, object, font.Record, font.Points);
    return font;
}

// The value to show (its type beside it) and the font of a field's block;
// false when the font object does not convert.
bool ShownValueAndFont(TScriptContext* run, const TBlock& b, std::size_t valueAt, std::size_t typeAt,
                       std::size_t fontAt, ValueBuffer& value, ValueType& type, TOptionalFont& font)
{
    // The type has to be read before ShownValue, which cleans strings and leaves other kinds
    // alone.
    b.GetValue(valueAt, value);
    type = b.Byte(typeAt);
    ShownValue(value, type);
    font = FontAt(run, b, fontAt);
    return font.Valid;
}

bool EditLines(TScriptContext* run, void* block, bool insert)
{
    const TBlock b(block, 20);
    TLineRequest request;
    request.Insert = insert;
    request.Line = IntegerOf(b.Number(0));
    const std::int32_t count = IntegerOf(b.Number(10));
    for (std::int32_t done = 0; done < count; ++done)
        if (DocumentOperations.EditLine == nullptr || !DocumentOperations.EditLine(run, request)) {
            ReportDocumentError(run, TextLinesNotEdited, ShortStr(std::to_string(request.Line + done)));
            return false;
        }
    return true;
}

// Colour words of a styled field: "B:r,g,b" background, "T:r,g,b" text,
// "H" not printed; others are ignored.
bool ReadFieldOptions(TScriptContext* run, const ShortStr& options, std::uint8_t& flags,
                      std::optional<COLORREF>& text, std::optional<COLORREF>& background)
{
    // Words are split at semicolons, so "B:255,0,0;H" sets a background and the not-printed flag.
    // A colour given twice keeps its last value.
    const CharSet semicolon(";");
    const int words = CountWords(options, semicolon);
    for (int n = 1; n <= words; ++n) {
        int position = 0;
        ShortStr word;
        GetWordN(n, options, semicolon, position, word);
        word = TrimShort(word);
        if (word.Length() == 0)
            continue;
        // The first letter alone decides, in either case, so "h" and "Hidden" both count as H.
        const char letter = UpCaseCharBasic(word[0]);
        if (letter == 'H') {
            flags |= FieldNotPrinted;
            continue;
        }
        if (letter != 'B' && letter != 'T')
            continue;
        // The colon must follow the letter directly; the colour text is what remains from the
        // third character on.
        if (word.Length() < 2 || word[1] != ':') {
            ReportExpectedText(run, ":");
            return false;
        }
        std::uint32_t colour = 0;
        if (!ParseRgbText(run, ShortStr(word.View().substr(2)), colour))
            return false;
        (letter == 'B' ? background : text) = COLORREF(colour);
    }
    return true;
}

std::uint8_t RotationOf(std::int32_t angle)
{
    // Quarter turns match exactly; other angles, such as 45, -90 or 360, give 0.
    switch (angle) {
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return 0;
    }
}

}  // namespace

// The character set and the size are bytes: outside 0 to 255 the run is
// told the byte range error.
bool FontObjectToLogFont(TScriptContext* run, void* fontObject, LOGFONTA& font, int& pointSize)
{
    // Cleared first, so members not set below stay 0. After a false result the record may be
    // partly filled and is not to be used.
    font = LOGFONTA{};
    const LOGFONTA standard = StandardFont();
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!FontProperty(fontObject, TextFontCharSet, value, type) || type != TypeNumber)
        return false;
    const long double charSet = value.Number();
    // A negative number selects the character set of the documents font and skips the byte check.
    if (charSet < 0)
        font.lfCharSet = standard.lfCharSet;
    else if (std::uint8_t byte = 0; RealToByte(run, byte, charSet))
        font.lfCharSet = byte;
    else
        return false;

    if (!FontProperty(fontObject, TextFontFace, value, type) || !IsStringKind(type))
        return false;
    // An empty face name also falls back on the documents font. The length given to lstrcpynA
    // includes the closing zero, hence the + 1 in the other branch.
    if (value.Text.Length() == 0)
        lstrcpynA(font.lfFaceName, standard.lfFaceName, LF_FACESIZE);
    else
        lstrcpynA(font.lfFaceName, value.Text.Str().c_str(), kFaceNameLimit + 1);
    // The comparison is exact, including case; for other faces these four members stay 0.
    if (value.Text.View() == "Courier New") {
        font.lfOutPrecision = 3;
        font.lfClipPrecision = 2;
        font.lfQuality = 1;
        font.lfPitchAndFamily = 49;
    }

    if (!FontProperty(fontObject, TextFontSize, value, type) || type != TypeNumber)
        return false;
    const long double size = value.Number();
    // Written as a negated test so that a NaN also gets 10 points, as zero and negative sizes do.
    if (!(size > 0))
        pointSize = 10;
    else if (std::uint8_t byte = 0; RealToByte(run, byte, size))
        pointSize = byte;
    else
        return false;
    // The helper takes tenths of a point: 10 points are passed as 100.
    font.lfHeight = PointTenthsToScreenHeight(pointSize * 10);

    if (!FontProperty(fontObject, TextFontBold, value, type) || type != TypeLogical)
        return false;
    font.lfWeight = value.Logical() ? FW_BOLD : FW_NORMAL;
    if (!FontProperty(fontObject, TextFontItalic, value, type) || type != TypeLogical)
        return false;
    font.lfItalic = value.Logical() ? 1 : 0;
    return true;
}

LV_PROCEDURE(ProcInsertLines) { return EditLines(run, block, true); }
LV_PROCEDURE(ProcDeleteLines) { return EditLines(run, block, false); }

LV_PROCEDURE(ProcOutputField)
{
    const TBlock b(block, 302);
    // A width of zero, below zero or NaN places no field and still counts as success, before the
    // value and font are looked at.
    if (!(b.Number(277) > 0))
        return true;
    std::uint8_t width = 0, decimals = 0;
    if (!RealToByte(run, width, b.Number(277)) || !RealToByte(run, decimals, b.Number(287)))
        return false;
    ValueBuffer value;
    ValueType type = TypeNone;
    TOptionalFont font;
    if (!ShownValueAndFont(run, b, 20, 276, 298, value, type, font))
        return false;
    std::uint8_t flags = 0;
    int height = 1, columns = 0;
    // A given font takes precedence, and the bold byte counts only without one. Without a font the
    // height stays 1 and columns 0.
    if (font.Given) {
        flags |= FieldFontGiven;
        // A value that is no string is measured by its shown text.
        ShortStr shown;
        if (IsStringKind(type))
            shown = value.Text;
        else
            FormatValueText(value, type, width, shown, decimals);
        columns = shown.Length();
        // Sizes above 12 points need more room than one cell per character. Ten characters at 18
        // points take 2 lines, 18 / 12 rounded up, and 17 columns: 10 * 18 * 1.1 / 12 is 16.5, cut
        // to 16, plus 1. At 24 points the division is even and the height is 2 as well.
        if (font.Points > 12) {
            height = font.Points / 12 + (font.Points % 12 != 0 ? 1 : 0);
            columns = int(columns * font.Points * 1.1 / 12) + 1;
        }
    } else if (b.Byte(297) != 0) {
        flags |= FieldBold;
    }
    if (DocumentOperations.AddValueField != nullptr)
        DocumentOperations.AddValueField(run, IntegerOf(b.Number(0)), IntegerOf(b.Number(10)), width, decimals, value,
                                         type, flags, font.Pointer(), height, columns);
    return true;
}

LV_PROCEDURE(ProcFrame)
{
    const TBlock b(block, 50);
    const std::int32_t x = AtLeast(IntegerOf(b.Number(0)), 1), y = AtLeast(IntegerOf(b.Number(10)), 1);
    // The width is passed one larger than given, so 10 becomes 11 and a negative width 1; the
    // height is passed as given but not below 0.
    const std::int32_t width = AtLeast(IntegerOf(b.Number(20)), 0) + 1, height = AtLeast(IntegerOf(b.Number(30)), 0);
    const std::int32_t lineWidth = AtLeast(IntegerOf(b.Number(40)), 1);
    if (DocumentOperations.AddFrame == nullptr || !DocumentOperations.AddFrame(run, x, y, width, height, lineWidth)) {
        ReportDocumentError(run, TextFrameRefused);
        return false;
    }
    return true;
}

LV_PROCEDURE(ProcPageBreak)
{
    // Line numbers start at 1, so 0, negative or non-finite input means the first line.
    const std::int32_t line = AtLeast(IntegerOf(TBlock(block, 10).Number(0)), 1);
    if (DocumentOperations.AddPageBreak == nullptr || !DocumentOperations.AddPageBreak(run, line)) {
        ReportDocumentError(run, TextPageBreakRefused);
        return false;
    }
    return true;
}

LV_PROCEDURE(ProcFocusField)
{
    const ShortStr ident = TBlock(block, 256).Text(0);
    // The dialog is asked only if the document has no such operation or refuses. The outcome of
    // that second request is not checked, so the procedure succeeds either way.
    if (DocumentOperations.FocusField == nullptr || !DocumentOperations.FocusField(run, ident))
        if (DialogFieldOperations.RequestFocus != nullptr)
            DialogFieldOperations.RequestFocus(run, ident);
    return true;
}

LV_PROCEDURE(ProcStyledField)
{
    const TBlock b(block, 588);
    // Both start as not given. A width must be above 0 to replace the marker, but decimals may be
    // 0, because showing no decimals is a real choice.
    std::uint8_t formatWidth = FreeWidth, decimals = FreeWidth;
    if (b.Number(297) > 0 && !RealToByte(run, formatWidth, b.Number(297)))
        return false;
    if (b.Number(307) >= 0 && !RealToByte(run, decimals, b.Number(307)))
        return false;
    ValueBuffer value;
    ValueType type = TypeNone;
    TOptionalFont font;
    if (!ShownValueAndFont(run, b, 40, 296, 584, value, type, font))
        return false;
    // ReadFieldOptions may add the not-printed flag afterwards, so the font and bold flags have to
    // be set before it.
    std::uint8_t flags = font.Given ? FieldFontGiven : (b.Byte(583) != 0 ? FieldBold : 0);
    std::optional<COLORREF> text, background;
    if (!ReadFieldOptions(run, b.Text(327), flags, text, background))
        return false;
    // The colours go as pointers to local values, null when the options named none, and are valid
    // only during this call. Unlike those of frames and images, the four position and size numbers
    // are not clamped.
    if (DocumentOperations.AddStyledField != nullptr)
        DocumentOperations.AddStyledField(run, IntegerOf(b.Number(0)), IntegerOf(b.Number(10)), IntegerOf(b.Number(20)),
                                          IntegerOf(b.Number(30)), value, type, formatWidth, decimals, flags,
                                          font.Pointer(), RotationOf(IntegerOf(b.Number(317))),
                                          text ? &*text : nullptr, background ? &*background : nullptr);
    return true;
}

LV_PROCEDURE(ProcImage)
{
    const TBlock b(block, 309);
    std::uint8_t flags = 0;
    // The three bytes are independent switches; any combination of the flags can result.
    if (b.Byte(296) != 0)
        flags |= ImageCentre;
    if (b.Byte(297) != 0)
        flags |= ImageStretch;
    if (b.Byte(298) != 0)
        flags |= ImagePrintOnly;
    if (DocumentOperations.AddImage != nullptr)
        DocumentOperations.AddImage(run, AtLeast(IntegerOf(b.Number(0)), 1), AtLeast(IntegerOf(b.Number(10)), 1),
                                    AtLeast(IntegerOf(b.Number(20)), 1), AtLeast(IntegerOf(b.Number(30)), 1),
                                    b.Text(40), flags, AtLeast(IntegerOf(b.Number(299)), 0));
    return true;
}

LV_PROCEDURE(ProcCopyLines)
{
    const TBlock b(block, 306);
    ShortStr file = TrimShort(b.Text(0));
    // A name of blanks counts as none: the search is skipped and the operation gets an empty file
    // name.
    if (file.Length() > 0) {
        ShortStr named;
        DefaultFileExt(file, LoadResString(TextBlankExtension), named);
        // With no search operation the result is empty, which is treated like a file that was not
        // found.
        file = DocumentOperations.FindBlankFile != nullptr ? DocumentOperations.FindBlankFile(named) : ShortStr();
        if (file.Length() == 0) {
            ShortStr quoted("\"");
            // The message shows the name with its default extension added, the one actually
            // searched for.
            quoted += named.View();
            quoted += "\"";
            ReportDocumentError(run, TextBlankNotFound, quoted);
            return false;
        }
    }
    return DocumentOperations.InsertBlock != nullptr &&
           DocumentOperations.InsertBlock(run, file, AtLeast(IntegerOf(b.Number(256)), 1), IntegerOf(b.Number(266)),
                                          IntegerOf(b.Number(276)), AtLeast(IntegerOf(b.Number(286)), 1),
                                          AtLeast(IntegerOf(b.Number(296)), 1));
}

// Outside a blank the index -1 names the dialog field's enabled state.
LV_PROCEDURE(ProcSetField)
{
    const TBlock b(block, 517);
    ValueBuffer value;
    b.GetValue(0, value);
    const ValueType type = b.Byte(256);
    const ShortStr ident = b.Text(257);
    const std::int32_t index = b.Int(513);
    // Scripts count from 1 and the document from 0, so index 1 is passed as 0. The special index
    // -1 arrives as -2.
    if (DocumentOperations.SetFieldValue != nullptr && DocumentOperations.SetFieldValue(run, ident, index - 1, type, value))
        return true;
    // The enabled state accepts a logical value only; another type fails here and does not go on
    // to SetValue. For other indexes the dialog gets no index at all.
    if (index == -1)
        return type == TypeLogical && DialogFieldOperations.SetEnabled != nullptr &&
               DialogFieldOperations.SetEnabled(run, ident, value.Logical());
    return DialogFieldOperations.SetValue != nullptr && DialogFieldOperations.SetValue(run, ident, value, type);
}

LV_FUNCTION(FnFieldText)
{
    const TBlock b(block, 260);
    const ShortStr ident = b.Text(0);
    const std::int32_t index = b.Int(256);
    ShortStr text;
    bool ok = DocumentOperations.GetFieldText != nullptr && DocumentOperations.GetFieldText(run, ident, index - 1, text);
    // Mirrors ProcSetField: after the document declines, index -1 reads the enabled state, given
    // back as the word for a logical value.
    if (!ok && index == -1) {
        bool enabled = false;
        ok = DialogFieldOperations.GetEnabled != nullptr && DialogFieldOperations.GetEnabled(run, ident, enabled);
        if (ok)
            LogicalWord(enabled, text);
    } else if (!ok) {
        ok = DialogFieldOperations.GetText != nullptr && DialogFieldOperations.GetText(run, ident, text);
    }
    // An answer is set on failure too, an empty text, so value and type are defined whatever is
    // returned.
    AnswerText(value, type, ok ? text : ShortStr());
    return ok;
}

void SplitButtonCaption(const ShortStr& caption, ShortStr& text, ShortStr& image, bool& imageAbove)
{
    text = caption;
    // image is cleared before caption is read, so the two must not be the same object.
    image = ShortStr();
    imageAbove = false;
    std::string_view rest = caption.View();
    if (rest.empty() || rest.front() != '*')
        return;
    // "*^save.bmp*Save" gives image "save.bmp", text "Save" and imageAbove true; without the "^"
    // the flag stays false.
    rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '^') {
        imageAbove = true;
        rest.remove_prefix(1);
    }
    const std::size_t end = rest.find('*');
    image = ShortStr(rest.substr(0, end));
    // With no second star, as in "*save.bmp", everything after the first is the image and the text
    // is empty.
    text = end == std::string_view::npos ? ShortStr() : ShortStr(rest.substr(end + 1));
}

LV_PROCEDURE(ProcButton)
{
    const TBlock b(block, 1068);
    const TOptionalFont font = FontAt(run, b, 1064);
    // An unusable font object stops the button; a font left out passes as valid and reaches
    // AddButton as null.
    if (!font.Valid)
        return false;
    ShortStr caption, image;
    bool imageAbove = false;
    SplitButtonCaption(b.Text(296), caption, image, imageAbove);
    if (DocumentOperations.AddButton != nullptr)
        DocumentOperations.AddButton(run, AtLeast(IntegerOf(b.Number(0)), 1), AtLeast(IntegerOf(b.Number(10)), 1),
                                     AtLeast(IntegerOf(b.Number(20)), 1), AtLeast(IntegerOf(b.Number(30)), 1),
                                     b.Text(40), caption, image, b.Text(552), b.Text(808), imageAbove, font.Pointer());
    return true;
}

LV_PROCEDURE(ProcTextSize)
{
    const TBlock b(block, 268);
    LOGFONTA font{};
    int points = 0;
    // The font is required here: a null pointer fails in the first property lookup, where the
    // placing built-ins would go on without a font.
    if (!FontObjectToLogFont(run, b.Pointer(0), font, points))
        return false;
    long double width = 0, height = 0;
    if (DocumentOperations.TextExtent == nullptr || !DocumentOperations.TextExtent(run, font, b.Text(4), width, height))
        return false;
    ValueBuffer number;
    number.SetNumber(width);
    // The width is stored before the height is looked at, so it stays changed if storing the
    // height fails.
    if (!StoreVariableValue(run, static_cast<TTypedValue*>(b.Pointer(260)), number, TypeNumber))
        return false;
    auto* heightVariable = static_cast<TTypedValue*>(b.Pointer(264));
    // The height variable is optional, and leaving it out is a success.
    if (heightVariable == nullptr)
        return true;
    number.SetNumber(height);
    return StoreVariableValue(run, heightVariable, number, TypeNumber);
}

LV_FUNCTION(FnAztecBarcode)
{
    (void)run;
    const TBlock b(block, 522);
    // Works from the block alone, two texts and a number, and needs no document.
    return AnswerNumber(value, type, MakeAztecBarcode(b.Text(0), b.Text(256), IntegerOf(b.Number(512))));
}
