// The byte code of compiled scripts: the one description of its layout.
// The compiler writes exactly these records and the interpreter reads
// exactly these records, in the same order. Not for how records are read
// (expression_evaluator.h) or executed (statement_interpreter.h).
//
// A block of code is a flat byte array read front to back with one read
// position, the code offset. No instruction table, no relocation, no stack
// machine: statements nest, and every jump is an offset relative to a point
// inside the enclosing record. Integers are little-endian and unaligned;
// offsets and lengths are unsigned 32-bit byte counts. A reader never goes
// past the length of its block: code may come from a file and is never
// trusted.
//
// Values inside code (type codes of value_types.h):
//   type  bytes
//   1     10: 80-bit extended real
//   2     1 length byte + up to 255 bytes of code page 1251 text
//   3     2: DayNumber
//   4     1: 0 false, 1 true
//   7     4: DaySeconds
//   others have no constant form in code
//
// Statement: opcode byte, then (position-records switch of the compiled
// program on) a PositionRecord, then the body.
//
//   PositionRecord (5): i16 source index (-2 own source file, 0.. library
//                       list index, -1 none), u16 line, u8 column
//
//   op  statement            body
//   0   empty                -
//   1   call                 CallHead + the call's operands; result dropped
//   2   assignment           u8 target form (not read), u8 expression type
//                            (0 unknown), expression, target VariableReference
//   3   conditional          ConditionalRecord (13), condition expression,
//                            then-statements, else-statements
//   4   loop                 LoopHead (5), the kind's header parts, body
//   5   parameter transfer   ParameterTransfer (2), VariableReference unless
//                            flags are exactly "out, by value" (routines only)
//   6   result assignment    expression (routines only)
//   7   end of code          -
//   8   parameter block reset  - (routines only)
//   9   break                -
//   10  stop                 -
//   11  object reset         VariableReference of an object variable
//   12  increment/decrement  u8 (0 increment, 1 decrement), VariableReference
//   13  return               - (routines only)
//   14  continue             -
//   15  select               selector expression, SelectHead (14), the case
//                            table, the branches
//
//   ConditionalRecord (13): u8 has-else (0/1), u32 then-start, u32 else-start
//       (0 without else), u32 end; offsets count from the byte after the
//       record, so then-start is the length of the condition.
//   LoopHead (5): u8 kind, u32 length
//       kind 0 while:    condition; length counts condition and body
//       kind 1 counted:  start expr, loop VariableReference, end expr, step
//                        expr, u8 waiter flag, [waiter text expr]; length
//                        counts the body
//       kind 2 accounts: loop VariableReference (string), mask expr; body
//       kind 4 array:    value VariableReference, u8 array kind (2/3) + u32
//                        array index, key VariableReference; body
//   SelectHead (14): u32 case-table size, u32 default start, u32 end,
//       u16 case count; then per case a CaseRecord (10): u32 branch start,
//       u32 branch end, u16 value count, followed by its value expressions.
//       Branch offsets count from the end of the SelectHead + case-table size.
//   ParameterTransfer (2): u8 flags (bit 1 out, bit 0 by reference), u8 type
//       (not read).
//
// Expression: ExpressionHead (3): u8 form (1 single operand, 2 two
// operands), u8 value type, u8 operand kind of the (first) operand.
//   Form 1: the operand. Form 2: OperatorTail (2): u8 operator, u8 kind of
//   the second operand; then the first operand, then the second.
//
//   operand kind  operand              bytes
//   1             constant             {0, type}, the value
//   2             variable             VariableReference
//   3             call                 CallHead + the call's operands
//   4             nested expression    a whole expression
//
//   operators: 1 +  2 -  3 *  4 /  5 ^  6 OR  7 AND  8 =  9 <>  10 <
//              11 <=  12 >  13 >=   (0: none, an error)
//
// VariableReference (5): u8 reference kind, u32 index, then:
//   kind  names                          parts that follow
//   0     simple local                   -
//   1     simple global                  -
//   2     element of a local array       element key
//   3     element of a global array      element key
//   4     property of an object          VariableReference of the object,
//                                        counted property name
//   5     property of the current object counted property name
//   6     the current object             -
//   7     definition named in the code   counted name
//   8     requisite named in the code    counted name
//   9     an object by address           u32 address (built in memory only)
//   Element key: u8 computed flag; not 0: one expression; 0: u8 part count,
//   then per part u8 operand kind + the operand; the key is the parts' texts
//   joined without separator.
//
// CallHead (6): u8 call kind, u16 number, u8 result type, u16 argument count
//   kind  call                             follows
//   0     unary (0 NOT, 1 negate, 2 %)     one expression
//   1     built-in function (table A, id)  the built-in's inline operands
//   2     script routine (routine index)   the arguments
//   3     method (method number)           object VariableReference, the
//                                          method's inline operands
//   4     routine on an object             object VariableReference, the
//                                          arguments
//   5     built-in procedure (table B, id) the built-in's inline operands
//   Argument of a routine call: ArgumentHead (2): u8 form (1 by value: an
//   expression; 2 by reference: a VariableReference), u8 value type.
#pragma once

#include <cstdint>

namespace bytecode {

enum Opcode : std::uint8_t {
    OpEmpty = 0,
    OpCall = 1,
    OpAssign = 2,
    OpIf = 3,
    OpLoop = 4,
    OpParameter = 5,
    OpResult = 6,
    OpEnd = 7,
    OpResetParameters = 8,
    OpBreak = 9,
    OpStop = 10,
    OpObjectReset = 11,
    OpIncrement = 12,
    OpReturn = 13,
    OpContinue = 14,
    OpSelect = 15,
};

enum LoopKind : std::uint8_t {
    LoopWhile = 0,
    LoopCounted = 1,
    LoopAccounts = 2,
    LoopArray = 4,
};

enum ExpressionForm : std::uint8_t {
    FormSingle = 1,
    FormBinary = 2,
};

enum OperandKind : std::uint8_t {
    OperandConstant = 1,
    OperandVariable = 2,
    OperandCall = 3,
    OperandNested = 4,
};

enum Operator : std::uint8_t {
    OperatorNone = 0,
    OperatorAdd = 1,
    OperatorSubtract = 2,
    OperatorMultiply = 3,
    OperatorDivide = 4,
    OperatorPower = 5,
    OperatorOr = 6,
    OperatorAnd = 7,
    OperatorEqual = 8,
    OperatorNotEqual = 9,
    OperatorLess = 10,
    OperatorLessEqual = 11,
    OperatorGreater = 12,
    OperatorGreaterEqual = 13,
};
constexpr int LastOperator = 13;

enum ReferenceKind : std::uint8_t {
    RefLocal = 0,
    RefGlobal = 1,
    RefLocalArray = 2,
    RefGlobalArray = 3,
    RefProperty = 4,
    RefCurrentProperty = 5,
    RefCurrentObject = 6,
    RefDefinition = 7,
    RefRequisite = 8,
    RefAddress = 9,
};

enum CallKind : std::uint8_t {
    CallUnary = 0,
    CallFunction = 1,
    CallRoutine = 2,
    CallMethod = 3,
    CallObjectRoutine = 4,
    CallProcedure = 5,
};

enum UnaryOperator : std::uint8_t {
    UnaryNot = 0,
    UnaryNegate = 1,
    UnaryPercent = 2,
};

enum ArgumentForm : std::uint8_t {
    ArgumentByValue = 1,
    ArgumentByReference = 2,
};

// ParameterTransfer flag bits.
enum : std::uint8_t {
    TransferByReference = 1u << 0,
    TransferOut = 1u << 1,
};

// Record sizes.
constexpr std::uint32_t PositionRecordSize = 5;
constexpr std::uint32_t ConditionalRecordSize = 13;
constexpr std::uint32_t LoopHeadSize = 5;
constexpr std::uint32_t SelectHeadSize = 14;
constexpr std::uint32_t CaseRecordSize = 10;
constexpr std::uint32_t ExpressionHeadSize = 3;
constexpr std::uint32_t OperatorTailSize = 2;
constexpr std::uint32_t ReferenceSize = 5;
constexpr std::uint32_t CallHeadSize = 6;
constexpr std::uint32_t ArgumentHeadSize = 2;
constexpr std::uint32_t ParameterTransferSize = 2;
// The array reference of an array-elements loop: kind byte + u32 index.
constexpr std::uint32_t ArrayReferenceSize = 5;

// Source index of a position record.
constexpr std::int16_t SourceNone = -1;
constexpr std::int16_t SourceOwnFile = -2;

// Little-endian field readers over bytes already bounds-checked.
inline std::uint16_t ReadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t ReadU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

}  // namespace bytecode
