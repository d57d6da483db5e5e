// Built-in calls at compile time.
#include "script/compiler/builtin_calls.h"

#include <memory>

#include "core/res_text.h"
#include "script/builtins/argument_forms.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_import.h"
#include "script/runtime/byte_code.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_messages.h"

using namespace bytecode;

namespace {

// Runs a form's compile half into a buffer of its own and moves its bytes
// to code; a form without a compile half fails the call.
bool RunCompileHalf(TCompiler* compiler, CodeBytes& code, const TArgumentForm* form)
{
    // A null form means the built-in takes no arguments: the call succeeds with no bytes added and
    // the lexer not moved.
    if (form == nullptr)
        return true;
    if (form->Compile == nullptr) {
        ReportUnexpectedToken(compiler);
        return false;
    }
    TCodeBuffer* buffer = nullptr;
    // NewCodeBuffer reports the fatal error itself, so the failure is only passed on.
    if (!NewCodeBuffer(compiler, buffer))
        return false;
    // The bytes move over only after the compile half has succeeded, so half-built operands never
    // reach code. The buffer is disposed on both outcomes.
    const bool ok = form->Compile(compiler, buffer);
    if (ok)
        PutRaw(code, buffer->Data, std::size_t(buffer->Length));
    DisposeObject(buffer);
    return ok;
}

// Joins the two byte holders in use here: the compiler's own functions write CodeBytes, while
// compile halves are given a TCodeBuffer.
bool AppendTo(TCodeBuffer* target, const CodeBytes& bytes)
{
    return CodeAppend(target, bytes.data(), std::int32_t(bytes.size()));
}

}  // namespace

// The head goes into code before the operands are compiled, so after a false return code may
// already hold a head without operands.
bool CompileBuiltinFunction(TCompiler* compiler, CodeBytes& code, const TBuiltinDescriptor* builtin, ValueType& type)
{
    PutCallHead(code, CallFunction, builtin->FunctionId, builtin->ResultType, 0);
    type = builtin->ResultType;
    // The result is dropped here; the one that counts is taken after the compile half has run.
    TakeCompileResultType(compiler);
    if (!RunCompileHalf(compiler, code, builtin->Form))
        return false;
    // The head was written with result type 0 and keeps it. Only the type handed back to the
    // caller is replaced by the one the compile half settled on.
    if (builtin->Form != nullptr && builtin->ResultType == TypeNone)
        type = TakeCompileResultType(compiler);
    return true;
}

bool CompileBuiltinProcedure(TCompiler* compiler, CodeBytes& code, const TBuiltinDescriptor* builtin)
{
    if (!EmitStatementOpcode(compiler, code, OpCall))
        return false;
    // The third field, which holds the result type in a function's head, is 0 because a procedure
    // yields no value.
    PutCallHead(code, CallProcedure, builtin->FunctionId, 0, 0);
    return RunCompileHalf(compiler, code, builtin->Form);
}

// Creates an object of the type just to reach its method table, then compiles the arguments by the
// form found there. Where no form can be looked up it returns true without reading or emitting
// anything.
bool CompileMethodArguments(TCompiler* compiler, CodeBytes& code, ValueType objectType, std::uint16_t number)
{
    // The object lives for this call only, and the deleter disposes it on every return path.
    std::unique_ptr<TObjectVariable, void (*)(TObjectVariable*)> object(
        CreateVariableForType("", objectType), [](TObjectVariable* o) { DisposeObject(o); });
    if (object == nullptr)
        return true;  // a type without an object class has no argument forms
    // The mapped index counts from 1: 0 stands for no method and Count is the last valid one. The
    // tests must come before the table is read.
    const std::uint16_t index = object->MapMethodNumber(number);
    if (index == 0 || object->MethodTable == nullptr || index > object->MethodTable->Count)
        return true;
    // Index 1 reads Methods[0]. For a form without parameters, a missing opening bracket is a
    // success, but once one is accepted the closing bracket must follow.
    const TArgumentForm* form = object->MethodTable->Methods[index - 1].Form;
    // A method without arguments may be written with empty brackets.
    if (form == nullptr || form->BlockSize == 0)
        return !AcceptChar(compiler, '(') || ExpectChar(compiler, ')');
    return RunCompileHalf(compiler, code, form);
}

// The inner call passes a TCompiler and CodeBytes, so it resolves to the compiler's overload and
// not back to this one. Its bytes are appended last, which leaves the target buffer as it was when
// the expression fails.
bool CompileExpression(TScriptContext* module, TCodeBuffer* code, ValueType& type)
{
    TCompiler* compiler = AsCompiler(module);
    CodeBytes bytes;
    return compiler != nullptr && CompileExpression(compiler, bytes, type) && AppendTo(code, bytes);
}

// Works like the overload above, but the type is a demand passed in and not an answer handed back.
bool CompileExpressionOfType(TScriptContext* module, TCodeBuffer* code, ValueType type)
{
    TCompiler* compiler = AsCompiler(module);
    CodeBytes bytes;
    return compiler != nullptr && CompileExpressionOfType(compiler, bytes, type) && AppendTo(code, bytes);
}

bool CompileDesignator(TScriptContext* module, TCodeBuffer* code, ValueType type, int mode)
{
    TCompiler* compiler = AsCompiler(module);
    CodeBytes bytes;
    return compiler != nullptr && CompileDesignator(compiler, bytes, type, mode) && AppendTo(code, bytes);
}

// The context is not looked at, since a constant needs neither lexer nor symbols. It is there so
// that compile halves can call this like the other operations.
bool EmitConstant(TScriptContext*, TCodeBuffer* code, const ValueBuffer& value, ValueType type)
{
    CodeBytes bytes;
    return EmitConstant(bytes, value, type) && AppendTo(code, bytes);
}

bool EmitCountedText(TScriptContext*, TCodeBuffer* code, std::string_view text)
{
    CodeBytes bytes;
    PutCountedText(bytes, text);
    return AppendTo(code, bytes);
}

bool CompileArrayReference(TScriptContext* module, TCodeBuffer* code)
{
    TCompiler* compiler = AsCompiler(module);
    ShortStr name;
    if (compiler == nullptr || !ReadIdentifier(compiler, name, ShortNameLimit))
        return false;
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    // The kind is tested only after FindSymbol has succeeded, because entry is null until then. A
    // plain variable of that name is refused like an unknown name.
    if (!FindSymbol(compiler->Symbols, name.View(), entry, index) ||
        (entry->Kind != SymbolLocalArray && entry->Kind != SymbolGlobalArray)) {
        ReportNameMessage(compiler, DisplayName(name.View()), {TextNotScriptRoutine, TextNotVariable});
        return false;
    }
    CodeBytes bytes;
    PutByte(bytes, entry->Kind == SymbolLocalArray ? RefLocalArray : RefGlobalArray);
    // The kind test above is what makes this cast valid. A global array in slot 7 gives the tag 3
    // and then 7 in four bytes.
    PutU32(bytes, std::uint32_t(static_cast<TVariableSymbol*>(entry->Symbol)->Slot));
    return AppendTo(code, bytes);
}

bool CompileRoutineReference(TScriptContext* module, TCodeBuffer* code)
{
    TCompiler* compiler = AsCompiler(module);
    ShortStr name;
    if (compiler == nullptr || !ReadIdentifier(compiler, name, ShortNameLimit))
        return false;
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    if (!FindSymbol(compiler->Symbols, name.View(), entry, index) || entry->Kind != SymbolRoutine) {
        ReportNameMessage(compiler, DisplayName(name.View()), {TextNotScriptRoutine, TextNotScriptRoutineTail});
        return false;
    }
    auto* routine = static_cast<TRoutineSymbol*>(entry->Symbol);
    // The reference is a bare number with no place for operands, so a routine with parameters is
    // refused. This comes before the numbering, so a refused routine does not get a number here.
    if (!routine->Parameters.empty()) {
        ReportCompileError(compiler, LoadResString(TextRoutineArgumentsFailed));
        return false;
    }
    // Numbering a routine is what has it compiled into the program.
    NumberRoutine(routine, compiler->Shared->RoutineCounter);
    CodeBytes bytes;
    // The number must be read after NumberRoutine, which is what assigns it.
    PutU16(bytes, std::uint16_t(routine->Number));
    return AppendTo(code, bytes);
}

// Compiles a question about a name, so an unknown name is an answer here and not an error. Only a
// designator of the wrong shape, a failed import or a broken key makes it fail.
bool CompileVariableProbe(TScriptContext* module, TCodeBuffer* code)
{
    TCompiler* compiler = AsCompiler(module);
    TDesignator d;
    if (compiler == nullptr || !ParseDesignator(compiler, d, LongNameLimit))
        return false;
    if (d.Kind == DesignatorLibraryRoutine) {
        // A name with a library prefix is asked of that library.
        if (!ImportLibrary(compiler, d.Second, ImportQualifiedName))
            return false;
        // After the import the name is looked up in the symbols like one written without a prefix.
        d.Kind = DesignatorSimple;
    }
    if (d.Kind != DesignatorSimple && d.Kind != DesignatorElement) {
        ReportUnexpectedToken(compiler);
        return false;
    }
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    const bool found = FindSymbol(compiler->Symbols, d.Name, entry, index);
    const bool simple = found && (entry->Kind == SymbolLocalVariable || entry->Kind == SymbolGlobalVariable);
    const bool array = found && (entry->Kind == SymbolLocalArray || entry->Kind == SymbolGlobalArray);
    // A name the compiler knows as something else (a routine, a requisite,
    // a definition, a constant) is no variable: the answer is fixed as false.
    const bool declared = d.Kind == DesignatorElement ? array : simple;
    // The shape written must match the kind declared. An element of a declared array gives 1, 1;
    // the same array named without a key gives 0, 0; a plain variable written with a key gives 1,
    // 0.
    CodeBytes bytes{std::uint8_t(d.Kind == DesignatorElement ? 1 : 0), std::uint8_t(declared ? 1 : 0)};
    if (!declared) {
        if (d.Kind == DesignatorElement) {
            // The key is read and dropped.
            TSymbolEntry scratch(SymbolLocalArray, new TVariableSymbol);
            // The key has to be parsed although its code is thrown away, or the lexer would stay
            // in front of it. The scratch entry stands in for the array that was not found.
            CodeBytes key;
            if (!EmitVariableReference(compiler, key, &scratch))
                return false;
        }
        return AppendTo(code, bytes);
    }
    // An array can get this far only as an element, so its reference and key follow the two bytes.
    // A plain variable ends after them.
    if (array && !EmitVariableReference(compiler, bytes, entry))
        return false;
    return AppendTo(code, bytes);
}

// The return value tells whether the designator could be read, flag whether it names a routine.
// The flag is cleared first, so it is false on every failure. The lexer is not put back
// afterwards.
bool IsRoutineName(TScriptContext* module, bool& flag)
{
    flag = false;
    TCompiler* compiler = AsCompiler(module);
    TDesignator d;
    if (compiler == nullptr || !ParseDesignator(compiler, d, LongNameLimit))
        return false;
    if (d.Kind == DesignatorLibraryRoutine && !ImportLibrary(compiler, d.Second, ImportQualifiedName))
        return false;
    if (d.Kind == DesignatorElement || d.Kind == DesignatorMember)
        return false;
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    // A hidden name counts as no routine even if the symbols hold it. Bound routines count here,
    // though CompileRoutineReference does not take them.
    flag = !IsHiddenName(d.Name) && FindSymbol(compiler->Symbols, d.Name, entry, index) &&
           (entry->Kind == SymbolBoundRoutine || entry->Kind == SymbolRoutine);
    return true;
}
