// The field list of a table to create and the conditions of a search.
#include "script/builtins/table_list_forms.h"

#include <memory>
#include <new>

#include "core/item_collection.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/compile_arguments.h"
#include "script/builtins/database_forms.h"
#include "script/builtins/field_info.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/compiler/script_library.h"
#include "script/runtime/script_messages.h"

namespace {

// Handles two list-carrying argument forms, each in three ways: compiling the source into code,
// loading the arguments back from that code at run time, and parsing constants straight from the
// source into a block. Compiler and loader must agree on the order and number of items, since the
// code carries no marks between them. Parser and loader build the same list and hand it to the
// block as their last step, so a failure on the way frees the list and leaves the block unchanged.
// The block then owns the list until the matching free function disposes of it.
constexpr std::uint16_t CreateTableSize = 260, ConditionsSize = 4;
// The table name fills the first 256 bytes and the list pointer the last 4 of the 260.
constexpr std::size_t CreateTableListAt = 256;

bool IsFieldType(ValueType type)
{
    return type == TypeNumber || type == TypeString || type == TypeDate || type == TypeLogical || type == TypeTime;
}

// Compiler, parser and loader all ask this to decide whether a width follows the type, so a change
// here changes the code format as well.
bool HasWidth(ValueType type) { return type == TypeNumber || type == TypeString; }

constexpr TypeSet FieldTypes = TypeBit(TypeNumber) | TypeBit(TypeString) | TypeBit(TypeDate) | TypeBit(TypeLogical) |
                               TypeBit(TypeTime);

// The type word of a field: one of the five field types.
bool FieldTypeWord(TScriptContext* module, ValueType& type)
{
    type = TypeNone;
    if (!ReadTypeKeyword(module, type)) {
        ReportUnexpectedToken(module);
        return false;
    }
    if (!IsFieldType(type)) {
        ReportTypeSetMismatch(module, FieldTypes);
        return false;
    }
    return true;
}

// The list takes over the new field. False means that the field could not be created.
bool AddField(TItemCollection* list, const ShortStr& name, ValueType type, std::uint8_t width, std::uint8_t decimals)
{
    TFieldInfo* info = CreateFieldInfo(name);
    if (info == nullptr)
        return false;
    info->Type = type;
    info->Width = width;
    info->Decimals = decimals;
    list->AddItem(info);
    return true;
}

// Like AddField, passes the new condition to the list; the kind of comparison is worked out from
// the name when the condition is created.
bool AddCondition(TItemCollection* list, const ShortStr& name, const ValueBuffer& value, ValueType type)
{
    TFieldCondition* condition = CreateFieldCondition(name, value, type);
    if (condition == nullptr)
        return false;
    list->AddItem(condition);
    return true;
}

}  // namespace

TFieldCondition* CreateFieldCondition(const ShortStr& writtenName, const ValueBuffer& value, ValueType type)
{
    auto* condition = new (std::nothrow) TFieldCondition;
    if (condition == nullptr)
        return nullptr;
    std::string_view name = writtenName.View();
    // Just one mark is taken off: "CODE!" becomes "CODE" with the kind not equal, while "CODE*!"
    // keeps its star as part of the name. Without a mark the kind stays equal.
    if (!name.empty() && (name.back() == '!' || name.back() == '*')) {
        condition->Kind = name.back() == '!' ? ConditionNotEqual : ConditionMatches;
        name.remove_suffix(1);
    }
    condition->FieldName = ShortStr(name);
    condition->Type = type;
    condition->Value = value;
    return condition;
}

// ---- 53: "(" table "," "[" field { "," field } "]" ")" -----------------------
// field = name ":" type word [ ":" width [ ";" decimals ] ]: numbers and
// strings need the width, numbers may add the decimals.

bool CompileCreateTableArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeString) ||
        !ExpectChar(compiler, ',') || !ExpectChar(compiler, '['))
        return false;
    // Compiles one field; CompileCountedItems runs it for the items of the list and deals with
    // their count.
    const auto field = [](TScriptContext* compiler, TCodeBuffer* fields) {
        ValueType type = TypeNone;
        if (!CompileExpressionOfType(compiler, fields, TypeString) || !ExpectChar(compiler, ':') ||
            !FieldTypeWord(compiler, type))
            return false;
        // The type is known while compiling, so it goes into the code as a plain byte and not as
        // an expression. The loader must read it the same way.
        const std::uint8_t typeByte = type;
        if (!CodeAppend(fields, &typeByte, 1))
            return false;
        if (!HasWidth(type))
            return true;
        if (!ExpectChar(compiler, ':') || !CompileExpressionOfType(compiler, fields, TypeNumber))
            return false;
        if (type != TypeNumber)
            return true;
        // A number field without decimals gets the constant 255, so that the loader can expect two
        // sizes after every number type without a flag.
        ValueBuffer notGiven;
        notGiven.SetNumber(FieldSizeNotGiven);
        return AcceptChar(compiler, ';') ? CompileExpressionOfType(compiler, fields, TypeNumber)
                                         : EmitConstant(compiler, fields, notGiven, TypeNumber);
    };
    return CompileCountedItems(compiler, code, field) && ExpectChar(compiler, ']') && ExpectChar(compiler, ')');
}

bool ParseCreateTableArgs(TScriptContext* module, void* block)
{
    const TBlock b(block, CreateTableSize);
    TOwnedItemList list = NewItemList();
    ValueBuffer value;
    if (!list || !ExpectChar(module, '(') || !ExpectToken(module, value, TypeString) || !ExpectChar(module, ',') ||
        !ExpectChar(module, '['))
        return false;
    // Copied now because the same value buffer receives every later token.
    const ShortStr table = value.Text;
    do {
        // Checked before a field is read, so the list never grows beyond MaxListItems.
        if (list->Count == MaxListItems) {
            ReportUnexpectedToken(module);
            return false;
        }
        ValueType type = TypeNone;
        if (!ExpectToken(module, value, TypeString))
            return false;
        const ShortStr name = value.Text;
        if (!ExpectChar(module, ':') || !FieldTypeWord(module, type))
            return false;
        std::uint8_t width = FieldSizeNotGiven, decimals = FieldSizeNotGiven;
        if (HasWidth(type)) {
            if (!ExpectChar(module, ':') || !ExpectToken(module, value, TypeNumber) ||
                !RealToByte(module, width, value.Number()))
                return false;
            // The semicolon is accepted for numbers only. After the width of a string it is left
            // unread, and the check for a comma or closing bracket then fails.
            if (type == TypeNumber && AcceptChar(module, ';') &&
                (!ExpectToken(module, value, TypeNumber) || !RealToByte(module, decimals, value.Number())))
                return false;
        }
        if (!AddField(list.get(), name, type, width, decimals))
            return false;
    } while (AcceptChar(module, ','));
    if (!ExpectChar(module, ']') || !ExpectChar(module, ')'))
        return false;
    // Everything has been read by now. Releasing the list passes its ownership to the block.
    b.PutText(0, table);
    b.PutPointer(CreateTableListAt, list.release());
    return true;
}

bool LoadCreateTableArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    const TBlock b(block, CreateTableSize);
    TOwnedItemList list = NewItemList();
    ShortStr table;
    std::uint16_t count = 0;
    // The table name is an argument to be evaluated, the count a raw 16-bit word of the code.
    if (!list || !s.Text(table) || !s.CodeWord(count))
        return false;
    // The parser needs at least one field, but here a count of 0 gives an empty list.
    for (int i = 0; i < count; ++i) {
        ShortStr name;
        std::uint8_t type = 0;
        // The type is checked before the sizes because it decides how many arguments follow: two
        // for a number, one for a string, none for the others.
        if (!s.Text(name) || !s.CodeByte(type) || !IsFieldType(type))
            return false;
        std::uint8_t width = FieldSizeNotGiven, decimals = FieldSizeNotGiven;
        // The width must be read before the decimals, as they were compiled. Sizes that are not in
        // the code keep 255.
        if ((HasWidth(type) && !s.Byte(width)) || (type == TypeNumber && !s.Byte(decimals)))
            return false;
        if (!AddField(list.get(), name, type, width, decimals))
            return false;
    }
    b.PutText(0, table);
    b.PutPointer(CreateTableListAt, list.release());
    return true;
}

void FreeCreateTableArgs(void* block) { FreeItemListAt(block, CreateTableSize, CreateTableListAt); }

// ---- 141: "(" field "," value { "," field "," value } ")" ---------------------

bool CompileConditionArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    // A pair is a text expression and an expression of whatever type; unlike a field, it has no
    // type byte appended here.
    const auto pair = [](TScriptContext* compiler, TCodeBuffer* pairs) {
        ValueType type = TypeNone;
        return CompileExpressionOfType(compiler, pairs, TypeString) && ExpectChar(compiler, ',') &&
               CompileExpression(compiler, pairs, type);
    };
    return ExpectChar(compiler, '(') && CompileCountedItems(compiler, code, pair) && ExpectChar(compiler, ')');
}

bool ParseConditionArgs(TScriptContext* module, void* block)
{
    TOwnedItemList list = NewItemList();
    if (!list || !ExpectChar(module, '('))
        return false;
    do {
        if (list->Count == MaxListItems) {
            ReportUnexpectedToken(module);
            return false;
        }
        ValueBuffer name, value;
        ValueType type = TypeNone;
        if (!ExpectToken(module, name, TypeString) || !ExpectChar(module, ',') ||
            !ReadConstantToken(module, value, type) || !AddCondition(list.get(), name.Text, value, type))
            return false;
    } while (AcceptChar(module, ','));
    if (!ExpectChar(module, ')'))
        return false;
    TBlock(block, ConditionsSize).PutPointer(0, list.release());
    return true;
}

bool LoadConditionArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    TOwnedItemList list = NewItemList();
    std::uint16_t count = 0;
    if (!list || !s.CodeWord(count))
        return false;
    for (int i = 0; i < count; ++i) {
        ShortStr name;
        ValueBuffer value;
        ValueType type = TypeNone;
        // The value comes back with its type, and both are stored in the condition.
        if (!s.Text(name) || !s.AnyValue(value, type) || !AddCondition(list.get(), name, value, type))
            return false;
    }
    TBlock(block, ConditionsSize).PutPointer(0, list.release());
    return true;
}

// The list pointer is the whole block of this form, hence offset 0.
void FreeConditionArgs(void* block) { FreeItemListAt(block, ConditionsSize, 0); }
