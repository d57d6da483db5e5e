// Argument forms of the script table built-ins.
#include "script/builtins/database_forms.h"

#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/compiler/script_library.h"
#include "core/path_names.h"
#include "script/runtime/name_items.h"
#include "script/runtime/script_module.h"
#include "script/runtime/value_types.h"
#include <memory>

namespace {

// Turns the argument lists of table and server built-ins into blocks with fixed offsets. A form is
// either a set of three functions or one Fill function. In a set, Parse reads values from the
// script text straight into the block, Compile writes expressions and inline bytes to a code
// buffer, and Load reads that code back into the same block layout. Load takes items in the order
// Compile wrote them, so the two must change together. A Fill function walks its arguments once
// over a TArgumentSource and asks it which mode it is in. Heap texts and name lists pass to the
// block once the whole form has been read.
constexpr std::uint16_t OpenTableSize = 513, AddFieldSize = 259;

// A driver word right at the lexer position (no word boundary asked).
std::uint8_t AcceptDriverWord(TScriptContext* module)
{
    // Neither word matching is no error here: the callers take DriverByExtension as the sign that
    // something other than a driver follows, and decide themselves whether that is allowed.
    if (AcceptSymbol(module, LoadResString(TextDriverDbase).View()))
        return 0;
    if (AcceptSymbol(module, LoadResString(TextDriverParadox).View()))
        return 1;
    return DriverByExtension;
}

// Compile, Parse and Load all ask this, so they agree on whether a width stands in the code after
// the type byte. A date or logical field has none.
bool HasWidth(ValueType type) { return type == TypeNumber || type == TypeString; }

// Stands in for an index name that was left out, so that LoadOpenTableArgs finds a second text to
// read in either case.
bool EmitEmptyText(TScriptContext* compiler, TCodeBuffer* code)
{
    ValueBuffer empty;
    return EmitConstant(compiler, code, empty, TypeString);
}

}  // namespace

// "(" table [ "," driver word ] [ "," index ] ")": a "," not followed by a
// driver word introduces the index name.
bool CompileOpenTableArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeString))
        return false;
    std::uint8_t driver = DriverByExtension;
    bool index = false;
    if (AcceptChar(compiler, ',')) {
        driver = AcceptDriverWord(compiler);
        // Without a driver word the comma just taken already introduces the index; after a word a
        // second comma is needed. So table, index gives driver 2 with an index, table, word gives
        // 0 or 1 without one, and table, word, index gives both.
        index = driver == DriverByExtension || AcceptChar(compiler, ',');
    }
    // The table expression is already in the code, so the driver byte lands between the two texts,
    // where the load half expects it.
    if (!CodeAppend(code, &driver, 1))
        return false;
    if (index ? !CompileExpressionOfType(compiler, code, TypeString) : !EmitEmptyText(compiler, code))
        return false;
    return ExpectChar(compiler, ')');
}

bool ParseOpenTableArgs(TScriptContext* module, void* block)
{
    const TBlock b(block, OpenTableSize);
    ValueBuffer value;
    if (!ExpectChar(module, '(') || !ExpectToken(module, value, TypeString))
        return false;
    b.PutText(0, value.Text);
    std::uint8_t driver = DriverByExtension;
    if (AcceptChar(module, ',')) {
        driver = AcceptDriverWord(module);
        // The same decision as in CompileOpenTableArgs, so a script means the same whether it is
        // compiled or read directly.
        if (driver == DriverByExtension || AcceptChar(module, ',')) {
            if (!ExpectToken(module, value, TypeString))
                return false;
            b.PutText(256, value.Text);
        }
    }
    b.PutByte(512, driver);
    return ExpectChar(module, ')');
}

bool LoadOpenTableArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    const TBlock b(block, OpenTableSize);
    ShortStr table, index;
    std::uint8_t driver = 0;
    // All three items go into locals first, and the block is filled after the last check. A driver
    // byte above 2 stands for no known choice and fails the load.
    if (!s.Text(table) || !s.CodeByte(driver) || !s.Text(index) || s.Failed() || driver > DriverByExtension)
        return false;
    b.PutText(0, table);
    b.PutText(256, index);
    b.PutByte(512, driver);
    return true;
}

// "(" field "," type word [ "," width [ "," decimals ] ] ")": numbers and
// strings need the width, numbers may give decimals; the type byte follows
// the name in the code.
bool CompileAddFieldArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeString) ||
        !ExpectChar(compiler, ','))
        return false;
    ValueType type = TypeNone;
    if (!ReadTypeKeyword(compiler, type)) {
        ReportUnexpectedToken(compiler);
        return false;
    }
    const std::uint8_t typeByte = type;
    if (!CodeAppend(code, &typeByte, 1))
        return false;
    // For other types nothing follows the type byte, and the closing bracket must come at once.
    if (HasWidth(type)) {
        if (!ExpectChar(compiler, ',') || !CompileExpressionOfType(compiler, code, TypeNumber))
            return false;
        if (type == TypeNumber) {
            ValueBuffer notGiven;
            notGiven.SetNumber(FieldSizeNotGiven);
            // Decimals left out are written as the constant 255, so a number field has two numbers
            // in the code whatever the script gave. A string field has its width alone.
            if (AcceptChar(compiler, ',') ? !CompileExpressionOfType(compiler, code, TypeNumber)
                                          : !EmitConstant(compiler, code, notGiven, TypeNumber))
                return false;
        }
    }
    return ExpectChar(compiler, ')');
}

bool ParseAddFieldArgs(TScriptContext* module, void* block)
{
    const TBlock b(block, AddFieldSize);
    ValueBuffer value;
    if (!ExpectChar(module, '(') || !ExpectToken(module, value, TypeString) || !ExpectChar(module, ','))
        return false;
    b.PutText(0, value.Text);
    ValueType type = TypeNone;
    if (!ReadTypeKeyword(module, type)) {
        ReportUnexpectedToken(module);
        return false;
    }
    // These stay as they are for whatever the script does not give: a date field ends as 255 and
    // 255, a string of width 20 as 20 and 255.
    std::uint8_t width = FieldSizeNotGiven, decimals = FieldSizeNotGiven;
    if (HasWidth(type)) {
        if (!ExpectChar(module, ',') || !ExpectToken(module, value, TypeNumber) ||
            !RealToByte(module, width, value.Number()))
            return false;
        // Decimals are looked for after a number's width alone; a third value for a string field
        // runs into the check for the closing bracket and fails.
        if (type == TypeNumber && AcceptChar(module, ',') &&
            (!ExpectToken(module, value, TypeNumber) || !RealToByte(module, decimals, value.Number())))
            return false;
    }
    b.PutByte(256, type);
    b.PutByte(257, width);
    b.PutByte(258, decimals);
    return ExpectChar(module, ')');
}

bool LoadAddFieldArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    const TBlock b(block, AddFieldSize);
    ShortStr name;
    std::uint8_t type = 0;
    if (!s.Text(name) || !s.CodeByte(type))
        return false;
    std::uint8_t width = FieldSizeNotGiven, decimals = FieldSizeNotGiven;
    // The type byte alone tells which numbers follow; reading one too many or too few would put
    // the next reads out of step with the code.
    if (HasWidth(type) && !s.Byte(width))
        return false;
    // No test for a missing value is needed, because the compile half wrote 255 in its place, and
    // that is FieldSizeNotGiven.
    if (type == TypeNumber && !s.Byte(decimals))
        return false;
    b.PutText(0, name);
    b.PutByte(256, type);
    b.PutByte(257, width);
    b.PutByte(258, decimals);
    return !s.Failed();
}

namespace {

constexpr std::uint16_t ServerSqlSize = 773, ServerTextSize = 772, ServerLockSize = 780;

// [ "[" data folder [ "," user name ] "]" "," ]: an inline byte says whether
// the prefix is there and another whether the user name follows; left out,
// both stay empty (the defaults of the server).
bool ServerPrefix(TArgumentSource& s, const TBlock& b)
{
    // False can mean that there is no prefix or that reading failed, so Failed() decides whether
    // the form may go on.
    if (!s.OptionalMark('['))
        return !s.Failed();
    ShortStr folder, user;
    // The user name is read when the inline flag says it follows; otherwise the local stays empty
    // and is stored that way.
    if (!s.Text(folder) || (s.MoreWithFlag(nullptr) && !s.Text(user)))
        return false;
    b.PutText(0, folder);
    b.PutText(256, user);
    // The comma after the bracket belongs to the prefix, so the caller goes on at its first own
    // argument with or without one.
    return !s.Failed() && s.Expect(']') && s.Next();
}

// Lock name, lock number and a logical variable after the prefix.
bool LockArguments(TArgumentSource& s, const TBlock& b)
{
    // The opening bracket is taken here but not the closing one, which lets the lock form read one
    // more variable before it closes.
    ShortStr name;
    std::int32_t number = 0;
    if (!s.Open() || !ServerPrefix(s, b) || !s.Text(name) || !s.Next() || !s.Integer(number) || !s.Next())
        return false;
    // The block gets a pointer to the variable, not its value, so the variable has to live as long
    // as the block is in use.
    TTypedValue* granted = s.Variable(TypeLogical);
    if (granted == nullptr)
        return false;
    b.PutText(512, name);
    b.PutInt(768, number);
    b.PutPointer(772, granted);
    return true;
}

}  // namespace

// "(" [prefix] SQL text "," table [ "," driver word ] ")": a "," must be
// followed by a driver word.
bool FillServerSqlForm(TArgumentSource& s, const TBlock& b)
{
    // Once read, the text belongs to this function until PutPointer hands it to the block; the
    // failure path below has to free it.
    char* text = nullptr;
    if (!s.Open() || !ServerPrefix(s, b) || !TextArgument(s, " ", text))
        return false;
    ShortStr table;
    std::uint8_t driver = DriverByExtension;
    bool ok = s.Next() && s.Text(table);
    // The driver word exists in the script text alone. In a compiled run the choice comes from the
    // code through CodeChoice below.
    if (ok && !s.AtRunTime() && AcceptChar(s.Module(), ',')) {
        driver = AcceptDriverWord(s.Module());
        if (driver == DriverByExtension) {
            ReportUnexpectedToken(s.Module());
            ok = false;
        }
    }
    // CodeChoice is called with or without a driver word, so the byte has its place in the code
    // even when the driver is left to the extension. The range check then covers a byte that came
    // from the code.
    ok = ok && s.CodeChoice(driver) && !s.Failed() && driver <= DriverByExtension && s.Close();
    if (!ok) {
        CStrFree(text);
        return false;
    }
    b.PutPointer(512, text);
    b.PutText(516, table);
    b.PutByte(772, driver);
    return true;
}

// "(" [prefix] table [ "," text ] ")": an inline byte says whether the text
// follows.
bool FillServerTextForm(TArgumentSource& s, const TBlock& b)
{
    ShortStr table;
    if (!s.Open() || !ServerPrefix(s, b) || !s.Text(table))
        return false;
    // Stays null when no text is given, and the block then stores null to say so.
    char* text = nullptr;
    if (s.MoreWithFlag(nullptr) && !TextArgument(s, " ", text))
        return false;
    // MoreWithFlag answers false both for no more arguments and for a failed read, so the failure
    // has to be asked for separately. A text already read is freed on the way out.
    if (s.Failed() || !s.Close()) {
        CStrFree(text);
        return false;
    }
    b.PutText(512, table);
    b.PutPointer(768, text);
    return true;
}

// "(" [prefix] lock name "," number "," logical variable [ "," string
// variable ] ")".
bool FillServerLockForm(TArgumentSource& s, const TBlock& b)
{
    if (!LockArguments(s, b))
        return false;
    if (s.MoreWithFlag(nullptr)) {
        TTypedValue* holder = s.Variable(TypeString);
        if (holder == nullptr)
            return false;
        b.PutPointer(776, holder);
    }
    // Failed() comes before Close() because a false answer from MoreWithFlag above may have been
    // an error rather than the end of the list.
    return !s.Failed() && s.Close();
}

// The same without the string variable.
bool FillServerUnlockForm(TArgumentSource& s, const TBlock& b) { return LockArguments(s, b) && s.Close(); }

// [ "(" file name ")" ]: without it the module's source name with the
// extension DBF; an inline byte says which.
bool FillWorkTableFileForm(TArgumentSource& s, const TBlock& b)
{
    // No bracket means the default name, unless the source failed while looking for it.
    if (!s.OptionalOpen()) {
        if (s.Failed())
            return false;
        b.PutText(0, ModuleFileWithExtension(s.Module(), "DBF"));
        return true;
    }
    ShortStr name;
    if (!s.Text(name))
        return false;
    b.PutText(0, name);
    return s.Close();
}

// "(" field name "," template [ "," width [ "," decimals ] ] ")": the
// template's type is the field's; widths and decimals left out or negative
// take the type's defaults.
bool FillWorkTableFieldForm(TArgumentSource& s, const TBlock& b)
{
    constexpr TypeSet FieldTypes = TypeBit(TypeNumber) | TypeBit(TypeString) | TypeBit(TypeDate) | TypeBit(TypeLogical);
    ShortStr name;
    ValueBuffer value;
    ValueType type = TypeNone;
    if (!s.Open() || !s.Text(name) || !s.Next() || !s.AnyValue(value, type))
        return false;
    // The compiled type travels in the code; the run's value must have it.
    std::uint8_t fieldType = type;
    // Outside a compiled run the template's type is checked against the four field types; a
    // compiled run relies on the stored type instead.
    if (!s.AtRunTime() && (TypeBit(type) & FieldTypes) == 0) {
        ReportTypeSetMismatch(s.Module(), FieldTypes);
        return false;
    }
    if (!s.CodeChoice(fieldType))
        return false;
    // An expression may yield another type at run time than it was compiled with: a template
    // compiled as a number that now gives a string is refused, since the field type is already
    // fixed in the code.
    if (s.AtRunTime() && fieldType != type) {
        ReportUnexpectedToken(s.Module());
        return false;
    }
    long double width = -1, decimals = -1;
    // A width left out does not skip the second MoreWithDefault, so both places are passed in the
    // same order when compiling and when running.
    if ((s.MoreWithDefault() && !s.Number(width)) || (s.MoreWithDefault() && !s.Number(decimals)) || !s.Close())
        return false;
    // While merely compiling there are no values to judge, so defaults and range checks wait until
    // there are.
    if (s.HasValues()) {
        if (fieldType == TypeNumber) {
            width = width < 0 ? 15 : width;
            decimals = decimals < 0 ? 0 : decimals;
        } else if (fieldType == TypeString) {
            // A string field without a width takes the length of its template: a template of four
            // characters gives width 4 and no decimals.
            width = width < 0 ? value.Text.Length() : width;
            decimals = decimals < 0 ? 0 : decimals;
        } else {
            // Dates and logicals have a fixed size, so a width or decimals given by the script are
            // overridden here.
            width = fieldType == TypeDate ? 8 : 1;
            decimals = 0;
        }
        // The converted byte is thrown away; the calls serve to refuse sizes that do not fit a
        // byte. The block keeps both as ten-byte numbers, at 513 and 523.
        std::uint8_t check = 0;
        if (!RealToByte(s.Module(), check, width) || !RealToByte(s.Module(), check, decimals))
            return false;
    }
    b.PutText(0, name);
    b.PutValue(256, value);
    b.PutByte(512, fieldType);
    b.PutNumber(513, width);
    b.PutNumber(523, decimals);
    return true;
}

namespace {

// Frees the items and then the list, so an early return from a half-read list leaves nothing
// behind.
struct TNameListFree {
    void operator()(TNameList* list) const
    {
        list->FreeAllItems();
        DisposeObject(list);
    }
};

// The count travels in the code as one byte, and 255 is the most it can hold.
constexpr int MaxNames = 255;

}  // namespace

// "(" name { "," name } ")": a count byte, then the names.
bool CompileNameListArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '('))
        return false;
    // The count must stand before the names but is known after the last of them, so the names are
    // compiled into a side buffer and appended behind the count byte.
    TOwnedCodeBuffer side = NewSideCodeBuffer();
    if (!side)
        return false;
    int count = 0;
    do {
        // Tested before the next name is compiled: 255 names pass and the 256th is refused, as the
        // count byte would otherwise wrap to 0.
        if (count == MaxNames) {
            ReportUnexpectedToken(compiler);
            return false;
        }
        if (!CompileExpressionOfType(compiler, side.get(), TypeString))
            return false;
        ++count;
    } while (AcceptChar(compiler, ','));
    const std::uint8_t counted = std::uint8_t(count);
    return CodeAppend(code, &counted, 1) && CodeAppendBuffer(side.get(), code) && ExpectChar(compiler, ')');
}

bool ParseNameListArgs(TScriptContext* module, void* block)
{
    std::unique_ptr<TNameList, TNameListFree> list(new (std::nothrow) TNameList(5, 5));
    if (!list || !ExpectChar(module, '('))
        return false;
    ValueBuffer value;
    do {
        if (list->Count == MaxNames) {
            ReportUnexpectedToken(module);
            return false;
        }
        TNameItem* item = ExpectToken(module, value, TypeString) ? CreateNameItem(value.Text.View()) : nullptr;
        if (item == nullptr)
            return false;
        list->AddItem(item);
    } while (AcceptChar(module, ','));
    if (!ExpectChar(module, ')'))
        return false;
    // Ownership moves to the block after the closing bracket has been seen; until then the list is
    // freed on any failure. FreeNameListArgs takes it back from there.
    TBlock(block, 4).PutPointer(0, list.release());
    return true;
}

bool LoadNameListArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    std::uint8_t count = 0;
    std::unique_ptr<TNameList, TNameListFree> list(new (std::nothrow) TNameList(5, 5));
    if (!list || !s.CodeByte(count))
        return false;
    // The count byte is the sole end mark of the names, so exactly that many texts are taken from
    // the run.
    for (int i = 0; i < count; ++i) {
        ShortStr name;
        TNameItem* item = s.Text(name) ? CreateNameItem(name.View()) : nullptr;
        if (item == nullptr)
            return false;
        list->AddItem(item);
    }
    TBlock(block, 4).PutPointer(0, list.release());
    return true;
}

void FreeNameListArgs(void* block)
{
    const TBlock b(block, 4);
    // The list is freed when this pointer leaves scope. Clearing the slot makes a second call
    // harmless, as a null pointer is not passed to the deleter.
    std::unique_ptr<TNameList, TNameListFree> list(static_cast<TNameList*>(b.Pointer(0)));
    b.PutPointer(0, nullptr);
}
