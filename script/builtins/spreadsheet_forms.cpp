// The spreadsheet procedure's function table and argument form.
#include "script/builtins/spreadsheet_forms.h"

#include <cctype>
#include <memory>
#include <new>

#include "core/item_collection.h"
#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/compile_arguments.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_messages.h"

namespace {

// Describes the 50 spreadsheet functions in one table and uses it to compile, parse and load their
// arguments. Each row has a name resource, a result letter and parameter letters, and
// FunctionArguments walks those letters through whichever argument source it is given. Compiling
// keeps no list and leaves the output to the source; the other two ways collect a list, and
// PutCall hands it to the block. A row's place is its function number, which goes into compiled
// code and is switched on in Run, so rows must not be reordered. FreeSpreadsheetArgs releases the
// list after the call.
constexpr TSpreadsheetFunction Functions[SpreadsheetFunctionCount] = {
    {17470, 'S', ""},       {17471, 'B', "ssss"},  {17472, 'B', "ssss"},     {17473, 0, "s"},
    {17474, 'B', "sss"},    {17573, 'S', "s"},     {17475, 'I', "s"},        {17476, 'I', "ss"},
    {17477, 'S', "si"},     {17478, 'S', "s"},     {17479, 'B', "ss"},       {17480, 'B', "ssi"},
    {17481, 'B', "ss"},     {17482, 'B', "ss"},    {17483, 'B', "sII"},      {17551, 'B', "sii"},
    {17484, 'I', "ss"},     {17485, 'S', "si"},    {17486, 'B', "sif"},      {17487, 'B', "sif"},
    {17488, 'B', "sii"},    {17489, 'B', "sii"},   {17490, 'B', "sii"},      {17491, 'B', "sii"},
    {17492, 'B', "sII"},    {17493, 'B', "sii"},   {17494, 'B', "sSI"},      {17495, 'B', "ssi"},
    {17496, 'S', "s"},      {17497, 'B', "ssU"},   {17498, 'B', "ssub"},     {17499, 'B', "sDT"},
    {17500, 'B', "sdtb"},   {17501, 'B', "sSS+b"}, {17502, 'B', "sss+b"},    {17503, 'B', "sii"},
    {17504, 'B', "sii"},    {17505, 'B', "s"},     {17506, 'B', "s"},        {17507, 'S', "s"},
    {17539, 'B', "sii"},    {17540, 'B', "siissb"}, {17541, 'B', "siiss"},   {17542, 'B', "siio"},
    {17543, 'B', "siissssss"}, {17546, 'B', "sf"}, {17547, 'B', "sii"},      {17548, 'B', "sb"},
    {17549, 'B', "sffff"},  {17550, 'B', "siiii"},
};

constexpr std::size_t SpreadsheetSize = SpreadsheetBlockSize, ResultAt = SpreadsheetResultAt,
                      ArgumentsAt = SpreadsheetArgumentsAt;

// An upper-case letter is a variable the function writes to; a lower-case one is a value it reads.
// In "ssU" the last parameter is an output.
bool IsOutput(char letter) { return std::isupper(static_cast<unsigned char>(letter)) != 0; }

// The function named by the identifier at the lexer position: its number,
// or 0 after the compile error.
std::uint8_t FunctionByName(TScriptContext* module)
{
    ShortStr name;
    if (!ReadIdentifier(module, name, 255))
        return 0;
    for (int i = 0; i < SpreadsheetFunctionCount; ++i)
        if (LoadResString(Functions[i].NameId).View() == name.View())
            return std::uint8_t(i + 1);
    ReportCompileError(module, LoadResString(TextUnknownSpreadsheetFunction) + ": " + name.View());
    return 0;
}

bool AddInput(TItemCollection* list, const ValueBuffer& value, ValueType type)
{
    auto* argument = new (std::nothrow) TSheetArgument;
    if (argument == nullptr)
        return false;
    // The type is kept beside the value because a parameter that accepts anything is known only by
    // what was found.
    argument->Type = type;
    argument->Value = value;
    list->AddItem(argument);
    return true;
}

bool AddOutput(TItemCollection* list, TTypedValue* variable)
{
    // A null variable and a failed allocation both leave argument null and share one failure path.
    auto* argument = variable != nullptr ? new (std::nothrow) TSheetVariableArgument : nullptr;
    if (argument == nullptr)
        return false;
    // Keeps the variable itself and not its value, so that the function can store into it later.
    argument->Target = variable;
    list->AddItem(argument);
    return true;
}

// The result variable and the parameters of the function, one way or the
// other (list is none while compiling); a "," before each.
bool FunctionArguments(TArgumentSource& s, const TSpreadsheetFunction& f, TTypedValue*& result, TItemCollection* list)
{
    result = nullptr;
    // The result variable comes first, before the handle, and is returned separately. It takes no
    // place in the list, so the handle stays at position 0.
    if (f.Result != 0 && (!s.Next() || (result = s.Variable(SheetLetterType(f.Result))) == nullptr))
        return false;
    bool optional = false;
    for (const char* p = f.Parameters; *p != 0; ++p) {
        // The plus sign is no parameter: it makes those after it optional and takes up no
        // position.
        if (*p == '+') {
            optional = true;
            continue;
        }
        // Running out of arguments is success only past the plus sign and only if the source has
        // not failed. A missing required argument returns false.
        if (optional ? !s.MoreWithFlag(nullptr) : !s.Next())
            return !s.Failed() && optional;
        const ValueType type = SheetLetterType(*p);
        if (IsOutput(*p)) {
            TTypedValue* variable = s.Variable(type);
            if (variable == nullptr || (list != nullptr && !AddOutput(list, variable)))
                return false;
            continue;
        }
        ValueBuffer value;
        ValueType found = type;
        // A letter without a type takes any value and records the type found; other letters demand
        // their own type.
        if ((type == TypeNone ? !s.AnyValue(value, found) : !s.Value(value, type)) ||
            (list != nullptr && !AddInput(list, value, found)))
            return false;
    }
    return true;
}

bool PutCall(void* block, std::uint8_t number, TTypedValue* result, TOwnedItemList list)
{
    const TBlock b(block, SpreadsheetSize);
    b.PutByte(0, number);
    b.PutPointer(ResultAt, result);
    // An empty list is stored as null and freed on return. Otherwise release passes ownership to
    // the block, and FreeSpreadsheetArgs must free it.
    b.PutPointer(ArgumentsAt, list && list->Count > 0 ? list.release() : nullptr);
    return true;
}

}  // namespace

const TSpreadsheetFunction* SpreadsheetFunction(int number)
{
    // Numbers count from 1, so anything outside 1 to 50 gives null instead of an index outside the
    // table.
    return number >= 1 && number <= SpreadsheetFunctionCount ? &Functions[number - 1] : nullptr;
}

ValueType SheetLetterType(char letter)
{
    // Case marks only the direction, so it is dropped here. Both f and i are plain numbers at this
    // stage, and letters not listed, such as u, mean any type.
    switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'b': return TypeLogical;
    case 'd': return TypeDate;
    case 'f':
    case 'i': return TypeNumber;
    case 'o': return TypeFont;
    case 's': return TypeString;
    case 't': return TypeTime;
    default: return TypeNone;
    }
}

// "(" function { "," argument } ")".
bool CompileSpreadsheetArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '('))
        return false;
    const std::uint8_t number = FunctionByName(compiler);
    // The number is written ahead of the arguments, because LoadSpreadsheetArgs reads it first to
    // know which parameters follow.
    if (number == 0 || !CodeAppend(code, &number, 1))
        return false;
    TCompileArguments s(compiler, code);
    TTypedValue* result = nullptr;
    return FunctionArguments(s, Functions[number - 1], result, nullptr) && !s.Failed() && ExpectChar(compiler, ')');
}

bool ParseSpreadsheetArgs(TScriptContext* module, void* block)
{
    TConstantArguments s(module);
    if (!s.Open())
        return false;
    const std::uint8_t number = FunctionByName(module);
    TOwnedItemList list = NewItemList();
    TTypedValue* result = nullptr;
    // The test for 0 must come before the table is indexed with number - 1. On any failure the
    // list is still owned here and is freed on return.
    if (number == 0 || !list || !FunctionArguments(s, Functions[number - 1], result, list.get()) || !s.Close())
        return false;
    return PutCall(block, number, result, std::move(list));
}

bool LoadSpreadsheetArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    std::uint8_t number = 0;
    TOwnedItemList list = NewItemList();
    TTypedValue* result = nullptr;
    // The byte from the code is checked against the table before it is used as an index, and the
    // arguments are then read in the order they were compiled.
    if (!list || !s.CodeByte(number) || SpreadsheetFunction(number) == nullptr ||
        !FunctionArguments(s, Functions[number - 1], result, list.get()) || s.Failed())
        return false;
    return PutCall(block, number, result, std::move(list));
}

void FreeSpreadsheetArgs(void* block) { FreeItemListAt(block, SpreadsheetSize, ArgumentsAt); }
