// The decoded form of a block of compiled code: each statement is decoded
// from its bytes the first time it runs (its expressions into a tree of
// nodes with variable slots resolved and constants already converted, its
// jumps as absolute offsets) and later runs start from that form. The byte
// code stays what it is; this is a cache beside it, kept by the code's
// owner (the program module for its main code, the compiled routine for
// its body) and dropped with it.
//
// A statement the decoder does not fully understand (a built-in call, an
// object reference, a record that does not fit its block, ...) is marked to
// run by the byte-code interpreter, which then says what is wrong exactly
// as it always did. The decoder checks every length and offset the
// interpreter checks; it never executes anything. The cache holds a copy of
// the bytes it was decoded from and is used only while the block's bytes,
// length and change count stay the same.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/short_str.h"
#include "script/runtime/value_types.h"

class TRunModule;

namespace decoded {

enum NodeKind : std::uint8_t {
    // Expressions (each one level of nesting, as in the byte code).
    NodeSingle,       // A: the operand; Type: the head's value type
    NodeBinary,       // A, B: the operands; Op: the operator; Type: head type
    // Operands.
    NodeConstant,     // Type; Number or Text
    NodeVariable,     // Reference
    NodeUnary,        // A: the expression; Op: the unary operator; Type: result type
    NodeNested,       // A: the expression
    NodeRoutineCall,  // Routine, Arguments; Type: result type
};

struct TReference;
struct TNode;

// A number expression of + - * / and the sign over number constants and
// local or global variables, as steps in postfix order: the evaluation of
// numbers with exact integer operations runs them without a call per node.
enum NumberStepKind : std::uint8_t {
    StepLocal,      // Index: the variable
    StepGlobal,
    StepConstant,   // N * 2^Scale exactly
    StepAdd,
    StepSubtract,
    StepMultiply,
    StepDivide,
    StepNegate,
};

// A binary step takes its second operand from the values kept
// (OperandKept) or, when that is a variable or a constant, from the step
// itself (its kind, Index, N and Scale as in the steps above).
constexpr std::uint8_t OperandKept = 0xFF;

struct TNumberStep {
    NumberStepKind Kind = StepConstant;
    std::uint8_t Operand = OperandKept;
    std::int32_t Scale = 0;
    std::uint32_t Index = 0;
    std::int64_t N = 0;
};

// Values the steps keep at once, at most.
constexpr int MaxNumberStack = 8;

struct TNumberSteps {
    std::vector<TNumberStep> Steps;
    // Has a sign step (its call form answers a stop request first).
    bool Negates = false;
};

// An argument of a routine call: by value (an expression) or by reference.
struct TArgument {
    std::uint8_t Form = 0;
    ValueType Type = TypeNone;
    const TNode* Value = nullptr;
    const TReference* Reference = nullptr;
};

struct TNode {
    NodeKind Kind = NodeSingle;
    std::uint8_t Op = 0;
    // Expression levels at and below the node (each counts against the
    // evaluator's nesting limit).
    std::uint8_t Depth = 0;
    ValueType Type = TypeNone;
    const TNode* A = nullptr;
    const TNode* B = nullptr;
    const TReference* Reference = nullptr;
    std::uint16_t Routine = 0;
    std::vector<TArgument> Arguments;
    long double Number = 0;
    std::string Text;
    // Constants: the value as the byte code's read leaves it in a buffer.
    std::uint8_t Raw[NumberStorageSize] = {};
    // For the shortcuts of number evaluation: the node that gives the value
    // (single and nested levels skipped) and, for a number constant that is
    // n * 2^scale exactly (ExactNumberOfStorage), n and scale.
    const TNode* Core = this;
    bool ExactConstant = false;
    std::int32_t ExactScale = 0;
    std::int64_t ExactN = 0;
    // On a computed number operand the statements evaluate: its steps, when
    // it is such an expression.
    const TNumberSteps* Numbers = nullptr;
};

// Local and global variables and array elements; other reference kinds
// are not decoded.
struct TReference {
    std::uint8_t Kind = 0;
    std::uint32_t Index = 0;
    // Element key: computed (one expression) or parts (operands).
    bool Computed = false;
    const TNode* KeyExpression = nullptr;
    std::vector<const TNode*> KeyParts;
};

struct TStatement {
    std::uint32_t Start = 0;
    // Where the byte-code interpreter would continue after the statement.
    std::uint32_t End = 0;
    std::uint8_t Opcode = 0;
    // Run by the byte-code interpreter from Start.
    bool Fallback = true;
    bool HasPosition = false;
    std::int16_t PositionSource = 0;
    std::uint16_t PositionLine = 0;
    std::uint8_t PositionColumn = 0;
    // Assignment: value type and expression, target reference. Increment:
    // Flag is the direction. Conditional: Expression is the condition,
    // Flag has-else.
    ValueType Type = TypeNone;
    std::uint8_t Flag = 0;
    std::uint8_t LoopKind = 0;
    const TNode* Expression = nullptr;
    const TReference* Target = nullptr;
    // Counted loop: start (Expression), variable (Target), end, step.
    const TNode* Finish = nullptr;
    const TNode* Step = nullptr;
    // Assignment "v = v + text" of a local or global v: Tail is the text.
    const TNode* Tail = nullptr;
    // Array loop: value (Target), the array, the key variable.
    std::uint8_t ArrayKind = 0;
    std::uint32_t ArrayIndex = 0;
    const TReference* Key = nullptr;
    // Absolute offsets: bodies, branches.
    std::uint32_t BodyStart = 0, ThenEnd = 0, ElseStart = 0;
};

// Flags of the program the code was decoded for: they change how bytes
// read (position records, old texts).
struct TDecodeFlags {
    bool PositionRecords = false;
    bool OldTexts = false;
    bool operator==(const TDecodeFlags&) const = default;
};

class TDecodedBlock {
public:
    TDecodedBlock(const std::uint8_t* code, std::uint32_t length, TDecodeFlags flags);
    // The same bytes and flags: the cache may serve them.
    bool Matches(const std::uint8_t* code, std::uint32_t length, TDecodeFlags flags) const;
    // The statement starting at that offset, decoded on first use; nullptr
    // past the block's end.
    const TStatement* StatementAt(std::uint32_t offset)
    {
        return offset < At.size() && At[offset] != nullptr ? At[offset] : Decode(offset);
    }
    // Runs that use the block (a block in use is never replaced).
    int Users = 0;

private:
    const TStatement* Decode(std::uint32_t offset);

    std::vector<std::uint8_t> Bytes;
    TDecodeFlags Flags;
    std::vector<TStatement*> At;
    std::deque<TStatement> Statements;
    std::deque<TNode> Nodes;
    std::deque<TReference> References;
    std::deque<TNumberSteps> NumberPrograms;

    friend class TDecoder;
};

}  // namespace decoded

// The cached form of the code a run module runs: the program module's own
// main code or the compiled routine's body; nullptr when the module has no
// such owner or memory is short. Validates and rebuilds the cache.
decoded::TDecodedBlock* DecodedBlockFor(TRunModule* run);
