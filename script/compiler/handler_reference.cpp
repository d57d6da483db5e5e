/*
 * Checks that a named library routine has the exact shape a callback needs and emits its number as
 * the reference. Both entry points go through the same stages: FindHandlerRoutine imports the
 * library and finds the symbol, the entry point compares result and parameters, and
 * AppendRoutineNumber writes the number last. A failed check reports its error and returns before
 * that last stage, so no bytes are appended for a refused routine.
 */
#include "script/compiler/handler_reference.h"

#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/compiler.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/library_import.h"
#include "script/compiler/symbol_table.h"
#include "script/runtime/script_messages.h"

namespace {

void ReportRoutineError(TCompiler* compiler, std::string_view routine, const ShortStr& text)
{
    ReportCompileError(compiler, ShortStr(std::string(routine) + ": " + std::string(text.View())));
}

ShortStr Formatted(std::uint16_t textId, const ShortStr& argument)
{
    return FormatShort1(LoadResString(textId), argument);
}

// The routine of that name and kind, imported from the library; nullptr
// after the error.
TRoutineSymbol* FindHandlerRoutine(TCompiler* compiler, std::string_view library, std::string_view routine,
                                   ValueType objectType)
{
    // The import runs before the lookup so that the library's names can be in the compiler's
    // symbols when FindSymbol searches them.
    if (!ImportLibrary(compiler, library, ImportRoutineReference))
        return nullptr;
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    if (!FindSymbol(compiler->Symbols, routine, entry, index)) {
        ReportUndeclared(compiler, routine);
        return nullptr;
    }
    const std::uint8_t wanted = objectType == TypeNone ? SymbolRoutine : SymbolBoundRoutine;
    // Anything that is not a routine is refused before the cast below, because the cast is
    // unchecked and relies on the entry holding a TRoutineSymbol.
    if (entry->Kind != SymbolRoutine && entry->Kind != SymbolBoundRoutine) {
        ReportNameMessage(compiler, Quoted(routine),
                          {TextNotScriptRoutine, objectType == TypeNone ? TextNotScriptRoutineTail : TextNotBoundRoutineTail});
        return nullptr;
    }
    auto* symbol = static_cast<TRoutineSymbol*>(entry->Symbol);
    // The symbol is a routine here but may be the wrong sort: bound where a plain one is wanted,
    // plain where a bound one is wanted, or bound to another object type.
    if (entry->Kind != wanted || (wanted == SymbolBoundRoutine && symbol->ObjectType != objectType)) {
        if (objectType == TypeNone)
            ReportNameMessage(compiler, Quoted(routine), {TextNotScriptRoutine, TextNotScriptRoutineTail});
        else
            ReportCompileError(compiler, ShortStr(ResText(TextNameClash) + " " + Quoted(routine) + " " +
                                                  ResText(TextNotScriptRoutine) + " " + ResText(TextNotBoundRoutineTail) + " " +
                                                  std::string(ValueTypeName(objectType).View())));
        return nullptr;
    }
    return symbol;
}

void AppendRoutineNumber(TCompiler* compiler, CodeBytes& code, TRoutineSymbol* routine)
{
    // Number is read only after NumberRoutine has run with the counter in Shared; the reference
    // written is that number as two bytes.
    NumberRoutine(routine, compiler->Shared->RoutineCounter);
    PutU16(code, static_cast<std::uint16_t>(routine->Number));
}

} // namespace

bool CompileHandlerRoutineReference(TCompiler* compiler, CodeBytes& code, std::string_view library,
                                    ValueType objectType, ValueType parameterType, std::string_view routine)
{
    TRoutineSymbol* symbol = FindHandlerRoutine(compiler, library, routine, objectType);
    if (symbol == nullptr)
        return false;
    if (symbol->Type != TypeLogical) {
        ReportRoutineError(compiler, routine, LoadResString(TextHandlerNotLogical));
        return false;
    }
    if (symbol->Parameters.size() != 1) {
        ReportRoutineError(compiler, routine, LoadResString(TextHandlerParameterCount));
        return false;
    }
    // The size check above guarantees a first parameter; front() on an empty list would be
    // undefined.
    const TParameterSymbol& parameter = symbol->Parameters.front();
    if (!parameter.ByReference || parameter.Type != parameterType) {
        ReportRoutineError(compiler, routine, Formatted(TextHandlerParameterKind, ValueTypeName(parameterType)));
        return false;
    }
    AppendRoutineNumber(compiler, code, symbol);
    return true;
}

bool CompileTextHandlerReference(TCompiler* compiler, CodeBytes& code, std::string_view library,
                                 std::string_view routine)
{
    TRoutineSymbol* symbol = FindHandlerRoutine(compiler, library, routine, TypeNone);
    if (symbol == nullptr)
        return false;
    if (symbol->Type != TypeNone) {
        ReportRoutineError(compiler, routine, LoadResString(TextEventNotProcedure));
        return false;
    }
    if (symbol->Parameters.size() != EventHandlerParameters) {
        // The "3" is written out by hand, so it has to change together with
        // EventHandlerParameters.
        ReportRoutineError(compiler, routine, Formatted(TextEventParameterCount, ShortStr("3")));
        return false;
    }
    // The check stops at the first parameter that is by reference or not text, so a routine gets
    // one error however many of its parameters are wrong.
    for (const TParameterSymbol& parameter : symbol->Parameters)
        if (parameter.ByReference || parameter.Type != TypeString) {
            ReportRoutineError(compiler, routine, Formatted(TextEventParameterKind, ValueTypeName(TypeString)));
            return false;
        }
    AppendRoutineNumber(compiler, code, symbol);
    return true;
}
