// The decoder of compiled code: reads a statement's records the way the
// interpreter reads them and keeps what it read.
#include "script/runtime/decoded_code.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/code_page.h"
#include "script/runtime/byte_code.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/run_module.h"

using namespace bytecode;

namespace decoded {

namespace {

// Deeper nests than this are left to the interpreter, which reports them
// at its own limit; the decoder's recursion stays short.
constexpr int MaxDecodeDepth = 64;

}  // namespace

// One pass over the bytes of one statement. Every read is bounds-checked;
// a record the decoder does not take makes the statement a fallback.
class TDecoder {
public:
    // The decoder borrows the block and appends its nodes, references and number programs to it.
    // Offset starts at the opcode byte and moves only forward within a record, so the order of the
    // reads below is the byte order of the format.
    TDecoder(TDecodedBlock& block, std::uint32_t offset) : Block(block), Offset(offset) {}

    // End and Fallback are written only after the whole record was taken; an early return leaves
    // both as the statement was constructed, though some other fields may already be filled. Users
    // must therefore test Fallback before they look at anything else.
    void Statement(TStatement& s)
    {
        const std::uint8_t* opcode = Fetch(1);
        if (opcode == nullptr)
            return;
        s.Opcode = *opcode;
        // The position record lies between the opcode and the operands, and only in programs
        // compiled with positions. A wrong flag would shift each later read, which is why the
        // flags belong to the block's identity in Matches.
        if (Block.Flags.PositionRecords) {
            const std::uint8_t* position = Fetch(PositionRecordSize);
            if (position == nullptr)
                return;
            s.HasPosition = true;
            s.PositionSource = std::int16_t(ReadU16(position));
            s.PositionLine = ReadU16(position + 2);
            s.PositionColumn = position[4];
        }
        bool ok = false;
        switch (s.Opcode) {
        case OpEmpty:
        case OpEnd:
        case OpBreak:
        case OpStop:
        case OpContinue: ok = true; break;
        case OpAssign: ok = Assignment(s); break;
        case OpIf: ok = Conditional(s); break;
        case OpLoop: ok = Loop(s); break;
        case OpIncrement: ok = Increment(s); break;
        case OpCall: {
            const TNode* call = Call();
            // Call also decodes unary operators, which are values and not statements, so the node
            // kind is tested as well.
            ok = call != nullptr && call->Kind == NodeRoutineCall;
            s.Expression = call;
            break;
        }
        default: break;
        }
        // For a conditional or a loop Offset was already moved past the bodies, so End is where
        // the following statement begins, not where the head stops.
        if (ok && Offset <= Length()) {
            s.End = Offset;
            s.Fallback = false;
        }
    }

private:
    TDecodedBlock& Block;
    std::uint32_t Offset;
    int Depth = 0;

    std::uint32_t Length() const { return std::uint32_t(Block.Bytes.size()); }

    // The test subtracts instead of adding Offset + n, which could wrap for a large n; the first
    // half keeps the subtraction from going below zero. A refused read does not move Offset.
    // Reading zero bytes at the very end succeeds.
    const std::uint8_t* Fetch(std::uint32_t n)
    {
        if (Offset > Length() || n > Length() - Offset)
            return nullptr;
        const std::uint8_t* at = Block.Bytes.data() + Offset;
        Offset += n;
        return at;
    }

    // Takes 64 bits so that the sum of two 32-bit values from the file arrives here unwrapped. An
    // offset equal to the length is accepted: a body may end exactly with the code.
    bool Within(std::uint64_t offset) const { return offset <= Length(); }

    // The returned address is kept in other nodes and in statements, so Nodes must not move its
    // elements when it grows. Nodes of a record that fails later stay in the block until it is
    // destroyed.
    TNode* NewNode(NodeKind kind)
    {
        TNode& node = Block.Nodes.emplace_back();
        node.Kind = kind;
        return &node;
    }

    // Counts the recursion for one scope; the destructor takes the level back on each way out,
    // also when the limit refused it. Expression, Operand and Reference each use a level, so a
    // nested expression costs two: 32 expressions inside each other around a constant reach 64 and
    // pass, while a variable at that place needs a 65th level and fails.
    struct Nest {
        int& depth;
        bool ok;
        explicit Nest(int& d) : depth(d), ok(++d <= MaxDecodeDepth) {}
        ~Nest() { --depth; }
    };

    // The head holds the form, the result type and the kind of the first operand. In the binary
    // form the operator and the second operand's kind come next, before the bytes of either
    // operand.
    const TNode* Expression()
    {
        Nest nest(Depth);
        if (!nest.ok)
            return nullptr;
        const std::uint8_t* head = Fetch(ExpressionHeadSize);
        if (head == nullptr)
            return nullptr;
        const std::uint8_t form = head[0], type = head[1], kind = head[2];
        if (form == FormSingle) {
            const TNode* operand = Operand(kind);
            if (operand == nullptr)
                return nullptr;
            TNode* node = NewNode(NodeSingle);
            node->Type = type;
            node->A = operand;
            // Core skips wrappers that only pass a value on: single and nested nodes take it over
            // from what they contain, so a constant in several brackets is still found as a
            // constant by LeafStep.
            node->Core = operand->Core;
            // Depth grows by at most one for each Expression level, and the nest limit bounds
            // those, so the narrowing cast loses nothing.
            node->Depth = std::uint8_t(operand->Depth + 1);
            return node;
        }
        if (form != FormBinary)
            return nullptr;
        const std::uint8_t* tail = Fetch(OperatorTailSize);
        if (tail == nullptr || tail[0] == OperatorNone || tail[0] > LastOperator)
            return nullptr;
        const std::uint8_t op = tail[0], secondKind = tail[1];
        // The operands must be decoded in separate steps, first a and then b, because each call
        // moves Offset. When a fails, b is not tried and the one test below covers both.
        const TNode* a = Operand(kind);
        const TNode* b = a ? Operand(secondKind) : nullptr;
        if (b == nullptr)
            return nullptr;
        TNode* node = NewNode(NodeBinary);
        node->Type = type;
        node->Op = op;
        node->A = a;
        node->B = b;
        node->Depth = std::uint8_t(std::max(a->Depth, b->Depth) + 1);
        return node;
    }

    // The kind is passed in because its byte does not always stand directly before the operand: an
    // expression has it in the head or the operator tail, an array key part has it just in front.
    const TNode* Operand(std::uint8_t kind)
    {
        Nest nest(Depth);
        if (!nest.ok)
            return nullptr;
        switch (kind) {
        case OperandConstant: return Constant();
        case OperandVariable: {
            const TReference* reference = Reference();
            if (reference == nullptr)
                return nullptr;
            TNode* node = NewNode(NodeVariable);
            node->Reference = reference;
            return node;
        }
        case OperandCall: return Call();
        case OperandNested: {
            const TNode* inner = Expression();
            if (inner == nullptr)
                return nullptr;
            TNode* node = NewNode(NodeNested);
            node->A = inner;
            node->Core = inner->Core;
            // Brackets add no depth of their own; the inner expression has already counted itself.
            node->Depth = inner->Depth;
            return node;
        }
        default: return nullptr;
        }
    }

    // A length byte and then that many characters, so at most 255. Length zero gives an empty
    // name, not a failure, since Fetch(0) still returns a pointer.
    bool Name(ShortStr& name)
    {
        const std::uint8_t* length = Fetch(1);
        const std::uint8_t* text = length ? Fetch(*length) : nullptr;
        if (text == nullptr)
            return false;
        name.Assign(std::string_view(reinterpret_cast<const char*>(text), *length));
        // Old programs hold their texts in the OEM code page. The conversion is done once here, so
        // the kept text depends on the flag and not on the bytes alone.
        if (Block.Flags.OldTexts)
            OemToAnsiShort(name);
        return true;
    }

    const TNode* Constant()
    {
        const std::uint8_t* head = Fetch(2);
        if (head == nullptr)
            return nullptr;
        const ValueType type = head[1];
        TNode* node = NewNode(NodeConstant);
        node->Type = type;
        if (type == TypeString) {
            ShortStr text;
            if (!Name(text))
                return nullptr;
            node->Text = text.Str();
            return node;
        }
        // The storage size follows from the type alone; an unknown type must fail, because without
        // a size the start of the next record cannot be found.
        int size = 0;
        switch (type) {
        case TypeNumber: size = NumberStorageSize; break;
        case TypeDate: size = 2; break;
        case TypeLogical: size = 1; break;
        case TypeTime: size = 4; break;
        default: return nullptr;
        }
        const std::uint8_t* bytes = Fetch(std::uint32_t(size));
        if (bytes == nullptr)
            return nullptr;
        // Copied bytewise because values in the code are unaligned.
        std::memcpy(node->Raw, bytes, std::size_t(size));
        if (type == TypeNumber) {
            CopyNumberStorage(&node->Number, node->Raw);
            int scale = 0;
            // The exact form is an integer with a scale. ExactConstant tells whether it could be
            // made; without it LeafStep refuses the constant and the expression gets no number
            // steps.
            node->ExactConstant = ExactNumberOfStorage(node->Raw, node->ExactN, scale);
            node->ExactScale = scale;
        }
        return node;
    }

    // The unary operators and script routines; every other call reads its
    // operands through the built-in forms, the interpreter's.
    const TNode* Call()
    {
        const std::uint8_t* head = Fetch(CallHeadSize);
        if (head != nullptr && head[0] == CallRoutine)
            return RoutineCall(head);
        // The operator is compared as a 16-bit value before it is narrowed to a byte. Otherwise a
        // damaged 257 would turn into operator 1.
        if (head == nullptr || head[0] != CallUnary || ReadU16(head + 1) > UnaryPercent)
            return nullptr;
        const std::uint8_t op = std::uint8_t(ReadU16(head + 1));
        const ValueType resultType = head[3];
        const TNode* inner = Expression();
        if (inner == nullptr)
            return nullptr;
        TNode* node = NewNode(NodeUnary);
        node->Op = op;
        node->Type = resultType;
        node->A = inner;
        node->Depth = inner->Depth;
        return node;
    }

    const TNode* RoutineCall(const std::uint8_t* head)
    {
        TNode* node = NewNode(NodeRoutineCall);
        node->Routine = ReadU16(head + 1);
        node->Type = head[3];
        const std::uint16_t count = ReadU16(head + 4);
        // A damaged count can't run far: each argument needs at least its own head, so the loop
        // ends when the bytes do.
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::uint8_t* argument = Fetch(ArgumentHeadSize);
            if (argument == nullptr)
                return nullptr;
            TArgument decoded;
            decoded.Form = argument[0];
            decoded.Type = argument[1];
            if (decoded.Form == ArgumentByValue)
                decoded.Value = Expression();
            else if (decoded.Form == ArgumentByReference)
                decoded.Reference = Reference();
            // One test covers two cases: an operand that failed to decode, and a form that is
            // neither by value nor by reference. Both leave the two pointers null.
            if (decoded.Value == nullptr && decoded.Reference == nullptr)
                return nullptr;
            node->Arguments.push_back(decoded);
        }
        return node;
    }

    // The reference is built in a local and moved into the block only when complete, so the block
    // holds no half-read references. Scalars end after the kind and index; arrays go on with their
    // key.
    const TReference* Reference()
    {
        Nest nest(Depth);
        if (!nest.ok)
            return nullptr;
        const std::uint8_t* record = Fetch(ReferenceSize);
        if (record == nullptr)
            return nullptr;
        TReference reference;
        reference.Kind = record[0];
        reference.Index = ReadU32(record + 1);
        switch (reference.Kind) {
        case RefLocal:
        case RefGlobal: break;
        case RefLocalArray:
        case RefGlobalArray: {
            const std::uint8_t* computed = Fetch(1);
            if (computed == nullptr)
                return nullptr;
            // An array key has two layouts. A nonzero byte is followed by one expression that
            // gives the key; zero is followed by a count and that many operands, each with its
            // kind byte in front. A count of zero is accepted and leaves KeyParts empty.
            reference.Computed = *computed != 0;
            if (reference.Computed) {
                reference.KeyExpression = Expression();
                if (reference.KeyExpression == nullptr)
                    return nullptr;
                break;
            }
            const std::uint8_t* parts = Fetch(1);
            if (parts == nullptr)
                return nullptr;
            for (int i = 0; i < *parts; ++i) {
                const std::uint8_t* kind = Fetch(1);
                const TNode* part = kind ? Operand(*kind) : nullptr;
                if (part == nullptr)
                    return nullptr;
                reference.KeyParts.push_back(part);
            }
            break;
        }
        default: return nullptr;
        }
        return &Block.References.emplace_back(std::move(reference));
    }

    // The steps of a computed number operand a statement evaluates (see
    // TNumberSteps); nothing for leaves and for what steps cannot express.
    void PrepareNumbers(const TNode* root)
    {
        // The nodes are the block's own, built by this decoder.
        TNode* core = const_cast<TNode*>(root->Core);
        // Leaves need no steps, and a core that already has its program keeps it.
        if (core->Numbers != nullptr || (core->Kind != NodeBinary && core->Kind != NodeUnary))
            return;
        TNumberSteps steps;
        int depth = 0;
        // A usable program leaves exactly one value. If any part can't be expressed, the local
        // steps are dropped and Numbers stays null, so there is never a partial program.
        if (AddNumberSteps(core, steps, depth) && depth == 1)
            core->Numbers = &Block.NumberPrograms.emplace_back(std::move(steps));
    }

    // A constant or variable operand as a step; false for other nodes.
    static bool LeafStep(const TNode* node, TNumberStep& step)
    {
        // Only exact number constants qualify. Array elements are refused because their key would
        // have to be evaluated first; for scalars the step carries just the scope and the index.
        if (node->Kind == NodeConstant) {
            if (node->Type != TypeNumber || !node->ExactConstant)
                return false;
            step.Kind = StepConstant;
            step.N = node->ExactN;
            step.Scale = node->ExactScale;
            return true;
        }
        if (node->Kind != NodeVariable || (node->Reference->Kind != RefLocal && node->Reference->Kind != RefGlobal))
            return false;
        step.Kind = node->Reference->Kind == RefLocal ? StepLocal : StepGlobal;
        step.Index = node->Reference->Index;
        return true;
    }

    // depth: the values the steps keep at that point.
    static bool AddNumberSteps(const TNode* node, TNumberSteps& out, int& depth)
    {
        node = node->Core;
        TNumberStep step;
        switch (node->Kind) {
        case NodeConstant:
        case NodeVariable:
            if (!LeafStep(node, step))
                return false;
            break;
        case NodeUnary:
            // Negation replaces the top value, so depth stays the same. Other unary operators end
            // the attempt.
            if (node->Op != UnaryNegate || !AddNumberSteps(node->A, out, depth))
                return false;
            out.Negates = true;
            step.Kind = StepNegate;
            out.Steps.push_back(step);
            return true;
        case NodeBinary: {
            if (node->Op < OperatorAdd || node->Op > OperatorDivide || !AddNumberSteps(node->A, out, depth))
                return false;
            // A leaf second operand goes into the step.
            TNumberStep operand;
            // Folding a leaf into the step saves a stack place. For a + b / 2 the steps are: load
            // a (depth 1), load b (2), divide with constant 2 as operand (2), add (1). The divide
            // has its operand inside the step; the add takes both values from the stack.
            if (LeafStep(node->B->Core, operand)) {
                step = operand;
                // The leaf's kind must be saved in Operand here, because Kind is overwritten with
                // the arithmetic step below.
                step.Operand = operand.Kind;
            } else if (AddNumberSteps(node->B, out, depth)) {
                --depth;
            } else {
                return false;
            }
            // Relies on the arithmetic steps being declared in the same order as the operators
            // from OperatorAdd to OperatorDivide.
            step.Kind = NumberStepKind(StepAdd + (node->Op - OperatorAdd));
            out.Steps.push_back(step);
            return true;
        }
        default:
            return false;
        }
        // Only loading a leaf makes the stack grow, so this is the one place where its limit has
        // to be checked.
        if (++depth > MaxNumberStack)
            return false;
        out.Steps.push_back(step);
        return true;
    }

    // A condition: its comparison operands.
    void PrepareCondition(const TNode* condition)
    {
        const TNode* core = condition->Core;
        // Relies on the comparisons being numbered from OperatorEqual upwards; a condition with a
        // lower operator, or without one, gets no number steps.
        if (core->Kind == NodeBinary && core->Op >= OperatorEqual) {
            PrepareNumbers(core->A);
            PrepareNumbers(core->B);
        }
    }

    // The value comes before the target in the bytes, so the expression is decoded first.
    bool Assignment(TStatement& s)
    {
        const std::uint8_t* head = Fetch(2);
        if (head == nullptr)
            return false;
        s.Type = head[1];
        s.Expression = Expression();
        s.Target = s.Expression ? Reference() : nullptr;
        if (s.Target == nullptr)
            return false;
        PrepareNumbers(s.Expression);
        const TNode* sum = s.Expression;
        // Recognises x = x + rest and keeps rest in Tail. With local 3 as target, local 3 + 5
        // gives the constant 5; global 3 + 5 gives nothing, as the kinds differ. Arrays are
        // excluded because an equal index names only the same array, not the same element.
        if (sum->Kind == NodeBinary && sum->Op == OperatorAdd && sum->A->Kind == NodeVariable &&
            (s.Target->Kind == RefLocal || s.Target->Kind == RefGlobal) && sum->A->Reference->Kind == s.Target->Kind &&
            sum->A->Reference->Index == s.Target->Index)
            s.Tail = sum->B;
        return true;
    }

    bool Conditional(TStatement& s)
    {
        const std::uint8_t* record = Fetch(ConditionalRecordSize);
        if (record == nullptr || record[0] > 1)
            return false;
        // The three distances count from the end of this record, where the condition starts, so
        // the base must be taken before Expression moves Offset. With base 20 and distances 10, 30
        // and 45, the then part starts at 30, the else part at 50, and the next statement at 65.
        const std::uint64_t base = Offset;
        const std::uint64_t thenStart = base + ReadU32(record + 1);
        const std::uint64_t elseStart = base + ReadU32(record + 5);
        const std::uint64_t end = base + ReadU32(record + 9);
        if (!Within(thenStart) || !Within(elseStart) || !Within(end))
            return false;
        s.Flag = record[0];
        s.Expression = Expression();
        if (s.Expression == nullptr)
            return false;
        PrepareCondition(s.Expression);
        s.BodyStart = std::uint32_t(thenStart);
        // Flag tells whether there is an else part. In the example above the then part ends at 50
        // with it and at 65 without it.
        s.ThenEnd = std::uint32_t(s.Flag ? elseStart : end);
        s.ElseStart = std::uint32_t(elseStart);
        // The bodies are not decoded here, only their bounds are kept; Offset jumps over them so
        // that End becomes the following statement.
        Offset = std::uint32_t(end);
        return true;
    }

    bool Loop(TStatement& s)
    {
        const std::uint8_t* head = Fetch(LoopHeadSize);
        if (head == nullptr)
            return false;
        s.LoopKind = head[0];
        const std::uint32_t length = ReadU32(head + 1);
        switch (s.LoopKind) {
        case LoopWhile: {
            // A while loop's length counts from the end of the loop head and so includes the
            // condition; the other kinds count from the start of the body. With the head ending at
            // 40, length 25 and a condition of 9 bytes, the body runs from 49 to 65.
            const std::uint64_t end = std::uint64_t(Offset) + length;
            if (!Within(end))
                return false;
            s.Expression = Expression();
            if (s.Expression == nullptr)
                return false;
            PrepareCondition(s.Expression);
            s.BodyStart = Offset;
            Offset = std::uint32_t(end);
            return true;
        }
        case LoopCounted: {
            // Start value, loop variable, final value, step and waiter byte follow one another.
            // Each is read only if the one before succeeded, so a failure anywhere ends in a null
            // waiter and a single test is enough.
            s.Expression = Expression();
            s.Target = s.Expression ? Reference() : nullptr;
            s.Finish = s.Target ? Expression() : nullptr;
            s.Step = s.Finish ? Expression() : nullptr;
            const std::uint8_t* waiter = s.Step ? Fetch(1) : nullptr;
            // A waiter's text is read through the built-in argument path.
            if (waiter == nullptr || *waiter != 0)
                return false;
            return Body(s, length);
        }
        case LoopArray: {
            s.Target = Reference();
            // The array itself is given by kind and index alone, without a key, so it can't be
            // read with Reference, which would expect key bytes after an array kind.
            const std::uint8_t* array = s.Target ? Fetch(ArrayReferenceSize) : nullptr;
            if (array == nullptr || (array[0] != RefLocalArray && array[0] != RefGlobalArray))
                return false;
            s.ArrayKind = array[0];
            s.ArrayIndex = ReadU32(array + 1);
            s.Key = Reference();
            return s.Key != nullptr && Body(s, length);
        }
        default: return false;
        }
    }

    // Must be called after the last field of the head was read, because the length counts from the
    // current Offset. Length zero is a valid, empty body.
    bool Body(TStatement& s, std::uint32_t length)
    {
        const std::uint64_t end = std::uint64_t(Offset) + length;
        if (!Within(end))
            return false;
        s.BodyStart = Offset;
        Offset = std::uint32_t(end);
        return true;
    }

    bool Increment(TStatement& s)
    {
        const std::uint8_t* direction = Fetch(1);
        // Only 0 and 1 are directions; another value makes the statement a fallback.
        if (direction == nullptr || *direction > 1)
            return false;
        s.Flag = *direction;
        s.Target = Reference();
        return s.Target != nullptr;
    }
};

// The code is copied, so the block stays valid when the caller's buffer goes away. At has one
// place for each byte of code, all null until a statement is decoded at that offset.
TDecodedBlock::TDecodedBlock(const std::uint8_t* code, std::uint32_t length, TDecodeFlags flags)
    : Bytes(code, code + length), Flags(flags), At(length, nullptr)
{
}

// Compares contents, not addresses: the same code loaded elsewhere matches, changed code at the
// same address does not. Flags count too, since they change how equal bytes are read. The length
// test keeps memcmp away from a null pointer when there is no code.
bool TDecodedBlock::Matches(const std::uint8_t* code, std::uint32_t length, TDecodeFlags flags) const
{
    return flags == Flags && length == Bytes.size() && (length == 0 || std::memcmp(code, Bytes.data(), length) == 0);
}

// Null means an offset outside the code or no memory. A record that can't be decoded still gives a
// statement, marked as fallback and entered in At. At is not consulted here: a second call for the
// same offset adds a new statement and replaces the entry.
const TStatement* TDecodedBlock::Decode(std::uint32_t offset)
{
    if (offset >= At.size())
        return nullptr;
    try {
        TStatement& s = Statements.emplace_back();
        s.Start = offset;
        TDecoder decoder(*this, offset);
        decoder.Statement(s);
        // Entered only after decoding ended, so running out of memory midway leaves the place null
        // and no half-filled statement can be found through At.
        At[offset] = &s;
        return &s;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace decoded

// Finds the block kept with the program module or the compiled routine, or builds it. The holder
// keeps ownership; the caller must not delete the result. Null means that there is no block to
// use, be it for lack of code, of a place to keep it, or of memory.
decoded::TDecodedBlock* DecodedBlockFor(TRunModule* run)
{
    if (run == nullptr || run->Code == nullptr || run->CodeLength == 0)
        return nullptr;
    decoded::TDecodedBlock** slot = nullptr;
    if (run->RunKind == RunModuleProgram) {
        if (auto* program = dynamic_cast<TProgramModule*>(run))
            slot = &program->DecodedCode;
    } else if (run->RunKind == RunModuleFunction) {
        auto* activation = dynamic_cast<TFunctionActivation*>(run);
        TCompiledRoutine* routine = activation ? activation->Routine : nullptr;
        // The block is kept with the routine, so its activations share it. That holds only while
        // the activation runs the routine's own code; for another buffer nothing is kept.
        if (routine != nullptr && run->Code == routine->Code.data() && run->CodeLength == routine->Code.size())
            slot = &routine->DecodedCode;
    }
    if (slot == nullptr)
        return nullptr;
    const decoded::TDecodeFlags flags{run->Program != nullptr && run->Program->PositionRecords,
                                      run->Program != nullptr && run->Program->OldTexts};
    if (*slot != nullptr && (*slot)->Matches(run->Code, run->CodeLength, flags))
        return *slot;
    // A block in use may have statements held by a running caller, so it can't be replaced even
    // though it no longer matches. Users is not raised here; whoever keeps the block has to do
    // that.
    if (*slot != nullptr && (*slot)->Users > 0)
        return nullptr;
    // The place is cleared before the new block is built, so a failed allocation can't leave a
    // pointer to the deleted one.
    delete *slot;
    *slot = nullptr;
    try {
        *slot = new decoded::TDecodedBlock(run->Code, run->CodeLength, flags);
    } catch (const std::bad_alloc&) {
        *slot = nullptr;
    }
    return *slot;
}
