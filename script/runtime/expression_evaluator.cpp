// The expression evaluator: operands, variable references, operators,
// calls of built-ins, routines and methods, and detached code blocks.
#include "script/runtime/expression_evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <malloc.h>
#include <windows.h>

#include "core/code_page.h"
#include "core/number_display.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/decoded_code.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/exact_numbers.h"
#include "script/runtime/hot_code.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/statement_interpreter.h"

using namespace bytecode;
using namespace exact;

int ExpressionNestingDepth = 0;

namespace {

// Nesting of expressions, references and statements read from code, and of
// routine calls; see the limits in the header.
int& NestingDepth = ExpressionNestingDepth;
int RoutineCallDepth = 0;

struct DepthGuard {
    int& counter;
    bool ok;
    DepthGuard(int& c, int limit) : counter(c), ok(++c <= limit) {}
    ~DepthGuard() { --counter; }
};

void ReportTooDeep(TRunModule* run) { ReportRuntimeError(run, LoadResString(TextNestingTooDeep)); }

void ReportMismatch(TRunModule* run, ValueType expected, ValueType found, std::uint16_t suffix = 0)
{
    ShortStr text;
    TypeMismatchText(expected, found, text);
    if (suffix != 0) {
        text.Append(' ');
        text.Append(LoadResString(suffix).View());
    }
    ReportRuntimeError(run, text);
}

void ReportTextAndName(TRunModule* run, std::uint16_t textId, ValueType type)
{
    ShortStr text = LoadResString(textId);
    text.Append(' ');
    text.Append(ValueTypeName(type).View());
    ReportRuntimeError(run, text);
}

void ReportTextAndTypes(TRunModule* run, std::uint16_t textId, TypeSet set)
{
    ShortStr text = LoadResString(textId);
    text.Append(' ');
    ShortStr names;
    TypeSetNames(set, names);
    text.Append(names.View());
    ReportRuntimeError(run, text);
}

bool ReadByte(TRunModule* run, std::uint8_t& out)
{
    const std::uint8_t* p = run->FetchCodeOperand(1);
    if (p == nullptr)
        return false;
    out = *p;
    return true;
}

int FixedSize(ValueType type)
{
    switch (type) {
    case TypeNumber: return NumberStorageSize;
    case TypeDate: return 2;
    case TypeLogical: return 1;
    case TypeTime: return 4;
    default: return -1;
    }
}

// Objects handed to code by address (reference kind 9) must be known to
// the run time: the kind exists only in code built in memory, and an
// address read from a file is never followed.
std::vector<const TTypedValue*> InMemoryTargets;

// full: the value buffer is cleared whole before the value goes in (what
// every caller outside sees); otherwise it is a working buffer of the
// evaluator, read only by its type, and only its head is cleared.
bool EvaluateOperand(TRunModule* run, std::uint8_t kind, ValueType creation, ValueBuffer& value, ValueType& type,
                     bool full = true);
bool ReadVariableOperand(TRunModule* run, TTypedValue* variable, ValueBuffer& value, ValueType& type, bool full);
bool EvaluateExpressionInto(TRunModule* run, ValueBuffer& value, ValueType& type, bool full);
bool ApplyOperatorInto(TRunModule* run, std::uint8_t op, const ValueBuffer& a, ValueType typeA, const ValueBuffer& b,
                       ValueType typeB, ValueBuffer& value, ValueType& type, bool full);

void ClearValue(ValueBuffer& value, bool full)
{
    if (full)
        value.Clear();
    else
        value.ClearHead();
}

// The digits of a whole number below 10^15 read from its stored bits (no
// FPU: it is emulated on some machines); false for every other number.
bool WholeKeyText(const std::uint8_t* storage, ShortStr& out)
{
    std::uint64_t mantissa;
    std::uint16_t head;
    std::memcpy(&mantissa, storage, 8);
    std::memcpy(&head, storage + 8, 2);
    const int exponent = (head & 0x7FFF) - 16383;
    const bool negative = (head & 0x8000) != 0;
    std::uint64_t n = 0;
    if ((head & 0x7FFF) == 0 && mantissa == 0) {
        n = 0;  // either zero: "0"
    } else {
        // Normal, at least 1, below 2^50, no fraction bits; the conversion
        // to a 64-bit float is then exact.
        if ((mantissa >> 63) == 0 || exponent < 0 || exponent > 49 || (mantissa << (exponent + 1)) != 0)
            return false;
        n = mantissa >> (63 - exponent);
        if (n >= 1000000000000000ULL)
            return false;
    }
    // At most 16 characters end at the middle of the buffer: they go into
    // the text as one fixed-size copy (no library call for a few digits).
    char digits[32] = {};
    char* end = digits + 16;
    char* at = end;
    if (n <= 0xFFFFFFFFu) {
        std::uint32_t small = std::uint32_t(n);
        do {
            *--at = char('0' + small % 10);
            small /= 10;
        } while (small != 0);
    } else {
        do {
            *--at = char('0' + n % 10);
            n /= 10;
        } while (n != 0);
    }
    if (negative && !(at[0] == '0' && end - at == 1))
        *--at = '-';
    std::memcpy(out.Raw() + 1, at, 16);
    out.Raw()[0] = std::uint8_t(end - at);
    return true;
}

bool KeyPartText(TRunModule* run, const ValueBuffer& value, ValueType type, ShortStr& out)
{
    switch (type) {
    case TypeNumber: {
        if (WholeKeyText(value.Raw, out))
            return true;
        const double x = static_cast<double>(value.Number());
        if (x == std::trunc(x) && std::fabs(x) < 1e15) {
            // A whole number (the usual key) written as the free-width form
            // writes it, without the formatting round trip.
            char digits[24];
            char* end = digits + sizeof digits;
            char* at = end;
            const bool negative = x < 0;
            std::uint64_t n = static_cast<std::uint64_t>(negative ? -x : x);
            do {
                *--at = char('0' + n % 10);
                n /= 10;
            } while (n != 0);
            if (negative)
                *--at = '-';
            out.Assign(std::string_view(at, std::size_t(end - at)));
            return true;
        }
        FloatToTextEx(kFreeWidth, 0, 6, x, 0, false, out);
        out = TrimShort(out);
        return true;
    }
    case TypeString:
    case TypeDefinition:
    case TypeRequisite:
        out.Assign(value.Text.View());
        return true;
    default: {
        ShortStr text = LoadResString(TextArrayKeyType);
        text.Append(" (");
        text.Append(ValueTypeName(type).View());
        text.Append(')');
        ReportRuntimeError(run, text);
        return false;
    }
    }
}

bool ReadElementKey(TRunModule* run, ShortStr& key)
{
    key.Assign(std::string_view());
    std::uint8_t computed = 0;
    if (!ReadByte(run, computed))
        return false;
    // The key parts are read by their types: working buffers.
    if (computed != 0) {
        ValueBuffer value{ValueBuffer::WorkingTag{}};
        ValueType type = TypeNone;
        return EvaluateExpressionInto(run, value, type, false) && KeyPartText(run, value, type, key);
    }
    std::uint8_t parts = 0;
    if (!ReadByte(run, parts))
        return false;
    for (int i = 0; i < parts; ++i) {
        std::uint8_t kind = 0;
        ValueBuffer value{ValueBuffer::WorkingTag{}};
        ValueType type = TypeNone;
        ShortStr part;
        if (!ReadByte(run, kind) || !EvaluateOperand(run, kind, TypeNone, value, type, false) ||
            !KeyPartText(run, value, type, part))
            return false;
        key.Append(part.View());
    }
    return true;
}

// The element of the key in the array at that index (created when a
// creation type is given).
TTypedValue* ArrayElementByKey(TRunModule* run, TVariableVector* arrays, std::uint32_t index, const ShortStr& key,
                               ValueType creation, bool quiet)
{
    TArrayVariable* array = ArrayVariableAt(arrays, index);
    if (array == nullptr || array->Elements == nullptr)
        return nullptr;
    std::int32_t at = 0;
    if (array->Locate(key.View(), at)) {
        run->LastElementList = array->Elements;
        run->LastElement = array->Elements->At(at);
        return run->LastElement;
    }
    if (creation != TypeNone) {
        TTypedValue* element = CreateArrayElement(key.View(), creation);
        if (element == nullptr)
            return nullptr;
        if (!array->Insert(at, element)) {
            DisposeObject(element);
            return nullptr;
        }
        run->LastElementList = array->Elements;
        run->LastElement = element;
        return element;
    }
    if (!quiet) {
        ShortStr text = LoadResString(TextElementNotFound);
        text.Append(" \"");
        text.Append(key.View());
        text.Append('"');
        if (run->Program != nullptr && run->Program->NamesStored) {
            ShortStr named = LoadResString(TextArrayName);
            named.Append(" \"");
            named.Append(array->NameView());
            named.Append("\"\r");
            named.Append(text.View());
            text = named;
        }
        ReportRuntimeError(run, text);
    }
    return nullptr;
}

TTypedValue* ArrayElement(TRunModule* run, TVariableVector* arrays, std::uint32_t index, ValueType creation,
                          bool quiet)
{
    ShortStr key;
    if (!ReadElementKey(run, key))
        return nullptr;
    return ArrayElementByKey(run, arrays, index, key, creation, quiet);
}

TTypedValue* PropertyOf(TRunModule* run, TTypedValue* objectValue, const ShortStr& name)
{
    auto* object = dynamic_cast<TObjectVariable*>(objectValue);
    if (object == nullptr) {
        ReportRuntimeError(run, LoadResString(TextNotAnObject));
        return nullptr;
    }
    TTypedValue* property = nullptr;
    if (FindPropertyIndex(object, name.View(), property))
        return property;
    ShortStr text = name;
    text.Append(' ');
    text.Append(LoadResString(TextNoSuchProperty).View());
    text.Append(' ');
    text.Append(ValueTypeName(object->Type).View());
    ReportRuntimeError(run, text);
    return nullptr;
}

TTypedValue* NamedInCode(TRunModule* run, std::uint8_t kind)
{
    ShortStr name;
    if (!ReadCodeName(run, name))
        return nullptr;
    const ValueType wanted = kind == RefDefinition ? TypeDefinition : TypeRequisite;
    if (run->Cache != nullptr) {
        if (TTypedValue* cached = run->Cache->Find(name.View()))
            if (cached->Type == wanted)
                return cached;
    }
    TTypedValue* found =
        ScriptData.FindRequisiteOrDefinition ? ScriptData.FindRequisiteOrDefinition(name.View()) : nullptr;
    if (found != nullptr && found->Type == wanted && run->Cache != nullptr) {
        const std::int32_t before = run->Cache->Count;
        run->Cache->AddItem(found);
        if (run->Cache->Count > before)
            return found;
    }
    DisposeObject(found);
    ShortStr text = LoadResString(kind == RefDefinition ? TextDefinitionNotFound : TextRequisiteNotFound);
    text.Append(" \"");
    text.Append(name.View());
    text.Append('"');
    ReportRuntimeError(run, text);
    return nullptr;
}

TTypedValue* LoadReference(TRunModule* run, ValueType creation, bool quiet, std::uint8_t& kindOut)
{
    DepthGuard depth(NestingDepth, MaxExpressionDepth);
    if (!depth.ok) {
        ReportTooDeep(run);
        return nullptr;
    }
    const std::uint8_t* record = run->FetchCodeOperand(ReferenceSize);
    if (record == nullptr)
        return nullptr;
    const std::uint8_t kind = record[0];
    const std::uint32_t index = ReadU32(record + 1);
    kindOut = kind;
    switch (kind) {
    case RefLocal:
        return run->Locals ? run->Locals->At(index) : nullptr;
    case RefGlobal:
        return run->Globals ? run->Globals->At(index) : nullptr;
    case RefLocalArray:
        return ArrayElement(run, run->LocalArrays, index, creation, quiet);
    case RefGlobalArray:
        return ArrayElement(run, run->GlobalArrays, index, creation, quiet);
    case RefProperty: {
        std::uint8_t inner = 0;
        TTypedValue* object = LoadReference(run, TypeNone, quiet, inner);
        ShortStr name;
        if (object == nullptr || !ReadCodeName(run, name))
            return nullptr;
        return PropertyOf(run, object, name);
    }
    case RefCurrentProperty: {
        ShortStr name;
        if (!ReadCodeName(run, name) || run->CurrentObject == nullptr)
            return nullptr;
        return PropertyOf(run, run->CurrentObject, name);
    }
    case RefCurrentObject:
        return run->CurrentObject;
    case RefDefinition:
    case RefRequisite:
        return NamedInCode(run, kind);
    case RefAddress: {
        const std::uint8_t* address = run->FetchCodeOperand(4);
        if (address == nullptr)
            return nullptr;
        const std::uintptr_t target = ReadU32(address);
        for (const TTypedValue* known : InMemoryTargets)
            if (reinterpret_cast<std::uintptr_t>(known) == target)
                return const_cast<TTypedValue*>(known);
        return nullptr;
    }
    default:
        ReportRuntimeError(run, LoadResString(TextBadReferenceKind));
        return nullptr;
    }
}

// A local or global variable read at the code offset the way the full
// reference read reads it (the offset moved past it); nullptr with the
// offset unchanged for every other reference, which the full read takes.
TTypedValue* PlainReference(TRunModule* run, std::uint8_t& kind)
{
    if (NestingDepth >= MaxExpressionDepth || run->Code == nullptr || run->CodeOffset > run->CodeLength ||
        run->CodeLength - run->CodeOffset < ReferenceSize)
        return nullptr;
    const std::uint8_t* record = run->Code + run->CodeOffset;
    TVariableVector* variables = record[0] == RefLocal ? run->Locals : record[0] == RefGlobal ? run->Globals : nullptr;
    if (variables == nullptr)
        return nullptr;
    TTypedValue* variable = variables->At(ReadU32(record + 1));
    if (variable != nullptr) {
        run->CodeOffset += ReferenceSize;
        kind = record[0];
    }
    return variable;
}

bool ReadConstant(TRunModule* run, ValueBuffer& value, ValueType& type, bool full)
{
    const std::uint8_t* head = run->FetchCodeOperand(2);
    if (head == nullptr)
        return false;
    const ValueType constantType = head[1];
    ClearValue(value, full);
    if (constantType == TypeString) {
        if (!ReadCodeName(run, value.Text))
            return false;
        type = TypeString;
        return true;
    }
    const int size = FixedSize(constantType);
    if (size < 0)
        return false;
    const std::uint8_t* bytes = run->FetchCodeOperand(std::uint32_t(size));
    if (bytes == nullptr)
        return false;
    if (size == NumberStorageSize)
        CopyNumberStorage(value.Raw, bytes);
    else
        std::memcpy(value.Raw, bytes, std::size_t(size));
    type = constantType;
    return true;
}

bool EvaluateOperand(TRunModule* run, std::uint8_t kind, ValueType creation, ValueBuffer& value, ValueType& type,
                     bool full)
{
    switch (kind) {
    case OperandConstant:
        return ReadConstant(run, value, type, full);
    case OperandVariable:
        return ReadVariableOperand(run, LoadVariableReference(run, creation), value, type, full);
    case OperandCall: {
        std::uint8_t ignored = ResultDone;
        return EvaluateCall(run, value, type, ignored);
    }
    case OperandNested:
        return EvaluateExpressionInto(run, value, type, full);
    default:
        return false;
    }
}

// The value of a variable operand (nullptr: the reference failed).
bool ReadVariableOperand(TRunModule* run, TTypedValue* variable, ValueBuffer& value, ValueType& type, bool full)
{
    if (variable == nullptr)
        return false;
    if (variable->Type == TypeNone) {
        ClearValue(value, full);
        type = TypeNone;
        return true;
    }
    if (!full && variable->Type != TypeDefinition && variable->Type != TypeArray && !variable->IsObject()) {
        // A plain value read straight into the working buffer: what
        // the value object's own read gives, without the full clear and
        // the copy of a whole text buffer.
        value.ClearHead();
        type = variable->Type == TypeRequisite ? TypeString : variable->Type;
        if (IsStringKind(variable->Type))
            value.Text.Assign(HeapStrView(variable->Text));
        else
            CopyNumberStorage(value.Raw, variable->Value);
        return true;
    }
    if (!GetVariableValue(run, variable, TypeNone, value, type)) {
        // A definition that fails has told why itself.
        if (variable->Type != TypeDefinition)
            ReportMismatch(run, variable->Type, TypeNone);
        return false;
    }
    return true;
}

bool CallBuiltin(TRunModule* run, TBuiltinDescriptor* descriptor, bool function, ValueBuffer& value, ValueType& type)
{
    if (descriptor == nullptr)
        return false;
    void* block = nullptr;
    const std::uint16_t size = descriptor->Form ? descriptor->Form->BlockSize : 0;
    if (descriptor->Form != nullptr) {
        // A form without a load half cannot skip its operands.
        if (descriptor->Form->Load == nullptr || !AllocZeroed(block, size ? size : 1))
            return false;
        if (!descriptor->Form->Load(run, block)) {
            FreeSized(block, size);
            return false;
        }
    }
    bool ok = false;
    if (function)
        ok = descriptor->Function != nullptr && descriptor->Function(run, block, value, type);
    else
        ok = descriptor->Procedure != nullptr && descriptor->Procedure(run, block);
    FreeSized(block, size);
    if (!ok)
        ReportBuiltinFailed(run, descriptor);
    return ok;
}

bool ApplyUnary(std::uint16_t number, ValueBuffer& value, ValueType& type);

bool Unary(TRunModule* run, std::uint16_t number, ValueBuffer& value, ValueType& type)
{
    if (!EvaluateExpression(run, value, type))
        return false;
    if (number > UnaryPercent) {
        ReportRuntimeError(run, LoadResString(TextBadUnaryOperator));
        return false;
    }
    return ApplyUnary(number, value, type);
}

// A unary operator (0 to 2) on the value of its expression.
bool ApplyUnary(std::uint16_t number, ValueBuffer& value, ValueType& type)
{
    if (number == UnaryNot) {
        if (type != TypeLogical)
            return false;
        value.SetLogical(!value.Logical());
        return true;
    }
    if (type != TypeNumber)
        return false;
    value.SetNumber(number == UnaryNegate ? -value.Number() : value.Number() * 0.01L);
    return true;
}

bool CallMethodOnObject(TRunModule* run, std::uint16_t number, ValueType resultType, ValueBuffer& value,
                        ValueType& type)
{
    auto* object = dynamic_cast<TObjectVariable*>(LoadVariableReference(run, TypeNone));
    if (object == nullptr)
        return false;
    TTypedValue* result = TTypedValue::Create("", resultType);
    if (result == nullptr)
        return false;
    bool ok = CallObjectMethodByNumber(object, run, number, result);
    // A method the compiler knows without a result type (a table's field
    // value) still answers with the type it gave its result.
    if (ok && (resultType != TypeNone || result->Type != TypeNone)) {
        if (!GetVariableValue(run, result, TypeNone, value, type)) {
            ReportMismatch(run, resultType, result->Type);
            ok = false;
        }
    } else if (ok) {
        type = TypeNone;
    }
    DisposeObject(result);
    return ok;
}

// The trace of routine calls: the source file of the routine and the call
// text (current object, name, arguments).
struct RoutineTrace {
    bool On = false;
    ShortStr File;
    std::string Prefix;
    int Indent = 0;
    LARGE_INTEGER Start{};
};

void TraceCall(TRunModule* run, TFunctionActivation* activation, TCompiledRoutine* routine, std::uint16_t arguments,
               RoutineTrace& trace)
{
    if (!TracingEnabled() || !routine->NamesKept || IsTraceExcluded(routine->Name))
        return;
    trace.On = true;
    if (routine->SourceIndex == SourceOwnFile)
        trace.File = ShortStr(HeapStrView(run->SourceFileName));
    else if (routine->SourceIndex >= 0 && run->Program != nullptr &&
             std::uint32_t(routine->SourceIndex) < run->Program->LibraryNames.size())
        trace.File = ShortStr(run->Program->LibraryNames[std::uint32_t(routine->SourceIndex)]);
    if (activation->CurrentObject != nullptr)
        trace.Prefix = std::string(activation->CurrentObject->NameView().substr(0, 31)) + ".";
    trace.Prefix += routine->Name;
    trace.Indent = TraceIndent() ? 2 * CallDepth(activation) : 0;
    std::string line = trace.Prefix;
    if (TraceInputParams() && arguments > 0)
        line += activation->Parameters->TraceText(arguments);
    TraceRoutineLine(trace.File, line, trace.Indent, -1);
    if (TraceDuration())
        QueryPerformanceCounter(&trace.Start);
}

void TraceReturn(TFunctionActivation* activation, const RoutineTrace& trace)
{
    const bool result = TraceRetVal() && activation->Result->Type != TypeNone;
    if (!trace.On || !(result || TraceDuration()))
        return;
    std::string line = trace.Prefix;
    if (result) {
        ValueBuffer value;
        ValueType type = TypeNone;
        activation->Result->GetValue(value, type);
        ShortStr text;
        if (!IsObjectType(type))
            ValueToText(value, type, text);
        line += " -> " + (IsStringKind(type) ? "\"" + text.Str() + "\"" : text.Str());
    }
    long double duration = -1;
    if (TraceDuration()) {
        LARGE_INTEGER now{}, frequency{};
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        if (frequency.QuadPart > 0)
            duration = static_cast<long double>(now.QuadPart - trace.Start.QuadPart) / frequency.QuadPart;
    }
    TraceRoutineLine(trace.File, line, trace.Indent, duration);
}

}  // namespace

void RegisterInMemoryTarget(const TTypedValue* value) { InMemoryTargets.push_back(value); }

void UnregisterInMemoryTarget(const TTypedValue* value)
{
    for (auto it = InMemoryTargets.begin(); it != InMemoryTargets.end(); ++it)
        if (*it == value) {
            InMemoryTargets.erase(it);
            return;
        }
}

const std::uint8_t* FetchCodeOperand(TRunModule* run, std::uint32_t n) { return run ? run->FetchCodeOperand(n) : nullptr; }

bool ReadCodeName(TRunModule* run, ShortStr& name)
{
    name.Assign(std::string_view());
    std::uint8_t length = 0;
    if (!ReadByte(run, length))
        return false;
    const std::uint8_t* text = run->FetchCodeOperand(length);
    if (text == nullptr)
        return false;
    name.Assign(std::string_view(reinterpret_cast<const char*>(text), length));
    if (run->Program != nullptr && run->Program->OldTexts)
        OemToAnsiShort(name);
    return true;
}

void ReportArithmeticFault(TRunModule* run) { ReportRuntimeError(run, LoadResString(TextFloatFault)); }

TTypedValue* LoadVariableReference(TRunModule* run, ValueType creationType, bool quiet)
{
    if (run == nullptr)
        return nullptr;
    std::uint8_t kind = 0;
    if (TTypedValue* variable = PlainReference(run, kind))
        return variable;
    return LoadReference(run, creationType, quiet, kind);
}

TTypedValue* LoadVariableReference(TRunModule* run, ValueType creationType, std::uint8_t& kind)
{
    if (run == nullptr)
        return nullptr;
    if (TTypedValue* variable = PlainReference(run, kind))
        return variable;
    return LoadReference(run, creationType, false, kind);
}

namespace {

// An operator on its two evaluated operands.
bool ApplyBinary(TRunModule* run, std::uint8_t op, const ValueBuffer& a, ValueType typeA, const ValueBuffer& b,
                 ValueType typeB, ValueBuffer& value, ValueType& type, bool full)
{
    if (typeA == TypeNumber && typeB == TypeNumber && op <= OperatorDivide) {
        // The common case first: arithmetic on two numbers with a finite
        // result, as the operator below computes it; all else goes there.
        const long double x = a.Number(), y = b.Number();
        long double result = 0;
        bool done = true;
        switch (op) {
        case OperatorAdd: result = x + y; break;
        case OperatorSubtract: result = x - y; break;
        case OperatorMultiply: result = x * y; break;
        case OperatorDivide:
            done = y != 0;
            if (done)
                result = x / y;
            break;
        default: done = false; break;
        }
        if (done && std::isfinite(result)) {
            ClearValue(value, full);
            value.SetNumber(result);
            type = TypeNumber;
            return true;
        }
    }
    return ApplyOperatorInto(run, op, a, typeA, b, typeB, value, type, full);
}

bool EvaluateExpressionInto(TRunModule* run, ValueBuffer& value, ValueType& type, bool full)
{
    if (run == nullptr)
        return false;
    DepthGuard depth(NestingDepth, MaxExpressionDepth);
    if (!depth.ok) {
        ReportTooDeep(run);
        return false;
    }
    const std::uint8_t* head = run->FetchCodeOperand(ExpressionHeadSize);
    if (head == nullptr)
        return false;
    const std::uint8_t form = head[0];
    type = head[1];
    const std::uint8_t kind = head[2];
    if (form == FormSingle)
        return EvaluateOperand(run, kind, head[1], value, type, full);
    if (form != FormBinary) {
        ReportRuntimeError(run, LoadResString(TextBadExpressionForm));
        return false;
    }
    const std::uint8_t* tail = run->FetchCodeOperand(OperatorTailSize);
    if (tail == nullptr)
        return false;
    // The operands are working buffers: the operator reads them by type.
    ValueBuffer a{ValueBuffer::WorkingTag{}}, b{ValueBuffer::WorkingTag{}};
    ValueType typeA = TypeNone, typeB = TypeNone;
    if (!EvaluateOperand(run, kind, TypeNone, a, typeA, false) ||
        !EvaluateOperand(run, tail[1], TypeNone, b, typeB, false))
        return false;
    if (tail[0] == OperatorNone || tail[0] > LastOperator) {
        ReportRuntimeError(run, LoadResString(TextNoOperator));
        return false;
    }
    return ApplyBinary(run, tail[0], a, typeA, b, typeB, value, type, full);
}

}  // namespace

bool EvaluateExpression(TRunModule* run, ValueBuffer& value, ValueType& type)
{
    return EvaluateExpressionInto(run, value, type, true);
}

bool EvaluateWorkingValue(TRunModule* run, ValueBuffer& value, ValueType& type)
{
    return EvaluateExpressionInto(run, value, type, false);
}

bool FetchAnyArgument(TRunModule* run, ValueBuffer& value, ValueType& type)
{
    type = TypeNone;
    value.Clear();
    return EvaluateExpression(run, value, type);
}

bool FetchArgument(TRunModule* run, ValueBuffer& value, ValueType type)
{
    ValueType found = TypeNone;
    if (!FetchAnyArgument(run, value, found))
        return false;
    if (found != type) {
        ReportMismatch(run, type, found);
        return false;
    }
    if (!IsStringKind(found) && FixedSize(found) < 0 && !IsObjectType(found)) {
        ShortStr text = LoadResString(TextUnexpectedToken);
        text.Append(": ");
        text.Append(ValueTypeName(found).View());
        ReportRuntimeError(run, text);
        return false;
    }
    return true;
}

bool GetVariableValue(TRunModule* run, TTypedValue* variable, ValueType requested, ValueBuffer& value,
                      ValueType& type)
{
    if (variable == nullptr || variable->Type == TypeArray)
        return false;
    if (variable->Type == TypeDefinition) {
        if (!EvaluateDefinition(run, variable, value, type))
            return false;
    } else {
        variable->GetValue(value, type);
        if (type == TypeRequisite)
            type = TypeString;
    }
    if (requested != TypeNone && requested != type && !(IsStringKind(requested) && IsStringKind(type)))
        return false;
    return true;
}

LV_ON_ONE_PAGE bool StoreVariableValue(TScriptContext* module, TTypedValue* variable, const ValueBuffer& value,
                                       ValueType type)
{
    (void)module;
    if (variable == nullptr || variable->Type == TypeArray || type == TypeArray)
        return false;
    if (variable->IsObject())
        return variable->SetValue(value, type);
    // A plain value never holds an object reference: the object it named
    // could go while the value stays.
    if (IsObjectType(type))
        return false;
    if (variable->Type == TypeNone)
        TypedValueSetType(*variable, type);
    const ValueType target = variable->Type;
    // A definition keeps the text of whatever it is given, a text quoted as
    // a literal: the store's acceptance rule does both, never the plain text
    // store below.
    if (target == TypeDefinition)
        return TypedValueSetValue(*variable, value, type);
    if (IsStringKind(target) && IsStringKind(type)) {
        if (target == TypeRequisite && type == TypeDefinition)
            return false;
        if (variable->Text != nullptr) {
            // The plain value's own store of a text, resizing its block in
            // place where the heap can rather than a new block per store.
            const std::string_view text = value.Text.View();
            // A text of the same length fits the block it replaces; so does
            // a shorter one (a text that is emptied and grown again, as in a
            // loop, keeps its block; no block is larger than the longest
            // text's).
            if (variable->Text[0] != text.size()) {
                const std::size_t room = _msize(variable->Text);
                if (room < text.size() + 1 || room > std::size_t(ShortStr::MaxLength) + 1) {
                    void* block = std::realloc(variable->Text, text.size() + 1);
                    if (block == nullptr)
                        return false;
                    variable->Text = static_cast<HeapStr>(block);
                }
            }
            variable->Text[0] = static_cast<std::uint8_t>(text.size());
            std::memcpy(variable->Text + 1, text.data(), text.size());
            return true;
        }
        return variable->SetValue(value, target);
    }
    if (target != type || IsObjectType(type))
        return false;
    // The plain value's own store of a fixed-size value of its own type.
    static_assert(sizeof variable->Value == NumberStorageSize);
    CopyNumberStorage(variable->Value, value.Raw);
    return true;
}

int CompareForOperator(const ValueBuffer& a, const ValueBuffer& b, ValueType type, bool masks)
{
    if (IsStringKind(type))
        return CompareTypedValues(a, b, TypeString, masks);
    if (IsObjectType(type))
        return ObjectCompare(static_cast<TObjectVariable*>(a.Object()), b.Object(), type) == 0 ? 0 : 1;
    return CompareTypedValues(a, b, type, false);
}

bool ApplyOperator(TRunModule* run, std::uint8_t op, const ValueBuffer& a, ValueType typeA, const ValueBuffer& b,
                   ValueType typeB, ValueBuffer& value, ValueType& type)
{
    return ApplyOperatorInto(run, op, a, typeA, b, typeB, value, type, true);
}

namespace {

bool ApplyOperatorInto(TRunModule* run, std::uint8_t op, const ValueBuffer& a, ValueType typeA, const ValueBuffer& b,
                       ValueType typeB, ValueBuffer& value, ValueType& type, bool full)
{
    ClearValue(value, full);
    auto numbers = [&]() {
        if (typeA != TypeNumber || typeB != TypeNumber) {
            ReportMismatch(run, typeA, typeB);
            return false;
        }
        return true;
    };
    auto number = [&](long double x) {
        type = TypeNumber;
        if (!std::isfinite(x)) {
            value.SetNumber(0);
            ReportArithmeticFault(run);
            return false;
        }
        value.SetNumber(x);
        return true;
    };
    auto days = [](long double x) { return static_cast<std::int32_t>(std::trunc(x)); };
    switch (op) {
    case OperatorAdd:
        if (typeA == TypeNumber && typeB == TypeNumber)
            return number(a.Number() + b.Number());
        if (typeA == TypeNumber && typeB == TypeDate) {
            value.SetDate(DayNumber(b.Date() + days(a.Number())));
            type = TypeDate;
            return true;
        }
        if (typeA == TypeDate) {
            if (typeB != TypeNumber) {
                ReportTextAndTypes(run, TextNumberOrDate, TypeBit(TypeNumber) | TypeBit(TypeDate));
                return false;
            }
            value.SetDate(DayNumber(a.Date() + days(b.Number())));
            type = TypeDate;
            return true;
        }
        if (IsStringKind(typeA) && IsStringKind(typeB)) {
            value.Text.Assign(a.Text.View());
            value.Text.Append(b.Text.View());
            type = TypeString;
            return true;
        }
        if (typeA == TypeTime && typeB == TypeTime) {
            value.SetTime(AddPartsToSeconds(a.Time(), b.Time()));
            type = TypeTime;
            return true;
        }
        if (typeA != TypeNumber && !IsStringKind(typeA) && typeA != TypeTime)
            return false;
        ReportMismatch(run, typeA, typeB);
        return false;
    case OperatorSubtract:
        if (typeA == TypeNumber && typeB == TypeNumber)
            return number(a.Number() - b.Number());
        if (typeA == TypeDate && typeB == TypeNumber) {
            value.SetDate(DayNumber(a.Date() - days(b.Number())));
            type = TypeDate;
            return true;
        }
        if (typeA == TypeDate && typeB == TypeDate) {
            if (a.Date() < b.Date()) {
                ReportRuntimeError(run, LoadResString(TextNegativeDateDifference));
                return false;
            }
            return number(static_cast<long double>(a.Date() - b.Date()));
        }
        if (typeA == TypeDate) {
            ReportTextAndTypes(run, TextNumberOrDate, TypeBit(TypeNumber) | TypeBit(TypeDate));
            return false;
        }
        if (typeA == TypeTime && typeB == TypeTime) {
            value.SetTime(SecondsBetween(a.Time(), b.Time()));
            type = TypeTime;
            return true;
        }
        ReportMismatch(run, typeA, typeB);
        return false;
    case OperatorMultiply:
        return numbers() && number(a.Number() * b.Number());
    case OperatorDivide:
        if (!numbers())
            return false;
        if (b.Number() == 0) {
            type = TypeNumber;
            value.SetNumber(0);
            ReportRuntimeError(run, LoadResString(TextDivideByZero));
            return false;
        }
        return number(a.Number() / b.Number());
    case OperatorPower: {
        if (!numbers())
            return false;
        const long double base = a.Number();
        const long double exponent = b.Number();
        if (base == 0) {
            ShortStr shown;
            FloatToTextEx(10, 3, 3, static_cast<double>(base), 0,
                          (NumberDisplayOptions() & NumberDigitGrouping) != 0, shown);
            ShortStr text = LoadResString(TextPowerOfZero);
            text.Append(" (");
            text.Append(shown.View());
            text.Append(')');
            ReportRuntimeError(run, text);
            return false;
        }
        long double result = std::exp(exponent * std::log(std::fabs(base)));
        if (base < 0 && (std::llround(exponent) % 2) != 0)
            result = -result;
        return number(result);
    }
    case OperatorOr:
    case OperatorAnd:
        if (typeA != TypeLogical || typeB != TypeLogical) {
            ReportMismatch(run, typeA, typeB);
            return false;
        }
        value.SetLogical(op == OperatorOr ? (a.Logical() || b.Logical()) : (a.Logical() && b.Logical()));
        type = TypeLogical;
        return true;
    default: {
        // Comparisons.
        if (typeA != typeB) {
            ReportMismatch(run, typeA, typeB);
            return false;
        }
        const bool equality = op == OperatorEqual || op == OperatorNotEqual;
        if (!equality && IsObjectType(typeA)) {
            ReportTextAndName(run, TextNotForType, typeA);
            return false;
        }
        const int order = CompareForOperator(a, b, typeA, equality);
        bool result = false;
        switch (op) {
        case OperatorEqual: result = order == 0; break;
        case OperatorNotEqual: result = order != 0; break;
        case OperatorLess: result = order < 0; break;
        case OperatorLessEqual: result = order <= 0; break;
        case OperatorGreater: result = order > 0; break;
        case OperatorGreaterEqual: result = order >= 0; break;
        default: return false;
        }
        value.SetLogical(result);
        type = TypeLogical;
        return true;
    }
    }
}

}  // namespace

bool EvaluateCall(TRunModule* run, ValueBuffer& value, ValueType& type, std::uint8_t& statementResult)
{
    const std::uint8_t* head = run->FetchCodeOperand(CallHeadSize);
    if (head == nullptr)
        return false;
    const std::uint8_t kind = head[0];
    const std::uint16_t number = ReadU16(head + 1);
    const ValueType resultType = head[3];
    const std::uint16_t arguments = ReadU16(head + 4);
    value.Clear();
    type = resultType;
    bool ok = false;
    switch (kind) {
    case CallUnary:
        ok = Unary(run, number, value, type);
        break;
    case CallFunction:
        ok = CallBuiltin(run, BuiltinById(BuiltinFunctionIds, number), true, value, type);
        break;
    case CallProcedure:
        ok = CallBuiltin(run, BuiltinById(BuiltinProcedureIds, number), false, value, type);
        type = TypeNone;
        break;
    case CallRoutine:
        ok = CallScriptRoutine(run, number, arguments, nullptr, resultType, value, type, nullptr, TypeNone,
                               statementResult);
        break;
    case CallMethod:
        ok = CallMethodOnObject(run, number, resultType, value, type);
        break;
    case CallObjectRoutine: {
        TTypedValue* object = LoadVariableReference(run, TypeNone);
        if (object == nullptr)
            return false;
        if (!IsObjectType(object->Type)) {
            ReportRuntimeError(run, LoadResString(TextNotAnObject));
            return false;
        }
        ok = CallScriptRoutine(run, number, arguments, object, resultType, value, type, nullptr, TypeNone,
                               statementResult);
        break;
    }
    default:
        ReportRuntimeError(run, LoadResString(TextBadCallKind));
        return false;
    }
    if (run->StopRequested()) {
        statementResult = ResultStop;
        run->CallStopped = true;
    }
    return ok;
}

bool CallScriptRoutine(TRunModule* run, std::uint16_t routineIndex, std::uint16_t argumentCount,
                       TTypedValue* currentObject, ValueType resultType, ValueBuffer& value, ValueType& type,
                       const ValueBuffer* preset, ValueType presetType, std::uint8_t& statementResult,
                       const decoded::TArgument* decodedArguments)
{
    DepthGuard calls(RoutineCallDepth, MaxCallDepth);
    if (!calls.ok) {
        ReportTooDeep(run);
        return false;
    }
    TCompiledRoutine* routine = run->Program ? run->Program->RoutineAt(routineIndex) : nullptr;
    if (routine == nullptr)
        return false;
    TFunctionActivation* activation = CreateFunctionActivation(routine, run, currentObject);
    if (activation == nullptr)
        return false;
    struct Reference {
        TTypedValue* Variable;
        TTypedValueList* ElementList;
        TTypedValue* Element;
    };
    std::vector<Reference> references;
    bool ok = true;
    for (std::uint16_t i = 0; ok && i < argumentCount; ++i) {
        const decoded::TArgument* decodedArgument = decodedArguments ? &decodedArguments[i] : nullptr;
        std::uint8_t decodedHead[ArgumentHeadSize] = {};
        if (decodedArgument != nullptr) {
            decodedHead[0] = decodedArgument->Form;
            decodedHead[1] = decodedArgument->Type;
        }
        const std::uint8_t* head = decodedArgument ? decodedHead : run->FetchCodeOperand(ArgumentHeadSize);
        ValueBuffer argument;
        ValueType argumentType = TypeNone;
        if (head == nullptr) {
            ok = false;
        } else if (head[0] == ArgumentByValue) {
            ok = decodedArgument ? EvaluateDecoded(run, decodedArgument->Value, argument, argumentType, true)
                                 : EvaluateExpression(run, argument, argumentType);
        } else if (head[0] == ArgumentByReference) {
            run->LastElementList = nullptr;
            run->LastElement = nullptr;
            TTypedValue* variable = decodedArgument ? LoadDecodedReference(run, decodedArgument->Reference, head[1])
                                                    : LoadVariableReference(run, head[1]);
            ok = variable != nullptr;
            if (ok && variable->Type != TypeNone && !GetVariableValue(run, variable, TypeNone, argument, argumentType)) {
                ReportMismatch(run, variable->Type, TypeNone);
                ok = false;
            }
            if (ok)
                references.push_back({variable, run->LastElementList, run->LastElement});
        } else {
            ok = false;
        }
        if (ok && argumentType == TypeNone) {
            ReportRuntimeError(run, FormatShort1(LoadResString(TextArgumentUntyped), ShortStr(std::to_string(i + 1))));
            ok = false;
        }
        ok = ok && activation->Parameters->Append(argument, argumentType);
    }
    if (ok && preset != nullptr && activation->Result->Type != TypeNone &&
        !StoreVariableValue(activation, activation->Result, *preset, presetType)) {
        ReportMismatch(run, activation->Result->Type, presetType, TextResultType);
        ok = false;
    }
    RoutineTrace trace;
    if (ok)
        TraceCall(run, activation, routine, argumentCount, trace);
    if (ok && RunStatements(activation) == ResultFailed)
        ok = false;
    if (run->StopRequested())
        statementResult = ResultStop;
    // Copy-back of the by-reference arguments, in order.
    for (std::size_t i = 0; ok && i < references.size(); ++i) {
        ValueBuffer back;
        ValueType backType = TypeNone;
        const Reference& reference = references[i];
        // An element the routine removed from its array takes nothing back.
        bool gone = reference.ElementList != nullptr;
        for (std::int32_t e = 0; gone && e < reference.ElementList->Count; ++e)
            gone = reference.ElementList->ItemAt(e) != reference.Element;  // identity only: it may be freed
        if (!activation->Parameters->Take(back, backType)) {
            ok = false;
        } else if (!gone && !StoreVariableValue(run, reference.Variable, back, backType)) {
            ReportMismatch(run, reference.Variable->Type, backType);
            ok = false;
        }
    }
    if (ok) {
        TTypedValue* result = activation->Result;
        if (result->Type != TypeNone) {
            if (!GetVariableValue(activation, result, resultType, value, type)) {
                ReportMismatch(run, resultType, result->Type, TextResultType);
                ok = false;
            }
        } else {
            value.Clear();
            type = TypeNone;
        }
        TraceReturn(activation, trace);
    }
    DisposeObject(activation);
    return ok;
}

bool EvaluateCodeBlock(TRunModule* run, std::uint8_t* code, std::uint32_t length, ValueType& type,
                       ValueBuffer& value)
{
    TRoutineActivation* block = CreateBlockActivation(run, code, length);
    if (block == nullptr)
        return false;
    const bool ok = EvaluateExpression(block, value, type);
    DisposeObject(block);
    return ok;
}

bool EvaluateCodeBlockQuiet(TRunModule* run, std::uint8_t* code, std::uint32_t length, ValueType& type,
                            ValueBuffer& value)
{
    SetErrorListActive();
    const bool ok = EvaluateCodeBlock(run, code, length, type, value);
    const bool seen = MessageCollectState.MessageSeen;
    ClearErrorListActive();
    return ok && !seen;
}

// ---- decoded code -----------------------------------------------------------
//
// The same steps as the byte-code reads above, from the decoded nodes: the
// same nesting counts, clears, checks and messages, in the same order.

namespace {

bool EvaluateDecodedOperand(TRunModule* run, const decoded::TNode* node, ValueType creation, ValueBuffer& value,
                            ValueType& type, bool full);

bool DecodedElementKey(TRunModule* run, const decoded::TReference* reference, ShortStr& key)
{
    key.Assign(std::string_view());
    if (reference->Computed) {
        ValueBuffer value{ValueBuffer::WorkingTag{}};
        ValueType type = TypeNone;
        return EvaluateDecoded(run, reference->KeyExpression, value, type, false) &&
               KeyPartText(run, value, type, key);
    }
    for (const decoded::TNode* part : reference->KeyParts) {
        ValueBuffer value{ValueBuffer::WorkingTag{}};
        ValueType type = TypeNone;
        ShortStr text;
        if (!EvaluateDecodedOperand(run, part, TypeNone, value, type, false) || !KeyPartText(run, value, type, text))
            return false;
        key.Append(text.View());
    }
    return true;
}

bool EvaluateDecodedOperand(TRunModule* run, const decoded::TNode* node, ValueType creation, ValueBuffer& value,
                            ValueType& type, bool full)
{
    switch (node->Kind) {
    case decoded::NodeConstant:
        ClearValue(value, full);
        if (node->Type == TypeString)
            value.Text.Assign(node->Text);
        else if (node->Type == TypeNumber)
            CopyNumberStorage(value.Raw, node->Raw);
        else
            std::memcpy(value.Raw, node->Raw, std::size_t(FixedSize(node->Type)));
        type = node->Type;
        return true;
    case decoded::NodeVariable:
        return ReadVariableOperand(run, LoadDecodedReference(run, node->Reference, creation), value, type, full);
    case decoded::NodeUnary: {
        value.Clear();
        type = node->Type;
        const bool ok = EvaluateDecoded(run, node->A, value, type, true) && ApplyUnary(node->Op, value, type);
        if (run->StopRequested())
            run->CallStopped = true;
        return ok;
    }
    case decoded::NodeNested:
        return EvaluateDecoded(run, node->A, value, type, full);
    case decoded::NodeRoutineCall: {
        std::uint8_t ignored = ResultDone;
        return EvaluateDecodedCall(run, node, value, type, ignored);
    }
    default:
        return false;
    }
}

}  // namespace

bool EvaluateDecodedCall(TRunModule* run, const decoded::TNode* call, ValueBuffer& value, ValueType& type,
                         std::uint8_t& statementResult)
{
    value.Clear();
    type = call->Type;
    const bool ok = CallScriptRoutine(run, call->Routine, std::uint16_t(call->Arguments.size()), nullptr, call->Type,
                                      value, type, nullptr, TypeNone, statementResult, call->Arguments.data());
    if (run->StopRequested()) {
        statementResult = ResultStop;
        run->CallStopped = true;
    }
    return ok;
}

TTypedValue* LoadDecodedReference(TRunModule* run, const decoded::TReference* reference, ValueType creationType)
{
    if (reference->Kind == RefLocal || reference->Kind == RefGlobal) {
        if (NestingDepth >= MaxExpressionDepth) {
            ReportTooDeep(run);
            return nullptr;
        }
        return VariableSlot(run, reference->Kind == RefLocal, reference->Index);
    }
    DepthGuard depth(NestingDepth, MaxExpressionDepth);
    if (!depth.ok) {
        ReportTooDeep(run);
        return nullptr;
    }
    ShortStr key;
    if (!DecodedElementKey(run, reference, key))
        return nullptr;
    return ArrayElementByKey(run, reference->Kind == RefLocalArray ? run->LocalArrays : run->GlobalArrays,
                             reference->Index, key, creationType, false);
}

LV_ON_ONE_PAGE bool EvaluateDecoded(TRunModule* run, const decoded::TNode* expression, ValueBuffer& value, ValueType& type,
                     bool full)
{
    DepthGuard depth(NestingDepth, MaxExpressionDepth);
    if (!depth.ok) {
        ReportTooDeep(run);
        return false;
    }
    type = expression->Type;
    if (expression->Kind == decoded::NodeSingle)
        return EvaluateDecodedOperand(run, expression->A, expression->Type, value, type, full);
    ValueBuffer a{ValueBuffer::WorkingTag{}}, b{ValueBuffer::WorkingTag{}};
    ValueType typeA = TypeNone, typeB = TypeNone;
    if (!EvaluateDecodedOperand(run, expression->A, TypeNone, a, typeA, false) ||
        !EvaluateDecodedOperand(run, expression->B, TypeNone, b, typeB, false))
        return false;
    return ApplyBinary(run, expression->Op, a, typeA, b, typeB, value, type, full);
}

namespace {

// The node that gives the value: the decoder skipped the single and
// nested levels.
inline const decoded::TNode* Unwrapped(const decoded::TNode* node) { return node->Core; }

bool IsLeaf(const decoded::TNode* node)
{
    return node->Kind == decoded::NodeConstant || node->Kind == decoded::NodeVariable;
}

// The storage of a constant or variable number operand (node unwrapped).
inline bool LeafStorage(const TRunModule* run, const decoded::TNode* node, std::uint8_t* out)
{
    if (node->Kind == decoded::NodeConstant) {
        if (node->Type != TypeNumber)
            return false;
        CopyNumberStorage(out, node->Raw);
        return true;
    }
    const decoded::TReference* reference = node->Reference;
    if (reference->Kind != RefLocal && reference->Kind != RefGlobal)
        return false;
    const TTypedValue* variable = VariableSlot(run, reference->Kind == RefLocal, reference->Index);
    if (variable == nullptr || variable->Type != TypeNumber || variable->IsObject())
        return false;
    CopyNumberStorage(out, variable->Value);
    return true;
}

inline long double LeafNumber(const TRunModule* run, const decoded::TNode* node, bool& ok)
{
    std::uint8_t storage[NumberStorageSize];
    long double x = 0;
    if (LeafStorage(run, node, storage))
        CopyNumberStorage(&x, storage);
    else
        ok = false;
    return x;
}

bool Finite(long double x)
{
    std::uint8_t storage[NumberStorageSize];
    CopyNumberStorage(storage, &x);
    return FiniteNumberStorage(storage);
}

// The value of a computed number operand (node unwrapped, not a leaf),
// kept in the FPU from operation to operation. The evaluation checks every
// result for being finite; here only the end result is checked (by the
// caller) and the divisors that are computed: with + - * and the unary
// operators a result that is not finite makes every result that uses it
// not finite, so the end result tells; a division by an infinity would
// not, and a computed divisor is checked itself. A zero divisor is not
// divided by (the fault may be unmasked). Computed operands go
// first so that the FPU keeps the other operand without a store.
long double ComputedNumber(const TRunModule* run, const decoded::TNode* node, bool& ok)
{
    if (node->Kind == decoded::NodeUnary) {
        // A stop already requested turns the call's statement into a stop.
        if (node->Op == UnaryNot || run->StopRequested()) {
            ok = false;
            return 0;
        }
        const decoded::TNode* inner = Unwrapped(node->A);
        const long double x = IsLeaf(inner) ? LeafNumber(run, inner, ok) : ComputedNumber(run, inner, ok);
        return node->Op == UnaryNegate ? -x : x * 0.01L;
    }
    if (node->Kind != decoded::NodeBinary || node->Op > OperatorDivide) {
        ok = false;
        return 0;
    }
    const decoded::TNode* first = Unwrapped(node->A);
    const decoded::TNode* second = Unwrapped(node->B);
    long double x = 0, y = 0;
    if (!IsLeaf(second)) {
        y = ComputedNumber(run, second, ok);
        if (!ok || (node->Op == OperatorDivide && !Finite(y))) {
            ok = false;
            return 0;
        }
        x = IsLeaf(first) ? LeafNumber(run, first, ok) : ComputedNumber(run, first, ok);
    } else {
        x = IsLeaf(first) ? LeafNumber(run, first, ok) : ComputedNumber(run, first, ok);
        y = LeafNumber(run, second, ok);
    }
    // The program runs with the zero-divide fault unmasked: a zero divisor
    // is left to the checked evaluation, which reports it.
    if (!ok || (node->Op == OperatorDivide && y == 0)) {
        ok = false;
        return 0;
    }
    switch (node->Op) {
    case OperatorAdd: return x + y;
    case OperatorSubtract: return x - y;
    case OperatorMultiply: return x * y;
    default: return x / y;
    }
}

bool ExactComputed(const TRunModule* run, const decoded::TNode* node, ExactNumber& out);

// An operand (node unwrapped): constants in the form the decoder gave
// them, plain number variables read from their bits, computed operands by
// the steps below.
inline bool ExactOperand(const TRunModule* run, const decoded::TNode* node, ExactNumber& out)
{
    if (node->Kind == decoded::NodeVariable) {
        const decoded::TReference* reference = node->Reference;
        if (reference->Kind != RefLocal && reference->Kind != RefGlobal)
            return false;
        const TTypedValue* variable = VariableSlot(run, reference->Kind == RefLocal, reference->Index);
        return variable != nullptr && variable->Type == TypeNumber && !variable->IsObject() &&
               ExactNumberOfStorage(variable->Value, out.N, out.Scale);
    }
    if (node->Kind == decoded::NodeConstant) {
        out = ExactNumber{node->ExactN, node->ExactScale};
        return node->ExactConstant;
    }
    return ExactComputed(run, node, out);
}

// ComputedNumber's steps with exact numbers; false where ComputedNumber
// fails and wherever a result is not exact in this form.
bool ExactComputed(const TRunModule* run, const decoded::TNode* node, ExactNumber& out)
{
    if (node->Kind == decoded::NodeBinary) {
        ExactNumber x, y;
        if (node->Op > OperatorDivide || !ExactOperand(run, node->A->Core, x) || !ExactOperand(run, node->B->Core, y))
            return false;
        if (node->Op == OperatorAdd)
            return ExactAdd(x, y, out);
        if (node->Op == OperatorSubtract)
            return ExactAdd(x, ExactNumber{-y.N, y.Scale}, out);
        if (node->Op == OperatorMultiply)
            return ExactMultiply(x, y, out);
        return ExactDivide(x, y, out);
    }
    if (node->Kind == decoded::NodeUnary) {
        if (node->Op != UnaryNegate || run->StopRequested())
            return false;
        ExactNumber x;
        if (!ExactOperand(run, node->A->Core, x) || x.N == 0)
            return false;  // -0
        out = ExactNumber{-x.N, x.Scale};
        return true;
    }
    return false;
}

// The storage of a number operand: moved numbers keep their bytes,
// computed ones are exact or stored from the FPU and must be finite.
// stepsTried: the expression's steps were tried and failed.
bool NumberStorage(const TRunModule* run, const decoded::TNode* node, std::uint8_t* out, bool stepsTried = false)
{
    node = Unwrapped(node);
    if (IsLeaf(node))
        return LeafStorage(run, node, out);
    ExactNumber exact;
    if (FpuGivesExactResults() &&
        (node->Numbers != nullptr ? !stepsTried && ExactSteps(run, *node->Numbers, exact)
                                  : ExactComputed(run, node, exact))) {
        ScaledNumberStorage(out, exact.N, exact.Scale);
        return true;
    }
    bool ok = true;
    const long double x = ComputedNumber(run, node, ok);
    if (!ok)
        return false;
    CopyNumberStorage(out, &x);
    return FiniteNumberStorage(out);
}

// For a stored number that is a 64-bit float exactly (either zero, or a
// normal number in that float's normal range with at most 53 mantissa
// bits): a key that orders such numbers as the floats do, read from the
// bits; false for every other number. Converting such a number is exact,
// so its float compares as the key does.
bool DoubleOrderKey(const std::uint8_t* storage, std::int64_t& key)
{
    std::uint64_t mantissa;
    std::uint16_t head;
    std::memcpy(&mantissa, storage, 8);
    std::memcpy(&head, storage + 8, 2);
    const int exponent = head & 0x7FFF;
    if (exponent == 0 && mantissa == 0) {
        key = 0;
        return true;
    }
    if ((mantissa >> 63) == 0 || (mantissa & 0x7FF) != 0 || exponent < 16383 - 1022 || exponent > 16383 + 1023)
        return false;
    // The magnitude as the float's bits: biased exponent, then the 52
    // fraction bits.
    const std::int64_t magnitude = static_cast<std::int64_t>(
        (std::uint64_t(exponent - 16383 + 1023) << 52) | ((mantissa >> 11) & ((std::uint64_t(1) << 52) - 1)));
    key = (head & 0x8000) != 0 ? -magnitude : magnitude;
    return true;
}

}  // namespace

bool DecodedNumber(const TRunModule* run, const decoded::TNode* expression, std::uint8_t* storage, bool stepsTried)
{
    return NestingDepth + expression->Depth < MaxExpressionDepth && NumberStorage(run, expression, storage, stepsTried);
}

namespace {

// NumberStorage with a leaf read here, without the call.
inline bool OperandStorage(const TRunModule* run, const decoded::TNode* node, std::uint8_t* out)
{
    const decoded::TNode* core = Unwrapped(node);
    return IsLeaf(core) ? LeafStorage(run, core, out) : NumberStorage(run, core, out);
}

}  // namespace

LV_ON_ONE_PAGE bool DecodedComparison(const TRunModule* run, const decoded::TNode* expression, bool& out)
{
    if (expression->Kind != decoded::NodeBinary || expression->Op < OperatorEqual ||
        NestingDepth + expression->Depth >= MaxExpressionDepth)
        return false;
    std::uint8_t a[NumberStorageSize], b[NumberStorageSize];
    if (!OperandStorage(run, expression->A, a) || !OperandStorage(run, expression->B, b))
        return false;
    // Numbers compare as 64-bit floats, as CompareTypedValues orders them.
    int order = 0;
    std::int64_t first = 0, second = 0;
    if (DoubleOrderKey(a, first) && DoubleOrderKey(b, second)) {
        order = first < second ? -1 : (first > second ? 1 : 0);
    } else {
        long double x = 0, y = 0;
        CopyNumberStorage(&x, a);
        CopyNumberStorage(&y, b);
        const double p = static_cast<double>(x), q = static_cast<double>(y);
        order = p < q ? -1 : (p > q ? 1 : 0);
    }
    switch (expression->Op) {
    case OperatorEqual: out = order == 0; break;
    case OperatorNotEqual: out = order != 0; break;
    case OperatorLess: out = order < 0; break;
    case OperatorLessEqual: out = order <= 0; break;
    case OperatorGreater: out = order > 0; break;
    default: out = order >= 0; break;
    }
    return true;
}

LV_ON_ONE_PAGE bool DecodedTextAppend(TRunModule* run, const decoded::TNode* expression, const decoded::TNode* tail,
                                      TTypedValue* variable)
{
    if (NestingDepth + expression->Depth >= MaxExpressionDepth || variable == nullptr ||
        variable->Type != TypeString || variable->Text == nullptr || variable->IsObject())
        return false;
    // The appended text read in place (a variable appended to itself is
    // found again in its block when that moves).
    std::string_view text;
    if (tail->Kind == decoded::NodeConstant && tail->Type == TypeString) {
        text = tail->Text;
        if (text.size() > std::size_t(ShortStr::MaxLength))
            text = text.substr(0, ShortStr::MaxLength);
    } else if (tail->Kind == decoded::NodeVariable &&
               (tail->Reference->Kind == RefLocal || tail->Reference->Kind == RefGlobal)) {
        const TTypedValue* source = VariableSlot(run, tail->Reference->Kind == RefLocal, tail->Reference->Index);
        if (source == nullptr || source->Type != TypeString || source->IsObject())
            return false;
        text = HeapStrView(source->Text);
    } else {
        return false;
    }
    const std::size_t length = variable->Text[0];
    const std::size_t added = std::min<std::size_t>(text.size(), ShortStr::MaxLength - length);
    // A text that keeps growing gets its block in steps of 32 bytes: the
    // appends between two steps write into the room the block has.
    const std::size_t needed = length + added + 1;
    if (_msize(variable->Text) < needed) {
        void* block = std::realloc(variable->Text, std::min<std::size_t>((needed + 31) & ~std::size_t(31), 256));
        if (block == nullptr)
            return false;
        const bool itself = text.data() == reinterpret_cast<const char*>(variable->Text) + 1;
        variable->Text = static_cast<HeapStr>(block);
        if (itself)
            text = std::string_view(reinterpret_cast<const char*>(variable->Text) + 1, length);
    }
    std::memcpy(variable->Text + 1 + length, text.data(), added);
    variable->Text[0] = static_cast<std::uint8_t>(length + added);
    return true;
}
