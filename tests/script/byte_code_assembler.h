// A small assembler of byte code for the interpreter tests: each helper
// gives the bytes of one record as the layout in script/runtime/byte_code.h
// states them, so a test reads like the program it runs.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "script/runtime/byte_code.h"
#include "script/runtime/value_types.h"

namespace bc {

using Bytes = std::vector<std::uint8_t>;
using namespace bytecode;

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
// The low byte goes first, so 0x1234 becomes 34 12.
inline Bytes U16(std::uint16_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
inline Bytes U32(std::uint32_t v)
{
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
inline std::uint32_t Len(const Bytes& b) { return std::uint32_t(b.size()); }

// Constants as whole expressions.
inline Bytes Num(long double x)
{
    // The first three bytes are the expression head, then come 0, the type again and the number.
    // Ten bytes of the long double are copied, since an 80-bit real has no more and padding behind
    // them would make equal programs compare unequal.
    Bytes out{FormSingle, TypeNumber, OperandConstant, 0, TypeNumber};
    std::uint8_t raw[10];
    std::memcpy(raw, &x, 10);
    out.insert(out.end(), raw, raw + 10);
    return out;
}
inline Bytes Str(const std::string& s)
{
    // The length takes one byte, so a text must stay within 255 characters for the record to match
    // what follows it.
    Bytes out{FormSingle, TypeString, OperandConstant, 0, TypeString, std::uint8_t(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}
inline Bytes Logic(bool b) { return {FormSingle, TypeLogical, OperandConstant, 0, TypeLogical, std::uint8_t(b)}; }
inline Bytes Date(std::uint16_t day) { return Cat({{FormSingle, TypeDate, OperandConstant, 0, TypeDate}, U16(day)}); }

// References.
inline Bytes Local(std::uint32_t i) { return Cat({{RefLocal}, U32(i)}); }
inline Bytes Global(std::uint32_t i) { return Cat({{RefGlobal}, U32(i)}); }
// An element of a global array with a constant key of parts {kind, operand}.
inline Bytes GlobalElement(std::uint32_t array, const std::string& key)
{
    // The key is written as literal parts: the bytes 0 and 1 before it say "parts, one of them",
    // and the part carries its own operand kind.
    Bytes part{OperandConstant, 0, TypeString, std::uint8_t(key.size())};
    part.insert(part.end(), key.begin(), key.end());
    return Cat({{RefGlobalArray}, U32(array), {0, 1}, part});
}
inline Bytes Var(const Bytes& reference, ValueType type = TypeNone)
{
    return Cat({{FormSingle, type, OperandVariable}, reference});
}
// Two-operand expression over two whole expressions.
inline Bytes Op(std::uint8_t op, ValueType type, const Bytes& a, const Bytes& b)
{
    return Cat({{FormBinary, type, OperandNested, op, OperandNested}, a, b});
}

// Statements.
inline Bytes Assign(const Bytes& value, const Bytes& target, ValueType type = TypeNone)
{
    return Cat({{OpAssign, 0, type}, value, target});
}
inline Bytes If(const Bytes& condition, const Bytes& then, const Bytes& otherwise = {})
{
    const bool hasElse = !otherwise.empty();
    const Bytes thenPart = then.empty() ? Bytes{OpEmpty} : then;
    // The offsets count from the first byte of the condition, just behind the header. With a
    // condition of 10 bytes, a then-part of 6 and an else-part of 4 they are 10, 16 and 20;
    // without an else-part the second is 0 and the third is 16.
    const std::uint32_t thenStart = Len(condition);
    const std::uint32_t elseStart = hasElse ? thenStart + Len(thenPart) : 0;
    const std::uint32_t end = thenStart + Len(thenPart) + Len(otherwise);
    return Cat({{OpIf, std::uint8_t(hasElse)}, U32(thenStart), U32(elseStart), U32(end), condition, thenPart, otherwise});
}
inline Bytes While(const Bytes& condition, const Bytes& body)
{
    // The length of a while loop takes in the condition, which runs again before each pass. The
    // other loops here count the body alone.
    return Cat({{OpLoop, LoopWhile}, U32(Len(condition) + Len(body)), condition, body});
}
inline Bytes For(const Bytes& start, const Bytes& variable, const Bytes& end, const Bytes& step, const Bytes& body)
{
    // The zero byte between step and body belongs to the head and is not counted in the body's
    // length.
    return Cat({{OpLoop, LoopCounted}, U32(Len(body)), start, variable, end, step, {0}, body});
}
inline Bytes Accounts(const Bytes& variable, const Bytes& mask, const Bytes& body)
{
    return Cat({{OpLoop, LoopAccounts}, U32(Len(body)), variable, mask, body});
}
inline Bytes ArrayLoop(const Bytes& value, std::uint8_t arrayKind, std::uint32_t array, const Bytes& key,
                       const Bytes& body)
{
    return Cat({{OpLoop, LoopArray}, U32(Len(body)), value, {arrayKind}, U32(array), key, body});
}
struct Case {
    std::vector<Bytes> Values;
    Bytes Body;
};
inline Bytes Select(const Bytes& selector, const std::vector<Case>& cases, const Bytes& otherwise)
{
    Bytes table, branches;
    for (const Case& c : cases) {
        // Branch offsets count from the start of the joined branches, not from the table. Bodies
        // of 5 and 7 bytes give the pairs 0, 5 and 5, 12, and the default then starts at 12. The
        // table's own length is written before it, so a reader can step over the table.
        const std::uint32_t start = Len(branches);
        branches.insert(branches.end(), c.Body.begin(), c.Body.end());
        table = Cat({table, U32(start), U32(Len(branches)), U16(std::uint16_t(c.Values.size()))});
        for (const Bytes& v : c.Values)
            table.insert(table.end(), v.begin(), v.end());
    }
    const std::uint32_t defaultStart = Len(branches);
    branches.insert(branches.end(), otherwise.begin(), otherwise.end());
    return Cat({{OpSelect}, selector, U32(Len(table)), U32(defaultStart), U32(Len(branches)),
                U16(std::uint16_t(cases.size())), table, branches});
}
inline Bytes Inc(const Bytes& variable, bool down = false) { return Cat({{OpIncrement, std::uint8_t(down)}, variable}); }

// Calls.
inline Bytes CallHead(std::uint8_t kind, std::uint16_t number, ValueType result, std::uint16_t arguments)
{
    return Cat({{kind}, U16(number), {result}, U16(arguments)});
}
inline Bytes ByValue(const Bytes& expression, ValueType type = TypeNone) { return Cat({{ArgumentByValue, type}, expression}); }
inline Bytes ByRef(const Bytes& reference, ValueType type = TypeNone) { return Cat({{ArgumentByReference, type}, reference}); }
inline Bytes CallOf(std::uint16_t index, ValueType result, std::initializer_list<Bytes> arguments)
{
    Bytes out = CallHead(bytecode::CallRoutine, index, result, std::uint16_t(arguments.size()));
    for (const Bytes& a : arguments)
        out.insert(out.end(), a.begin(), a.end());
    return out;
}
// A call as an expression.
inline Bytes CallExpr(const Bytes& call, ValueType type) { return Cat({{FormSingle, type, OperandCall}, call}); }
inline Bytes Unary(std::uint16_t op, ValueType type, const Bytes& operand)
{
    // The argument count in the head stays 0 although one operand follows: a unary operator takes
    // its operand as a bare expression, without the pass-by byte that ByValue would add.
    return CallExpr(Cat({CallHead(CallUnary, op, type, 0), operand}), type);
}
inline Bytes Transfer(std::uint8_t flags, const Bytes& variable = {})
{
    return Cat({{OpParameter, flags, 0}, variable});
}

}  // namespace bc
