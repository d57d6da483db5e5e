// Compiling a built-in's arguments through its form's handler.
#include "script/builtins/compile_arguments.h"

#include "script/compiler/builtin_calls.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/lexer.h"
#include "script/runtime/compiled_program.h"
#include "accounting/typed_value.h"

TCompileArguments::~TCompileArguments()
{
    if (standIn_ != nullptr)
        DisposeObject(standIn_);
}

bool TCompileArguments::InlineByte(std::uint8_t b) { return CodeAppend(code_, &b, 1); }

bool TCompileArguments::Open() { return ExpectChar(module_, '('); }
bool TCompileArguments::Next() { return ExpectChar(module_, ','); }

// After a left-out "(" there is no ")" to expect, and after EmptyParentheses it is already taken.
// The flag is cleared so that it counts for one Close only.
bool TCompileArguments::Close()
{
    if (openLeftOut_) {
        openLeftOut_ = false;
        return true;
    }
    return ExpectChar(module_, ')');
}

// The byte tells the run side whether the parentheses were written. False means either that they
// were not or that the byte could not be appended.
bool TCompileArguments::OptionalOpen()
{
    const bool open = AcceptChar(module_, '(');
    return InlineByte(open ? 1 : 0) && open;
}

bool TCompileArguments::OptionalOpenWithDefault()
{
    if (AcceptChar(module_, '('))
        return true;
    // The run side always reads the argument: the default takes its place.
    openLeftOut_ = true;
    defaultPending_ = true;
    return true;
}

// To be called after "(" was taken. The result is false either way; with "()" the two flags make
// the next Value emit the default and Close succeed without a further ")".
bool TCompileArguments::EmptyParentheses()
{
    if (!AcceptChar(module_, ')'))
        return false;
    // The ")" is taken: the default goes where the argument would be.
    openLeftOut_ = true;
    defaultPending_ = true;
    return false;
}

// The pending default serves exactly one value. When the argument is written in the source, the
// buffer is left as it came and holds no result.
bool TCompileArguments::Value(ValueBuffer& value, ValueType type)
{
    if (defaultPending_) {
        defaultPending_ = false;
        return EmitConstant(module_, code_, value, type);
    }
    return CompileExpressionOfType(module_, code_, type);
}

// For a pending default the type must come in set by the caller, since the constant is emitted
// with it.
bool TCompileArguments::AnyValue(ValueBuffer& value, ValueType& type)
{
    if (defaultPending_) {
        defaultPending_ = false;
        return EmitConstant(module_, code_, value, type);
    }
    type = TypeNone;
    return CompileExpression(module_, code_, type);
}

// No byte is written for a missing comma: the default constant fills the place, so the code has
// the same shape in both cases.
bool TCompileArguments::MoreWithDefault()
{
    if (!AcceptChar(module_, ','))
        defaultPending_ = true;
    return true;
}

// The version name is ignored, since newly compiled code has this byte in every case.
bool TCompileArguments::MoreWithFlag(const char*)
{
    const bool given = AcceptChar(module_, ',');
    return InlineByte(given ? 1 : 0) && given;
}

bool TCompileArguments::Expect(char c) { return ExpectChar(module_, c); }

bool TCompileArguments::OptionalMark(char c)
{
    const bool given = AcceptChar(module_, c);
    return InlineByte(given ? 1 : 0) && given;
}

// The byte is the reverse of MoreWithFlag's: 0 for an argument that follows, 1 for one left out.
// The result keeps the usual sense.
bool TCompileArguments::MoreWithAbsenceByte()
{
    const bool given = AcceptChar(module_, ',');
    return InlineByte(given ? 0 : 1) && given;
}

TTypedValue* TCompileArguments::Variable(ValueType createType)
{
    if (!CompileDesignator(module_, code_, createType, DesignatorByReference))
        return nullptr;
    if (standIn_ == nullptr)
        standIn_ = CreateValueObject("", TypeString);
    return standIn_;
}

// The kind is the place in the range counted from 1: for ids 100 to 102, accepting 101 gives 2.
// Without a match 0 is written, which is no failure.
bool TCompileArguments::Keyword(std::uint16_t first, std::uint16_t last, std::uint8_t& kind)
{
    kind = 0;
    for (std::uint16_t id = first; id <= last; ++id)
        if (AcceptKeyword(module_, id)) {
            kind = std::uint8_t(id - first + 1);
            break;
        }
    return InlineByte(kind);
}

bool TCompileArguments::CountedIntegers(std::vector<std::int32_t>& numbers)
{
    // The numbers go to a side buffer first: their count comes before them.
    TOwnedCodeBuffer items = NewSideCodeBuffer();
    if (!items)
        return false;
    // A second compiler reads on from the same source but appends to the side buffer.
    TCompileArguments side(module_, items.get());
    std::uint32_t count = 0;
    do {
        std::int32_t n = 0;
        if (!side.Integer(n))
            return false;
        // Values are not known while compiling, so a caller can use the number of entries but not
        // what they hold.
        numbers.push_back(n);
        ++count;
    } while (AcceptChar(module_, ','));
    // This count takes four bytes, unlike the two of CompileCountedItems.
    return CodeAppend(code_, &count, 4) && CodeAppendBuffer(items.get(), code_);
}
