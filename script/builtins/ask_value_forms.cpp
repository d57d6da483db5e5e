// Argument forms of the value-input built-ins.
#include "script/builtins/ask_value_forms.h"

#include <limits>
#include <memory>

#include "accounting/typed_value.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/argument_source.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/name_items.h"

namespace {

// Carries the arguments of the value-input built-ins into one parameter block, either directly
// from source constants or by way of byte code. The compiled order is prompt, type byte, then for
// a list a 16-bit count, the items and the selection, and otherwise the default value, followed by
// two bounds for a number or a length for a string. The compile step writes out every omitted
// option, so the loader reads a fixed sequence for each type; a change to one must be matched in
// the other. A list belongs to the block once stored there and is released by the freeing
// function.
constexpr std::size_t PromptAt = 0, ValueAt = 256, TypeAt = 512, ListAt = 513, LengthAt = 517, MinimumAt = 527,
                      MaximumAt = 537, EmptyOnCancelAt = 547;
// Together with its negative this stands for an unlimited range.
constexpr long double LargestNumber = std::numeric_limits<long double>::max();

// The types a default value may have.
constexpr TypeSet DefaultTypes = TypeBit(TypeNumber) | TypeBit(TypeString) | TypeBit(TypeDate) |
                                 TypeBit(TypeLogical) | TypeBit(TypeTime);

// Frees a half-built list on each early return, until release() hands it to the block.
struct TListFree {
    void operator()(TNameList* list) const
    {
        list->FreeAllItems();
        DisposeObject(list);
    }
};
using TOwnedList = std::unique_ptr<TNameList, TListFree>;

TOwnedList NewList()
{
    return TOwnedList(new (std::nothrow) TNameList(5, 5));
}

bool AddItemText(TNameList* list, const ValueBuffer& value, ValueType type)
{
    ShortStr text;
    // A TypeString value is taken as it is; other types are turned into text, so a list may mix
    // numbers, dates and strings.
    if (type == TypeString)
        text = value.Text;
    else
        ValueToText(value, type, text);
    TNameItem* item = CreateNameItem(text.View());
    if (item == nullptr)
        return false;
    list->AddItem(item);
    return true;
}

// The defaults every block starts with.
void PutDefaults(const TBlock& b, bool emptyOnCancel)
{
    // These stay in force wherever the source leaves an option out. The list pointer is not set
    // here, so the block must come in with that place cleared if it is to be freed later.
    b.PutNumber(LengthAt, AskValueDefaultLength);
    b.PutNumber(MinimumAt, -LargestNumber);
    b.PutNumber(MaximumAt, LargestNumber);
    b.PutByte(EmptyOnCancelAt, emptyOnCancel ? 1 : 0);
}

// Writes an omitted argument as an ordinary number constant, which the loader reads like one given
// in the source.
bool EmitNumber(TScriptContext* compiler, TCodeBuffer* code, long double x)
{
    ValueBuffer value;
    value.SetNumber(x);
    return EmitConstant(compiler, code, value, TypeNumber);
}

}  // namespace

bool CompileAskValueArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeString) ||
        !ExpectChar(compiler, ','))
        return false;
    // The type byte is known only after the value has been compiled.
    const std::int32_t typeAt = CodeLength(code);
    std::uint8_t type = 0;
    // Reserves the place. It is remembered as an offset and CodeData is asked again when patching,
    // as appending may move the buffer.
    if (!CodeAppend(code, &type, 1))
        return false;
    if (AcceptChar(compiler, '[')) {
        const std::int32_t countAt = CodeLength(code);
        std::uint16_t count = 0;
        // The count is also a placeholder, since the number of items is known only at the closing
        // bracket.
        if (!CodeAppend(code, &count, 2))
            return false;
        do {
            ValueType item = TypeNone;
            if (!CompileExpression(compiler, code, item))
                return false;
            ++count;
        } while (AcceptChar(compiler, ','));
        if (!ExpectChar(compiler, ']'))
            return false;
        // Low byte first, as the loader reads it: 300 items are stored as 44 and 1.
        CodeData(code)[countAt] = std::uint8_t(count);
        CodeData(code)[countAt + 1] = std::uint8_t(count >> 8);
        // The selection is always written, 1 when left out, because the loader reads it without
        // any marker.
        if (AcceptChar(compiler, ',') ? !CompileExpressionOfType(compiler, code, TypeNumber)
                                      : !EmitNumber(compiler, code, 1))
            return false;
        type = AskValueListType;
    } else {
        ValueType value = TypeNone;
        if (!CompileExpression(compiler, code, value))
            return false;
        // TypeNone is refused as well: the type byte, and which arguments follow, must be settled
        // while compiling.
        if ((TypeBit(value) & DefaultTypes) == 0 || value == TypeNone) {
            ReportTypeSetMismatch(compiler, DefaultTypes);
            return false;
        }
        type = value;
        if (value == TypeNumber) {
            // One bound is the maximum over 0; two are the minimum and maximum.
            if (!AcceptChar(compiler, ',')) {
                // Both bounds are written even when none is given, since the loader reads two
                // numbers after a numeric default.
                if (!EmitNumber(compiler, code, -LargestNumber) || !EmitNumber(compiler, code, LargestNumber))
                    return false;
            } else {
                // The minimum must come first in the code, but only the next character tells
                // whether this expression is the minimum or the maximum. It is held aside until
                // then: "5, 10" writes 5 and 10, while "10" alone writes 0 and then 10.
                TOwnedCodeBuffer first = NewSideCodeBuffer();
                if (!first || !CompileExpressionOfType(compiler, first.get(), TypeNumber))
                    return false;
                if (AcceptChar(compiler, ',')) {
                    if (!CodeAppendBuffer(first.get(), code) || !CompileExpressionOfType(compiler, code, TypeNumber))
                        return false;
                } else if (!EmitNumber(compiler, code, 0) || !CodeAppendBuffer(first.get(), code)) {
                    return false;
                }
            }
        } else if (value == TypeString) {
            // Strings always carry a length in the code; dates, times and logicals carry nothing
            // after the value.
            if (AcceptChar(compiler, ',') ? !CompileExpressionOfType(compiler, code, TypeNumber)
                                          : !EmitNumber(compiler, code, AskValueDefaultLength))
                return false;
        }
    }
    CodeData(code)[typeAt] = type;
    // The answer has the default's type; a list answers the item's number.
    SetCompileResultType(compiler, type == AskValueListType ? TypeNumber : ValueType(type));
    return ExpectChar(compiler, ')');
}

bool LoadAskValueArgs(TScriptContext* run, void* block, bool emptyOnCancel)
{
    TRunArguments s(run);
    const TBlock b(block, AskValueArgsSize);
    // Must come before the reads, which overwrite only the fields that the type uses.
    PutDefaults(b, emptyOnCancel);
    ShortStr prompt;
    std::uint8_t type = 0;
    if (!s.Text(prompt) || !s.CodeByte(type))
        return false;
    b.PutText(PromptAt, prompt);
    // The first byte-code version wrote 0 for a list.
    if (type == 0 && RunArgumentReaders.CodeVersionAtLeast != nullptr &&
        !RunArgumentReaders.CodeVersionAtLeast(run, "1.001"))
        type = AskValueListType;
    b.PutByte(TypeAt, type);
    if (type == AskValueListType) {
        const std::uint8_t* bytes =
            RunArgumentReaders.FetchCode != nullptr ? RunArgumentReaders.FetchCode(run, 2) : nullptr;
        if (bytes == nullptr)
            return false;
        const int count = bytes[0] | (bytes[1] << 8);
        // Owned locally, so a failed item or selection read frees the items gathered so far and
        // leaves the block without a list.
        TOwnedList list = NewList();
        if (!list)
            return false;
        for (int i = 0; i < count; ++i) {
            ValueBuffer value;
            ValueType itemType = TypeNone;
            if (!s.AnyValue(value, itemType) || !AddItemText(list.get(), value, itemType))
                return false;
        }
        long double selection = 1;
        if (!s.Number(selection))
            return false;
        // A list has no default value of its own, so the number of the chosen item takes the
        // value's place.
        b.PutNumber(ValueAt, selection);
        b.PutPointer(ListAt, list.release());
        return true;
    }
    // A type byte outside the allowed set stops the load before any value is fetched for it.
    if ((TypeBit(type) & DefaultTypes) == 0)
        return false;
    ValueBuffer value;
    if (!s.Value(value, type))
        return false;
    b.PutValue(ValueAt, value);
    long double minimum = 0, maximum = 0, length = 0;
    if (type == TypeNumber) {
        if (!s.Number(minimum) || !s.Number(maximum))
            return false;
        b.PutNumber(MinimumAt, minimum);
        b.PutNumber(MaximumAt, maximum);
    } else if (type == TypeString) {
        if (!s.Number(length))
            return false;
        b.PutNumber(LengthAt, length);
    }
    return !s.Failed();
}

bool ParseAskValueArgs(TScriptContext* module, void* block, bool emptyOnCancel)
{
    const TBlock b(block, AskValueArgsSize);
    PutDefaults(b, emptyOnCancel);
    ValueBuffer value;
    if (!ExpectChar(module, '(') || !ExpectToken(module, value, TypeString) || !ExpectChar(module, ','))
        return false;
    // Stored at once, because value is reused for the tokens that follow.
    b.PutText(PromptAt, value.Text);
    if (AcceptChar(module, '[')) {
        TOwnedList list = NewList();
        if (!list)
            return false;
        do {
            ValueType type = TypeNone;
            if (!ReadConstantToken(module, value, type) || !AddItemText(list.get(), value, type))
                return false;
        } while (AcceptChar(module, ','));
        // Stands when no number follows the bracket, matching the constant that the compile step
        // writes.
        long double selection = 1;
        if (!ExpectChar(module, ']'))
            return false;
        if (AcceptChar(module, ',')) {
            if (!ExpectToken(module, value, TypeNumber))
                return false;
            selection = value.Number();
        }
        if (!ExpectChar(module, ')'))
            return false;
        b.PutByte(TypeAt, AskValueListType);
        b.PutNumber(ValueAt, selection);
        // Ownership passes only after the closing parenthesis has been accepted; until then a
        // syntax error frees the list here.
        b.PutPointer(ListAt, list.release());
        return true;
    }
    ValueType type = TypeNone;
    if (!ReadConstantToken(module, value, type))
        return false;
    if ((TypeBit(type) & DefaultTypes) == 0 || type == TypeNone) {
        ReportTypeSetMismatch(module, DefaultTypes);
        return false;
    }
    b.PutByte(TypeAt, type);
    b.PutValue(ValueAt, value);
    ValueBuffer bound;
    // Without a comma the unlimited range from PutDefaults remains.
    if (type == TypeNumber && AcceptChar(module, ',')) {
        if (!ExpectToken(module, bound, TypeNumber))
            return false;
        // Copied out because bound is overwritten if a second number follows. No side buffer is
        // needed as in the compile step: the values are at hand and each goes to its own offset.
        const long double first = bound.Number();
        if (AcceptChar(module, ',')) {
            if (!ExpectToken(module, bound, TypeNumber))
                return false;
            b.PutNumber(MinimumAt, first);
            b.PutNumber(MaximumAt, bound.Number());
        } else {
            // A single bound of 10 gives the range 0 to 10.
            b.PutNumber(MinimumAt, 0);
            b.PutNumber(MaximumAt, first);
        }
    } else if (type == TypeString && AcceptChar(module, ',')) {
        if (!ExpectToken(module, bound, TypeNumber))
            return false;
        b.PutNumber(LengthAt, bound.Number());
    }
    return ExpectChar(module, ')');
}

void FreeAskValueArgs(void* block)
{
    const TBlock b(block, AskValueArgsSize);
    // Takes the list over and frees it on return. The pointer must be null or a list stored by one
    // of the functions above; clearing it makes a repeated call do nothing.
    TOwnedList list(static_cast<TNameList*>(b.Pointer(ListAt)));
    b.PutPointer(ListAt, nullptr);
}
