// Library routine calls: framing, call texts and the three call kinds.
#include "blanks/code/library_routine_call.h"

#include "blanks/code/compiled_library_calls.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_call.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

// Bound to the compiled calls from the start. A null member is allowed: in run mode 3 the matching
// call then fails instead of jumping through the pointer.
TCompiledCallHooks CompiledCallHooks = {CompiledHandlerCall, CompiledValueCall, CompiledFieldCall};

namespace {

// Bounds routine names and, dots included, whole qualified names.
constexpr std::size_t kVariableNameLimit = 31;
// The lexer counts columns in a byte: a call text stays below 255.
constexpr std::size_t kCallTextLimit = 250;
// Shared by the value calls of all modules and raised before use, so the first variable is
// "__TmpVar1".
std::uint32_t temporaryCounter = 0;

// Saves the lexer, names the source the call runs for and clears the stop
// flag for one call; restores the lexer and the name after it. A call that
// failed points the message window at the source of its message.
class TLibraryCallFrame {
public:
    // The members are set up in declaration order: the source name is entered by entry_ before the
    // lexer is saved. On the way out the destructor's body restores the lexer first, and only then
    // does entry_ end.
    TLibraryCallFrame(TScriptContext* module, const std::string& sourceName)
        : module_(module), entry_(module, sourceName)
    {
        SaveLexerState(saved_);
        if (auto* script = dynamic_cast<TScriptModule*>(module))
            script->Stopped = false;
    }
    ~TLibraryCallFrame() { RestoreLexerState(saved_); }
    TLibraryCallFrame(const TLibraryCallFrame&) = delete;
    TLibraryCallFrame& operator=(const TLibraryCallFrame&) = delete;

    // Passes its argument through so that it can wrap a return expression. The frame is still
    // alive at that moment, so the message source is shown before the lexer and the source name
    // are put back.
    bool Done(bool succeeded)
    {
        if (!succeeded)
            ShowSelectedMessageSource(module_);
        return succeeded;
    }

private:
    TScriptContext* module_;
    TEvaluatedEntryScope entry_;
    TLexerState saved_;
};

bool ValidModule(TScriptContext* module) { return module != nullptr; }

// The name goes in without doubling quotes, so it must have passed IsLibraryFileName first. LIB
// gives ["LIB"]. with the dot included, ready for the routine's name.
std::string LibraryPart(const std::string& library) { return "[\"" + library + "\"]."; }

// Symbols that direct execution made stale are made again first.
bool ResetSymbolsWhenNeeded(TScriptContext* module)
{
    auto* script = dynamic_cast<TScriptModule*>(module);
    if (!script || !script->SymbolsChanged)
        return true;
    if (!ResetModuleSymbols(script))
        return false;
    // Cleared only after a successful reset; after a failed one the flag stays set and the next
    // call that checks it tries again.
    script->SymbolsChanged = false;
    return true;
}

bool EvaluateCallText(TScriptContext* module, const std::string& text, ValueBuffer& value, ValueType& type)
{
    // Too long a text is refused, not cut, since a cut could change its meaning; HandlerCallText
    // does its shortening beforehand, on the arguments.
    if (text.size() > kCallTextLimit)
        return false;
    return ParseConstantText(module, ShortStr(text), value, type);
}

// The call text evaluated as a logical; false when it fails or is no logical.
bool EvaluateLogicalCall(TScriptContext* module, const std::string& text, bool& result)
{
    // The logical lands in a buffer of its own, so result keeps its earlier value when the
    // evaluation fails or gives another type.
    ValueBuffer value;
    ValueType type = TypeLogical;
    if (!EvaluateCallText(module, text, value, type) || type != TypeLogical)
        return false;
    result = value.Logical();
    return true;
}

bool ReadBack(TScriptContext* module, const std::string& name, ValueType expected, ValueBuffer& value)
{
    // Read into a local buffer first: the caller's value changes only when the variable could be
    // read and its type fits.
    ValueBuffer read;
    ValueType type = TypeNone;
    if (!AccessVariable(module, ShortStr(name), false, false, read, type) || !ReadBackTypeFits(expected, type))
        return false;
    value = read;
    return true;
}

// The value goes into the variable, Routine(variable) answers a logical;
// true brings the variable's value back.
bool CallThroughVariable(TScriptContext* module, const std::string& variable, const std::string& head,
                         const std::string& routine, ValueType type, ValueBuffer& value, bool& result)
{
    // A copy goes into the variable, so the caller's value stays as it was unless the read-back at
    // the end succeeds.
    ValueBuffer given = value;
    ValueType givenType = type;
    if (!AccessVariable(module, ShortStr(variable), false, true, given, givenType))
        return false;
    // With the head ["LIB"]. the routine Check and the variable __TmpVar5 the text is
    // ["LIB"].Check(__TmpVar5). The variable must have been written before this, as the routine
    // gets its argument through it.
    if (!EvaluateLogicalCall(module, head + routine + "(" + variable + ")", result))
        return false;
    // An answer of false is still a successful call and leaves value alone. When the answer is
    // true but the read-back fails, the function returns false with result already true, so
    // callers have to test both.
    return !result || ReadBack(module, variable, type, value);
}

// Each of the three texts as a literal, shortened from the end, a whole
// character at a time, until the call text fits.
std::string HandlerCallText(const std::string& head, std::string t1, std::string t2, std::string t3)
{
    // The literals are rebuilt from the raw texts on each pass, so shortening can't split a
    // doubled quote or lose a closing one.
    auto compose = [&] {
        return head + "(" + ScriptStringLiteral(t1) + "," + ScriptStringLiteral(t2) + "," + ScriptStringLiteral(t3) +
               ")";
    };
    std::string text = compose();
    // The loop ends with a text that fits even for the longest names: 200 for the library, 5 for
    // its brackets, quotes and dot, 31 for the routine and 10 for ("","","") make 246, below the
    // limit of 250. Raising a name limit would upset this sum.
    while (text.size() > kCallTextLimit && !(t1.empty() && t2.empty() && t3.empty())) {
        // The longest raw text loses its end first; on a tie the third goes before the second and
        // the second before the first. With lengths 10, 40 and 40 the third drops to 39, then the
        // second, and so on in turn.
        std::string& longest = t3.size() >= t2.size() && t3.size() >= t1.size() ? t3 : t2.size() >= t1.size() ? t2 : t1;
        longest.pop_back();
        text = compose();
    }
    return text;
}

// The name is written into the call text as code, outside quotes, which is why its characters are
// restricted. "Doc.Sum" passes; ".Sum", "Doc." and an empty name don't.
bool IsQualifiedName(const std::string& name)
{
    if (name.empty() || name.size() > kVariableNameLimit || !IsIdentifierStart(name[0]))
        return false;
    for (char c : name)
        if (!IsIdentifierChar(c) && c != '.')
            return false;
    return name.back() != '.';
}

}  // namespace

bool IsPlainRoutineName(const std::string& name)
{
    // The empty test has to come first, as name[0] is read in the same condition.
    if (name.empty() || name.size() > kVariableNameLimit || !IsIdentifierStart(name[0]))
        return false;
    for (char c : name)
        if (!IsIdentifierChar(c))
            return false;
    return true;
}

bool IsLibraryFileName(const std::string& name)
{
    if (name.empty() || name.size() > 200)
        return false;
    // The char is taken as unsigned so that bytes from 0x80 up, such as national letters, don't
    // turn negative and count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == '"')
            return false;
    return true;
}

std::string ScriptStringLiteral(const std::string& text)
{
    std::string literal = "\"";
    for (char c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';  // a call text is one line
        literal += c;
        // The text say "hi" becomes "say ""hi""" with its outer quotes, so a literal can be longer
        // than the text by more than two.
        if (c == '"')
            literal += '"';
    }
    return literal + "\"";
}

bool ReadBackTypeFits(ValueType expected, ValueType got)
{
    // The tolerance goes one way: a definition or requisite is accepted for an expected string,
    // but a string isn't accepted for an expected definition.
    if (expected == TypeString)
        return got == TypeString || got == TypeDefinition || got == TypeRequisite;
    return expected == got;
}

std::uint32_t LastTemporaryNumber() { return temporaryCounter; }

bool CallLibraryFunctionArgs(TScriptContext* module, const std::string& text1, const std::string& text2,
                             const std::string& text3, const std::string& library, const std::string& routine,
                             TDataBlock* handler)
{
    if (!ValidModule(module) || !IsLibraryFileName(library) || !IsPlainRoutineName(routine))
        return false;
    // The first text doubles as the source name under which the call runs.
    TLibraryCallFrame frame(module, text1);
    switch (module->GetRunMode()) {
    case RunModeInterpreter: {
        if (!ResetSymbolsWhenNeeded(module))
            return frame.Done(false);
        ValueBuffer value;
        ValueType type = TypeNone;
        // Only the success of the evaluation counts here; the value and its type are dropped, so a
        // handler may return anything.
        return frame.Done(EvaluateCallText(
            module, HandlerCallText(LibraryPart(library) + routine, text1, text2, text3), value, type));
    }
    case RunModeProgram:
        return frame.Done(CompiledCallHooks.HandlerCall &&
                          CompiledCallHooks.HandlerCall(module, handler, text1, text2, text3));
    default: return frame.Done(false);
    }
}

bool CallLibraryFunction(TScriptContext* module, ValueType expected, ValueBuffer& value, bool& result,
                         const std::string& library, const std::string& routine, const std::string& sourceName,
                         TDataBlock* handler, const std::string& objectName)
{
    // Cleared before any check, so an early refusal never leaves an old answer behind.
    result = false;
    if (!ValidModule(module))
        return false;
    // A compiled program's handler is its compiled call: it has no names.
    if (module->GetRunMode() != RunModeProgram && (!IsLibraryFileName(library) || !IsPlainRoutineName(routine)))
        return false;
    TLibraryCallFrame frame(module, sourceName);
    switch (module->GetRunMode()) {
    case RunModeInterpreter: {
        if (auto* script = dynamic_cast<TScriptModule*>(module))
            script->SymbolsChanged = false;
        if (!objectName.empty() && !IsQualifiedName(objectName))
            return frame.Done(false);
        // A new number for each call keeps nested calls from sharing a variable. The number is
        // used up even when the call fails.
        const std::string name = "__TmpVar" + std::to_string(++temporaryCounter);
        // An object's name replaces the library part: Doc with the routine Check gives
        // Doc.Check(__TmpVar5).
        return frame.Done(CallThroughVariable(module, name,
                                              objectName.empty() ? LibraryPart(library) : objectName + ".", routine,
                                              expected, value, result));
    }
    case RunModeProgram:
        return frame.Done(CompiledCallHooks.ValueCall &&
                          CompiledCallHooks.ValueCall(module, handler, value, expected, result));
    default: return frame.Done(false);
    }
}

bool CallFieldLibraryFunction(TScriptContext* module, ValueBuffer& value, ValueType type, bool& result,
                              const std::string& library, const std::string& routine, const std::string& variable,
                              TDataBlock* handler)
{
    result = false;
    if (!ValidModule(module) || !IsLibraryFileName(library) || !IsPlainRoutineName(routine))
        return false;
    // The field's variable also names the source of the call, so messages refer to the field.
    TLibraryCallFrame frame(module, variable);
    switch (module->GetRunMode()) {
    case RunModeInterpreter: {
        if (!ResetSymbolsWhenNeeded(module) || !IsQualifiedName(variable))
            return frame.Done(false);
        // A field's logical function that never sets its result accepts;
        // the preset is for this call only, whether or not it got that far.
        PresetLogicalResult = true;
        const bool called = CallThroughVariable(module, variable, LibraryPart(library), routine, type, value, result);
        PresetLogicalResult = false;
        return frame.Done(called);
    }
    case RunModeProgram:
        return frame.Done(CompiledCallHooks.FieldCall &&
                          CompiledCallHooks.FieldCall(module, handler, variable, value, type, result));
    default: return frame.Done(false);
    }
}
