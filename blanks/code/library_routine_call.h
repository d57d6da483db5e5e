// Calls of a script library routine named by a library and a routine name:
// the handlers of a blank's events, the checks of "function" input fields
// and the value calls of record lists and script dialogs. An interpreted
// module (run mode 1) evaluates a call text of the form
//     ["LIBRARY"].Routine(arguments)
// with its own evaluator; a compiled program (run mode 3) runs the
// compiled handler through the program's call hooks.
//
// Texts put between double quotes in a call text come from typed data
// (a cell's line, a field's value, texts of scripts): every quote in them
// is doubled as the script's string literals want, and names that are not
// plain routine names or file paths are refused, so typed data never runs
// as script code.
#pragma once

#include <cstdint>
#include <string>

#include "core/short_str.h"
#include "core/value_buffer.h"

class TScriptContext;
struct TDataBlock;

// The compiled-program calls (compiled_library_calls.h); tests put their
// own in place.
struct TCompiledCallHooks {
    bool (*HandlerCall)(TScriptContext* module, TDataBlock* handler, const std::string& text1,
                        const std::string& text2, const std::string& text3) = nullptr;
    bool (*ValueCall)(TScriptContext* module, TDataBlock* handler, ValueBuffer& value, ValueType type,
                      bool& result) = nullptr;
    bool (*FieldCall)(TScriptContext* module, TDataBlock* handler, const std::string& variable, ValueBuffer& value,
                      ValueType type, bool& result) = nullptr;
};
extern TCompiledCallHooks CompiledCallHooks;

// The name of a routine: a letter or "_" first, then letters, digits and
// "_"; at most 31 characters.
bool IsPlainRoutineName(const std::string& name);
// A library name that may stand between double quotes: no quote, no
// control character, not empty.
bool IsLibraryFileName(const std::string& name);
// The text between double quotes as a script string literal reads it back.
std::string ScriptStringLiteral(const std::string& text);

// The handler call: Routine("text1","text2","text3"); texts too long for a
// call text are shortened. True when the evaluation succeeded.
bool CallLibraryFunctionArgs(TScriptContext* module, const std::string& text1, const std::string& text2,
                             const std::string& text3, const std::string& library, const std::string& routine,
                             TDataBlock* handler);

// The value call: the value goes into a variable "__TmpVarN" of its own and
// Routine(__TmpVarN) is evaluated as a logical; when it answers true the
// variable's value, of a type that fits the expected one, comes back into
// value. result: the routine's answer.
// With an object variable's name the call is that object's:
// object.Routine(__TmpVarN).
bool CallLibraryFunction(TScriptContext* module, ValueType expected, ValueBuffer& value, bool& result,
                         const std::string& library, const std::string& routine, const std::string& sourceName,
                         TDataBlock* handler, const std::string& objectName = std::string());
// The number of the last temporary variable made by a value call.
std::uint32_t LastTemporaryNumber();

// The field call: the value goes into the named variable and
// Routine(variable) is evaluated as a logical; true brings the variable's
// value back.
bool CallFieldLibraryFunction(TScriptContext* module, ValueBuffer& value, ValueType type, bool& result,
                              const std::string& library, const std::string& routine, const std::string& variable,
                              TDataBlock* handler);

// A value read back fits the expected type: any string kind for a string,
// the same type otherwise.
bool ReadBackTypeFits(ValueType expected, ValueType got);
