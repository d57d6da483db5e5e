// The arguments of an automation member call.
#include "script/builtins/member_call_forms.h"

#include <memory>
#include <new>

#include "core/item_collection.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/script_arguments.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/lexer.h"

namespace {

// The name fills bytes 0 to 255, then two four-byte pointers at 256 and 260 end the block at 264.
constexpr std::uint16_t MemberCallSize = 264;
constexpr std::size_t ArgumentsAt = 256, ResultAt = 260;
constexpr std::uint16_t TextVariableKeyword = 17129;
// The count is stored in 16 bits, so 65535 is the largest that survives the cast in
// CompileMemberCallArgs.
constexpr int MaxArguments = 65535;

bool AddConstant(TItemCollection* list, const ValueBuffer& value, ValueType type)
{
    auto* argument = new (std::nothrow) TConstArgument;
    if (argument == nullptr)
        return false;
    argument->Value = value;
    argument->Type = type;
    list->AddItem(argument);
    return true;
}

// A null variable answers false, so callers can pass the outcome of s.Variable straight in without
// a check of their own.
bool AddVariable(TItemCollection* list, TTypedValue* variable)
{
    auto* argument = variable != nullptr ? new (std::nothrow) TVarRefArgument : nullptr;
    if (argument == nullptr)
        return false;
    argument->Variable = variable;
    list->AddItem(argument);
    return true;
}

// A filled list is released into the block, which then owns it until FreeMemberCallArgs. An empty
// list is not released: it goes away with the parameter and the block gets a null pointer.
void PutCall(const TBlock& b, const ShortStr& name, TOwnedItemList list, TTypedValue* result)
{
    b.PutText(0, name);
    b.PutPointer(ArgumentsAt, list && list->Count > 0 ? list.release() : nullptr);
    b.PutPointer(ResultAt, result);
}

}  // namespace

// "(" name [ "," "(" argument { "," argument } ")" ] [ "," result ] ")".
bool CompileMemberCallArgs(TScriptContext* compiler, TCodeBuffer* code)
{
    if (!ExpectChar(compiler, '(') || !CompileExpressionOfType(compiler, code, TypeString))
        return false;
    // The arguments are compiled aside because their count stands in front of them in the code and
    // is known only after the last one.
    TOwnedCodeBuffer arguments = NewSideCodeBuffer();
    if (!arguments)
        return false;
    int count = 0;
    bool more = AcceptChar(compiler, ',');
    // A comma with no parenthesis after it announces the result variable at once: more stays true
    // and the count stays 0.
    if (more && AcceptChar(compiler, '(')) {
        do {
            if (count == MaxArguments) {
                ReportUnexpectedToken(compiler);
                return false;
            }
            // This byte goes ahead of its operand, since LoadMemberCallArgs must know whether a
            // reference or a value follows.
            const std::uint8_t variable = AcceptKeyword(compiler, TextVariableKeyword) ? 1 : 0;
            ValueType type = TypeNone;
            if (!CodeAppend(arguments.get(), &variable, 1) ||
                (variable != 0 ? !CompileDesignator(compiler, arguments.get(), TypeNone, DesignatorByReference)
                               : !CompileExpression(compiler, arguments.get(), type)))
                return false;
            ++count;
        } while (AcceptChar(compiler, ','));
        if (!ExpectChar(compiler, ')'))
            return false;
        // The first comma was used up by the list, so a result needs a second one behind the
        // closing parenthesis.
        more = AcceptChar(compiler, ',');
    }
    const std::uint16_t counted = std::uint16_t(count);
    const std::uint8_t result = more ? 1 : 0;
    // LoadMemberCallArgs reads in exactly this order. Two constant arguments and a result variable
    // give: name, 2, 0, value, 0, value, 1, reference.
    if (!CodeAppend(code, &counted, 2) || !CodeAppendBuffer(arguments.get(), code) || !CodeAppend(code, &result, 1))
        return false;
    if (more && !CompileDesignator(compiler, code, TypeNone, DesignatorByReference))
        return false;
    return ExpectChar(compiler, ')');
}

// Accepts the same syntax as CompileMemberCallArgs but takes the values while reading. The block
// is written only by PutCall at the end, so a failure before that leaves it untouched and the
// owned list is freed.
bool ParseMemberCallArgs(TScriptContext* module, void* block)
{
    TConstantArguments s(module);
    ShortStr name;
    if (!s.Open() || !s.Text(name))
        return false;
    TOwnedItemList list = NewItemList();
    if (!list)
        return false;
    bool more = AcceptChar(module, ',');
    if (more && AcceptChar(module, '(')) {
        do {
            // Tested before an argument is read, so 65535 pass and one more is refused.
            if (list->Count == MaxArguments) {
                ReportUnexpectedToken(module);
                return false;
            }
            if (AcceptKeyword(module, TextVariableKeyword)) {
                if (!AddVariable(list.get(), s.Variable(TypeNone)))
                    return false;
                // In a do loop this jumps to the condition, so the comma after a variable is still
                // looked for.
                continue;
            }
            ValueBuffer value;
            ValueType type = TypeNone;
            if (!s.AnyValue(value, type) || !AddConstant(list.get(), value, type))
                return false;
        } while (AcceptChar(module, ','));
        if (!ExpectChar(module, ')'))
            return false;
        more = AcceptChar(module, ',');
    }
    TTypedValue* result = nullptr;
    if (more && (result = s.Variable(TypeNone)) == nullptr)
        return false;
    if (!s.Close())
        return false;
    PutCall(TBlock(block, MemberCallSize), name, std::move(list), result);
    return true;
}

// Reads what CompileMemberCallArgs wrote, item by item; a change of order or width in one must be
// made in the other.
bool LoadMemberCallArgs(TScriptContext* run, void* block)
{
    TRunArguments s(run);
    ShortStr name;
    std::uint16_t count = 0;
    TOwnedItemList list = NewItemList();
    if (!list || !s.Text(name) || !s.CodeWord(count))
        return false;
    for (int i = 0; i < count; ++i) {
        std::uint8_t variable = 0;
        if (!s.CodeByte(variable))
            return false;
        ValueBuffer value;
        ValueType type = TypeNone;
        if (variable != 0 ? !AddVariable(list.get(), s.Variable(TypeNone))
                          : !s.AnyValue(value, type) || !AddConstant(list.get(), value, type))
            return false;
    }
    std::uint8_t hasResult = 0;
    TTypedValue* result = nullptr;
    // An announced result whose reference gives no variable fails the load; a zero byte leaves
    // result null.
    if (!s.CodeByte(hasResult) || (hasResult != 0 && (result = s.Variable(TypeNone)) == nullptr))
        return false;
    PutCall(TBlock(block, MemberCallSize), name, std::move(list), result);
    return true;
}

// Frees only the list at 256; the result pointer at 260 is left alone.
void FreeMemberCallArgs(void* block) { FreeItemListAt(block, MemberCallSize, ArgumentsAt); }
