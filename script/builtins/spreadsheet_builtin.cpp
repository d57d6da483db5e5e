// The spreadsheet procedure: the 50 functions over the run's binding of
// lvsheet's spreadsheet interface. An export's refusal only makes the
// logical result false (the script reads why with the error function);
// a missing or mistyped argument fails the call.
#include <cstring>
#include <string>

#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/font_object.h"
#include "script/builtins/spreadsheet_calls.h"
#include "script/builtins/spreadsheet_forms.h"
#include "script/builtins/spreadsheet_texts.h"
#include "script/compiler/constants.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "script/runtime/text_lines.h"
#include "accounting/typed_value.h"

namespace {

// Runs one call of the script's spreadsheet procedure against the bound spreadsheet library.
// ProcSpreadsheet takes the function number, the result variable and the argument list out of the
// block, reads the handle's name and passes a TCall to Run, which switches on the number. Each
// branch reads its arguments by position, makes the library call and stores the answer. A refusal
// by the library still returns true, while a bad argument or a failed store returns false. Numbers
// and positions follow the Functions table in spreadsheet_forms.cpp, so the two must change
// together.
constexpr std::uint16_t TextBadBorder = 15375;
constexpr std::uint16_t FontFace = 17151, FontSize = 22237, FontBold = 22238, FontItalic = 22239;

// Entry kinds and operations of the interface.
constexpr int KindSheet = 1, KindColumn = 2, KindRow = 3;
constexpr int EntryInsert = 1, EntryDelete = 2;
// Each area operation fixes which record DoAreaOperation gets behind its untyped pointer:
// alignment, colours, font and borders have their own struct, and the union passes null. The
// compiler can't check that pairing, so a new operation must be matched to its record by hand.
constexpr unsigned AreaUnion = 1, AreaAlignment = 2, AreaColours = 3, AreaFont = 4, AreaBorders = 5;
// The same pairing holds for pages: scale points to a double, orientation to a single byte, and
// margins, fit and titles to their structs.
constexpr unsigned PageScale = 1, PageOrientation = 2, PageMargins = 3, PageFit = 4, PageTitles = 5;

// One call: the run, the binding, the handle's name and the arguments
// after it (p1 is position 1 of the list).
struct TCall {
    TScriptContext* Run;
    TSpreadsheetCalls& Sheets;
    // Null for function 4, the one table row without a result letter, so that function must not
    // try to store a result.
    TTypedValue* Result;
    // Null when the function has no parameters, since PutCall stores no empty list. Otherwise
    // position 0 is the handle's name.
    TItemCollection* List;
    // Filled after the handle argument has been read; function 1 leaves it empty because it is the
    // call that makes a handle.
    std::string Handle;

    // Positions count the parameter letters of the function's table row: with "sif" the handle is
    // 0, the whole number 1 and the real 2. Null or false means the argument could not be read,
    // and the callers then return false before they reach the library.
    const char* Text(int p) { return SheetArgumentText(Run, List, p); }
    bool Int(int p, std::int32_t& out) { return SheetArgumentNumber(Run, List, p, out); }
    bool Real(int p, double& out) { return SheetArgumentReal(Run, List, p, out); }
    bool Logical(int p, bool& out) { return SheetArgumentLogical(Run, List, p, out); }
    bool Path(int p, std::string& out) { return SheetArgumentPath(Run, List, p, out); }
    TTypedValue* Variable(int p) { return SheetArgumentVariable(Run, List, p); }
    // Tells an omitted optional argument from a given one. For "sSS+b" without the flag the list
    // holds 3 items, so position 3 fails the test 3 < 3.
    bool Given(int p) const { return List != nullptr && p < List->Count; }

    // Texts into text lines replace their lines; elsewhere a string cut at
    // 255 (a null text is the empty string).
    bool StoreText(TTypedValue* variable, const char* text)
    {
        if (variable == nullptr)
            return false;
        // A string_view can't be built from a null pointer, so a null text is turned into an empty
        // view first.
        const std::string_view view = text != nullptr ? std::string_view(text) : std::string_view();
        // Text lines are changed in place through the object the variable holds, so the 255 limit
        // of the string branch below does not apply to them.
        if (variable->Type == TypeTextLines) {
            ValueBuffer value;
            ValueType type = TypeNone;
            variable->GetValue(value, type);
            if (value.Object() == nullptr)
                return false;
            TextObjectFromPChar(static_cast<TTextVariable*>(value.Object()), view);
            return true;
        }
        ValueBuffer value;
        // A text of 300 characters is stored as its first 255; substr leaves a shorter one whole.
        value.SetText(view.substr(0, 255));
        return StoreVariableValue(Run, variable, value, TypeString);
    }
    bool StoreNumber(TTypedValue* variable, long double number)
    {
        ValueBuffer value;
        value.SetNumber(number);
        // The null test has to come first: the short circuit keeps a null variable away from
        // StoreVariableValue.
        return variable != nullptr && StoreVariableValue(Run, variable, value, TypeNumber);
    }
    bool StoreLogical(TTypedValue* variable, bool b)
    {
        ValueBuffer value;
        value.SetLogical(b);
        return variable != nullptr && StoreVariableValue(Run, variable, value, TypeLogical);
    }
    bool StoreDate(TTypedValue* variable, const tblx::ss_date& date)
    {
        ValueBuffer value;
        // EncodeDayNumber takes day, month, year, the reverse of the field order in ss_date, so
        // the fields are passed by name.
        value.SetDate(EncodeDayNumber(date.day, date.month, date.year));
        return variable != nullptr && StoreVariableValue(Run, variable, value, TypeDate);
    }
    bool StoreTime(TTypedValue* variable, int hour, int minute, int second)
    {
        ValueBuffer value;
        // Only the low byte of each part reaches PartsToSeconds.
        value.SetTime(PartsToSeconds(hour & 0xFF, minute & 0xFF, second & 0xFF));
        return variable != nullptr && StoreVariableValue(Run, variable, value, TypeTime);
    }
    // The library answers 0 for success. The return value says only whether the result could be
    // stored, so a refused operation puts false in the script's variable and the run goes on.
    bool Ok(int answer) { return StoreLogical(Result, answer == 0); }
};

tblx::ss_date DateRecord(DayNumber day)
{
    tblx::ss_date date{};
    // Fills the fields in place, so the record needs no second copy step; the order here is day,
    // month, year.
    DecodeDayNumber(day, date.day, date.month, date.year);
    return date;
}

tblx::ss_time TimeRecord(DaySeconds seconds)
{
    tblx::ss_time time{};
    SecondsToParts(seconds, time.hour, time.minute, time.second);
    return time;
}

bool InvalidContentType(TScriptContext* run)
{
    // Returns false so that callers can report and fail in one return statement.
    ReportRuntimeErrorText(run, "Invalid content type");
    return false;
}

// Function 30: the current cell's value of the letter's type into p2.
bool ReadCell(TCall& c)
{
    // The letter chooses how the library's untyped answer is read back, so it is fetched first;
    // without it the target variable is not looked up.
    const char* letter = c.Text(1);
    TTypedValue* target = letter != nullptr ? c.Variable(2) : nullptr;
    if (target == nullptr)
        return false;
    const int type = SheetContentType(letter);
    // A timestamp holds a date and a time and can't go into one variable. Function 32 reads it
    // into two.
    if (type == tblx::kContentTimestamp)
        return InvalidContentType(c.Run);
    const void* value = c.Sheets.GetCurCellContentPtr(c.Handle, unsigned(type));
    // The result is stored before the target, and it is true only when the library returned a
    // value.
    if (!c.StoreLogical(c.Result, value != nullptr))
        return false;
    // No value is a normal outcome: the result is already false, the target keeps its old content
    // and the call succeeds.
    if (value == nullptr)
        return true;
    // Each case must cast to the type the library was asked for. Whole numbers and logicals are
    // both read as 32-bit integers.
    switch (type) {
    case tblx::kContentText:
    case tblx::kContentFormula: return c.StoreText(target, static_cast<const char*>(value));
    case tblx::kContentDouble: return c.StoreNumber(target, *static_cast<const double*>(value));
    case tblx::kContentInt: return c.StoreNumber(target, *static_cast<const std::int32_t*>(value));
    case tblx::kContentDate: return c.StoreDate(target, *static_cast<const tblx::ss_date*>(value));
    case tblx::kContentTime: {
        const auto* time = static_cast<const tblx::ss_time*>(value);
        return c.StoreTime(target, time->hour, time->minute, time->second);
    }
    case tblx::kContentBool: return c.StoreLogical(target, *static_cast<const std::int32_t*>(value) != 0);
    // For a type with no value to copy, the result stays true and the target is left alone.
    default: return true;
    }
}

// Function 31: p2 converted by the letter's type into the current cell.
bool WriteCell(TCall& c)
{
    const char* letter = c.Text(1);
    if (letter == nullptr)
        return false;
    const int type = SheetContentType(letter);
    // The value is taken as a generic argument because its table letter accepts any type; the
    // content type decides below which conversion it has to pass.
    TSheetArgument* argument = SheetArgumentAt(c.Run, c.List, 2);
    bool flag = false;
    if (argument == nullptr || !c.Logical(3, flag))
        return false;
    // These locals stand outside the switch because pointer may refer to one of them, and they
    // must still exist when SetCurCellContent is called at the end.
    const void* pointer = nullptr;
    double real = 0;
    std::int32_t whole = 0;
    tblx::ss_date date{};
    tblx::ss_time time{};
    switch (type) {
    // With no content type the pointer stays null, and the argument's value is not converted or
    // used.
    case tblx::kContentNone: break;
    case tblx::kContentText:
    case tblx::kContentFormula:
        // The text is passed by pointer without the 255 cut that StoreText makes. The argument
        // belongs to the call's list, which outlives this function.
        if ((pointer = argument->Text(c.Run)) == nullptr)
            return false;
        break;
    case tblx::kContentDouble:
        if (!argument->Real(c.Run, real))
            return false;
        pointer = &real;
        break;
    case tblx::kContentInt:
        if (!argument->Integer(c.Run, whole))
            return false;
        pointer = &whole;
        break;
    case tblx::kContentDate: {
        DayNumber day = 0;
        if (!argument->Date(c.Run, day))
            return false;
        date = DateRecord(day);
        pointer = &date;
        break;
    }
    case tblx::kContentTime: {
        DaySeconds seconds = 0;
        if (!argument->Time(c.Run, seconds))
            return false;
        time = TimeRecord(seconds);
        pointer = &time;
        break;
    }
    case tblx::kContentBool: {
        bool b = false;
        if (!argument->Logical(c.Run, b))
            return false;
        // The library takes a logical as a 32-bit 0 or 1, so it shares the whole-number variable,
        // not the one-byte bool.
        whole = b ? 1 : 0;
        pointer = &whole;
        break;
    }
    // Timestamps end here as well; function 33 writes them from a separate date and time.
    default: return InvalidContentType(c.Run);
    }
    // The flag is handed on as 1 or 0, and the pointer's target always matches the type sent
    // beside it.
    return c.Ok(c.Sheets.SetCurCellContent(c.Handle, unsigned(type), pointer, flag ? 1 : 0));
}

// Function 32: the current cell as a date and a time.
bool ReadDateTime(TCall& c)
{
    // Both variables are resolved before the cell is read, so a bad second argument fails the call
    // with nothing stored.
    TTypedValue* date = c.Variable(1);
    TTypedValue* time = date != nullptr ? c.Variable(2) : nullptr;
    if (time == nullptr)
        return false;
    const auto* value =
        static_cast<const tblx::ss_timestamp*>(c.Sheets.GetCurCellContentPtr(c.Handle, tblx::kContentTimestamp));
    if (!c.StoreLogical(c.Result, value != nullptr))
        return false;
    // An empty answer ends successfully with the result false and both variables untouched.
    // Otherwise the timestamp is split, with ss_date built in its own field order of year, month,
    // day.
    return value == nullptr ||
           (c.StoreDate(date, tblx::ss_date{value->year, value->month, value->day}) &&
            c.StoreTime(time, value->hour, value->minute, value->second));
}

// Function 33.
bool WriteDateTime(TCall& c)
{
    DayNumber day = 0;
    DaySeconds seconds = 0;
    bool flag = false;
    // Everything is read before the library is called, so a bad argument leaves the cell as it
    // was.
    if (!SheetArgumentDate(c.Run, c.List, 1, day) || !SheetArgumentTime(c.Run, c.List, 2, seconds) ||
        !c.Logical(3, flag))
        return false;
    const tblx::ss_date date = DateRecord(day);
    const tblx::ss_time time = TimeRecord(seconds);
    // Joins the two records into one timestamp; the last field is 0 because the script's time is
    // counted in whole seconds.
    const tblx::ss_timestamp stamp{date.year, date.month, date.day, time.hour, time.minute, time.second, 0};
    return c.Ok(c.Sheets.SetCurCellContent(c.Handle, tblx::kContentTimestamp, &stamp, flag ? 1 : 0));
}

// The optional flag of functions 34 and 35: false when left out.
bool OptionalFlag(TCall& c, int p, bool& flag)
{
    // Set before the test, so the caller has a defined value when the argument is left out. A flag
    // that is given but can't be read still fails the call.
    flag = false;
    return !c.Given(p) || c.Logical(p, flag);
}

bool Colour(TCall& c, int p, std::uint32_t& colour, bool& given)
{
    const char* text = c.Text(p);
    if (text == nullptr)
        return false;
    // An empty text is valid and means that this colour is not given, so given is false and colour
    // keeps its value. Any other text has to parse as a colour or the call fails.
    given = *text != '\0';
    return !given || ParseRgbText(c.Run, ShortStr(text), colour);
}

// Width and height sit at positions 1 and 2 in every function that calls this, so the arguments
// specific to an operation start at 3.
bool AreaSize(TCall& c, std::int32_t& width, std::int32_t& height) { return c.Int(1, width) && c.Int(2, height); }

bool Alignment(TCall& c)
{
    std::int32_t width = 0, height = 0;
    const char* horizontal = nullptr;
    const char* vertical = nullptr;
    bool wrap = false;
    // The assignments inside the condition run left to right and stop at the first failure, so the
    // texts below are known not to be null.
    if (!AreaSize(c, width, height) || (horizontal = c.Text(3)) == nullptr || (vertical = c.Text(4)) == nullptr ||
        !c.Logical(5, wrap))
        return false;
    tblx::ss_alignment record{};
    record.horizontal = SheetHorizontalAlignment(horizontal);
    record.vertical = SheetVerticalAlignment(vertical);
    record.flags = wrap ? 1 : 0;
    return c.Ok(c.Sheets.DoAreaOperation(c.Handle, width, height, AreaAlignment, &record));
}

bool Colours(TCall& c)
{
    std::int32_t width = 0, height = 0;
    std::uint32_t text = 0, back = 0;
    bool textGiven = false, backGiven = false;
    if (!AreaSize(c, width, height) || !Colour(c, 3, text, textGiven) || !Colour(c, 4, back, backGiven))
        return false;
    tblx::ss_colors record{};
    // The flags tell the library which fields count. With only a text colour given, the background
    // bit stays clear and its field stays 0, so that 0 is not presented as a colour.
    if (textGiven) {
        record.flags |= tblx::kColorText;
        record.text = text;
    }
    if (backGiven) {
        record.flags |= tblx::kColorBackground;
        record.background = back;
    }
    return c.Ok(c.Sheets.DoAreaOperation(c.Handle, width, height, AreaColours, &record));
}

bool FontProperty(TObjectVariable* font, std::uint16_t name, ValueBuffer& value, ValueType& type)
{
    // Properties are looked up by name, and the name comes from the string resource with this
    // number.
    return FindObjectProperty(font, LoadResString(name).View(), value, type);
}

bool Font(TCall& c)
{
    std::int32_t width = 0, height = 0;
    if (!AreaSize(c, width, height))
        return false;
    auto* font = static_cast<TObjectVariable*>(SheetArgumentObject(c.Run, c.List, 3));
    if (font == nullptr)
        return false;
    ValueBuffer face, size, bold, italic, charset;
    ValueType type = TypeNone;
    // All five properties must be found, or nothing is applied.
    if (!FontProperty(font, FontFace, face, type) || !FontProperty(font, FontSize, size, type) ||
        !FontProperty(font, FontBold, bold, type) || !FontProperty(font, FontItalic, italic, type) ||
        !FontProperty(font, TextFontCharSet, charset, type))
        return false;
    // The short string has no terminator of its own. At most 255 characters go into 256 zeroed
    // bytes, so at least one zero remains at the end.
    char faceName[256] = {};
    std::memcpy(faceName, face.Text.View().data(), face.Text.View().size());
    // A negative character set keeps this 1; zero or more must fit a byte, or RealToByte fails the
    // call.
    std::uint8_t charsetByte = 1;
    if (charset.Number() >= 0 && !RealToByte(c.Run, charsetByte, charset.Number()))
        return false;
    tblx::ss_fontA record{};
    constexpr std::uint32_t ColourNotSet = 0xAAAAAAAA;
    // Puts the pattern in the four bytes that follow the face pointer. It is written before the
    // named fields, so they are set last.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + sizeof record.face, &ColourNotSet, 4);
    // The record only points at faceName, so the buffer has to live until DoAreaOperation returns.
    record.face = faceName;
    record.height = static_cast<double>(size.Number());
    record.bold = bold.Raw[0];
    record.italic = italic.Raw[0];
    record.charset = charsetByte;
    return c.Ok(c.Sheets.DoAreaOperation(c.Handle, width, height, AreaFont, &record));
}

bool Borders(TCall& c)
{
    std::int32_t width = 0, height = 0;
    if (!AreaSize(c, width, height))
        return false;
    tblx::ss_border lines[6];
    // The six border texts are positions 3 to 8. All are parsed before the library call, so one
    // bad text leaves the whole area unchanged.
    for (int i = 0; i < 6; ++i) {
        // Starting values for SheetBorderFromText, which gets the record to fill in.
        lines[i] = tblx::ss_border{0, 1, 0};
        const char* text = c.Text(3 + i);
        if (text == nullptr)
            return false;
        // The message quotes the text that was refused, so the script's author can tell which of
        // the six is wrong.
        if (!SheetBorderFromText(text, lines[i])) {
            ShortStr message = LoadResString(TextBadBorder);
            message.Append(" \"");
            message.Append(text);
            message.Append('"');
            ReportRuntimeError(c.Run, message);
            return false;
        }
    }
    tblx::ss_borders record{lines[0], lines[1], lines[2], lines[3], lines[4], lines[5]};
    return c.Ok(c.Sheets.DoAreaOperation(c.Handle, width, height, AreaBorders, &record));
}

bool PageRecord(TCall& c, unsigned operation, const void* record)
{
    // The operation and the record's type must agree, as the pointer carries no type.
    return c.Ok(c.Sheets.DoPageOperation(c.Handle, operation, record));
}

bool EntryOperation(TCall& c, int operation, int kind)
{
    std::int32_t index = 0, count = 0;
    // Only the index is shifted. A script's index 3 with count 2 becomes index 2 with count 2.
    return c.Int(1, index) && c.Int(2, count) &&
           c.Ok(c.Sheets.DoEntryOperation(c.Handle, operation, kind, index - 1, count));
}

bool OpenArray(TCall& c, int mode)
{
    std::int32_t width = 0, height = 0;
    return AreaSize(c, width, height) && c.Ok(c.Sheets.OpenCellArray(c.Handle, width, height, mode));
}

bool DocumentCall(TCall& c, bool create)
{
    const char* app = c.Text(1);
    std::string path;
    // The arguments are read in order, and a failure in any of them leaves options null, so the
    // single test below covers all three.
    const char* options = app != nullptr && c.Path(2, path) ? c.Text(3) : nullptr;
    if (options == nullptr)
        return false;
    return c.Ok(create ? c.Sheets.CreateDoc(c.Handle, app, path.c_str(), options)
                       : c.Sheets.OpenDoc(c.Handle, app, path.c_str(), options));
}

bool Run(TCall& c, int number)
{
    TSpreadsheetCalls& s = c.Sheets;
    const std::string& h = c.Handle;
    const char* text = nullptr;
    std::int32_t a = 0, b = 0;
    double x = 0;
    // The numbers are positions in the Functions table, counted from 1. Number 1 is missing here
    // because ProcSpreadsheet handles it before a handle is read.
    switch (number) {
    case 2: return DocumentCall(c, true);
    case 3: return DocumentCall(c, false);
    case 4: s.Dealloc(h); return true;
    case 5: {
        std::string path;
        return c.Path(1, path) && (text = c.Text(2)) != nullptr && c.Ok(s.SaveDoc(h, path.c_str(), text));
    }
    case 6: return c.StoreText(c.Result, s.GetCurApp(h));
    case 7: return c.StoreNumber(c.Result, s.GetSheetCount(h));
    // The library's position is counted from 0 and the script's from 1, so 0 is stored as 1 and an
    // answer of -1 as 0.
    case 8: return (text = c.Text(1)) != nullptr && c.StoreNumber(c.Result, s.GetEntryPos(h, KindSheet, text) + 1.0L);
    // The reverse shift: the script's sheet 1 is the library's index 0. A null name is stored as
    // an empty string.
    case 9: return c.Int(1, a) && c.StoreText(c.Result, s.GetEntryName(h, KindSheet, a - 1));
    case 10: return c.StoreText(c.Result, s.GetCurSheet(h));
    case 11: return (text = c.Text(1)) != nullptr && c.Ok(s.SetCurSheet(h, text));
    // The position is passed on as given, without the shift used for entry indexes.
    case 12: return (text = c.Text(1)) != nullptr && c.Int(2, a) && c.Ok(s.InsertSheet(h, text, a));
    case 13: return (text = c.Text(1)) != nullptr && c.Ok(s.RemoveSheet(h, text));
    case 14: return (text = c.Text(1)) != nullptr && c.Ok(s.RenameCurSheet(h, text));
    case 15: {
        TTypedValue* width = c.Variable(1);
        TTypedValue* height = width != nullptr ? c.Variable(2) : nullptr;
        if (height == nullptr)
            return false;
        int cx = 0, cy = 0;
        // The sizes are counts and need no shift. On a refusal only the result is set, and the two
        // variables keep their content.
        const bool ok = s.GetCurSheetSize(h, &cx, &cy) == 0;
        return c.StoreLogical(c.Result, ok) && (!ok || (c.StoreNumber(width, cx) && c.StoreNumber(height, cy)));
    }
    case 16: return c.Int(1, a) && c.Int(2, b) && c.Ok(s.FreezeCurSheet(h, a, b));
    case 17: return (text = c.Text(1)) != nullptr && c.StoreNumber(c.Result, s.GetEntryPos(h, KindColumn, text) + 1.0L);
    case 18: return c.Int(1, a) && c.StoreText(c.Result, s.GetEntryName(h, KindColumn, a - 1));
    case 19: return c.Int(1, a) && c.Real(2, x) && c.Ok(s.SetEntryExtent(h, KindColumn, a - 1, x));
    case 20: return c.Int(1, a) && c.Real(2, x) && c.Ok(s.SetEntryExtent(h, KindRow, a - 1, x));
    case 21: return EntryOperation(c, EntryInsert, KindColumn);
    case 22: return EntryOperation(c, EntryInsert, KindRow);
    case 23: return EntryOperation(c, EntryDelete, KindColumn);
    case 24: return EntryOperation(c, EntryDelete, KindRow);
    case 25: {
        TTypedValue* column = c.Variable(1);
        TTypedValue* row = column != nullptr ? c.Variable(2) : nullptr;
        if (row == nullptr)
            return false;
        int cx = -1, cy = -1;
        const bool ok = s.GetCurCellXY(h, &cx, &cy) == 0;
        // Both coordinates move from 0-based to 1-based, so the library's cell 0, 0 reaches the
        // script as 1, 1.
        return c.StoreLogical(c.Result, ok) &&
               (!ok || (c.StoreNumber(column, cx + 1.0L) && c.StoreNumber(row, cy + 1.0L)));
    }
    case 26: return c.Int(1, a) && c.Int(2, b) && c.Ok(s.SetCurCellByXY(h, a - 1, b - 1));
    case 27: {
        TTypedValue* letters = c.Variable(1);
        TTypedValue* row = letters != nullptr ? c.Variable(2) : nullptr;
        if (row == nullptr)
            return false;
        int y = -1;
        // The column comes back as letters and only the row as a number, so only the row is
        // shifted.
        const char* answer = s.GetCurCellAY(h, &y);
        return c.StoreLogical(c.Result, answer != nullptr) &&
               (answer == nullptr || (c.StoreText(letters, answer) && c.StoreNumber(row, y + 1.0L)));
    }
    case 28: return (text = c.Text(1)) != nullptr && c.Int(2, a) && c.Ok(s.SetCurCellByAY(h, text, a - 1));
    case 29: {
        // StoreText needs a terminated text, which the std::string provides for the duration of
        // the store.
        const std::string letter(SheetContentLetter(s.GetCurCellContentType(h)));
        return c.StoreText(c.Result, letter.c_str());
    }
    case 30: return ReadCell(c);
    case 31: return WriteCell(c);
    case 32: return ReadDateTime(c);
    case 33: return WriteDateTime(c);
    case 34: {
        TTypedValue* letter = c.Variable(1);
        TTypedValue* format = letter != nullptr ? c.Variable(2) : nullptr;
        bool flag = false;
        // The optional flag is read before the library call, since it is one of that call's
        // arguments.
        if (format == nullptr || !OptionalFlag(c, 3, flag))
            return false;
        int kind = 0;
        const char* answer = s.GetCurCellFormat(h, &kind, flag ? 1 : 0);
        if (!c.StoreLogical(c.Result, answer != nullptr))
            return false;
        const std::string kindLetter(SheetContentLetter(kind));
        return answer == nullptr || (c.StoreText(letter, kindLetter.c_str()) && c.StoreText(format, answer));
    }
    case 35: {
        const char* letter = c.Text(1);
        const char* format = letter != nullptr ? c.Text(2) : nullptr;
        bool flag = false;
        return format != nullptr && OptionalFlag(c, 3, flag) &&
               c.Ok(s.SetCurCellFormat(h, SheetContentType(letter), format, flag ? 1 : 0));
    }
    // Functions 36 and 37 open an array with mode 1 or 2; functions 38 and 39 close it with mode 2
    // or 0.
    case 36: return OpenArray(c, 1);
    case 37: return OpenArray(c, 2);
    case 38: return c.Ok(s.CloseCellArray(h, 2));
    case 39: return c.Ok(s.CloseCellArray(h, 0));
    case 40: return c.StoreText(c.Result, s.GetLastError(h));
    case 41: return AreaSize(c, a, b) && c.Ok(s.DoAreaOperation(h, a, b, AreaUnion, nullptr));
    case 42: return Alignment(c);
    case 43: return Colours(c);
    case 44: return Font(c);
    case 45: return Borders(c);
    case 46: return c.Real(1, x) && PageRecord(c, PageScale, &x);
    case 47: {
        tblx::ss_fit_to_pages fit{};
        // The numbers are read straight into the record, which is sent only if both succeed.
        return c.Int(1, fit.wide) && c.Int(2, fit.tall) && PageRecord(c, PageFit, &fit);
    }
    case 48: {
        bool landscape = false;
        if (!c.Logical(1, landscape))
            return false;
        // The operation reads a single byte through the pointer, hence the explicit one-byte
        // variable.
        const std::uint8_t value = landscape ? 1 : 0;
        return PageRecord(c, PageOrientation, &value);
    }
    case 49: {
        tblx::ss_margins margins{};
        return c.Real(1, margins.left) && c.Real(2, margins.top) && c.Real(3, margins.right) &&
               c.Real(4, margins.bottom) && PageRecord(c, PageMargins, &margins);
    }
    case 50: {
        tblx::ss_print_titles titles{};
        if (!c.Int(1, titles.x) || !c.Int(2, titles.y) || !c.Int(3, titles.cx) || !c.Int(4, titles.cy))
            return false;
        // The starting column and row become 0-based, while cx and cy are passed on unchanged: 1,
        // 1, 2, 3 is sent as 0, 0, 2, 3.
        --titles.x;
        --titles.y;
        return PageRecord(c, PageTitles, &titles);
    }
    default: return false;
    }
}

struct TListOwner {
    void* Block;
    // Runs on every way out of ProcSpreadsheet, so the early returns there need no cleanup of
    // their own.
    ~TListOwner() { FreeSpreadsheetArgs(Block); }
};

}  // namespace

bool ProcSpreadsheet(TScriptContext* run, void* block)
{
    // Declared first and so destroyed last: the argument texts that the call points into remain
    // valid until the function has finished.
    const TListOwner owner{block};
    const TBlock b(block, SpreadsheetBlockSize);
    TRunState* state = GetRunState(run);
    // The run state holds the interface under a more general type. A null state, no interface or
    // one of another type all end in the same error.
    auto* sheets = state != nullptr ? dynamic_cast<TSpreadsheetCalls*>(GetSpreadsheetApi(state)) : nullptr;
    if (sheets == nullptr) {
        ReportRuntimeErrorText(run, "SpreadSheet API not loaded");
        return false;
    }
    const int number = b.Byte(0);
    // Checked before any argument is read, because the number decides what the list must contain.
    if (SpreadsheetFunction(number) == nullptr)
        return false;
    TCall call{run, *sheets, static_cast<TTypedValue*>(b.Pointer(SpreadsheetResultAt)),
               static_cast<TItemCollection*>(b.Pointer(SpreadsheetArgumentsAt)), {}};
    // Creating a handle is the only function without a handle argument, so it must be served
    // before position 0 is read. The temporary string lives until StoreText has returned.
    if (number == 1)
        return call.StoreText(call.Result, sheets->Alloc().c_str());
    const char* handle = SheetArgumentText(run, call.List, 0);
    if (handle == nullptr)
        return false;
    call.Handle = handle;
    return Run(call, number);
}
