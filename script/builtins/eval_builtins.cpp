// Evaluating a text and testing declared names.
#include "script/builtins/eval_builtins.h"

#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/compile_arguments.h"
#include "script/builtins/text_lines_access.h"
#include "script/compiler/builtin_calls.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/compiler.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/routine_entry.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

// Either hook may stay null; FnEvaluate then skips that copy and goes on.
TEvaluationHooks EvaluationHooks;

namespace {

constexpr std::uint16_t TextClosingKeyword = 17073;

// Compares names with exact case, one after another. A null list simply holds no routines.
bool HasRoutine(TRoutineList* list, const ShortStr& name)
{
    if (list == nullptr)
        return false;
    for (std::int32_t i = 0; i < list->Count; ++i)
        if (HeapStrView(list->At(i)->Name) == name.View())
            return true;
    return false;
}

// Disposes of the evaluation module on every way out of FnEvaluate, including the early returns,
// so no return there needs its own clean-up.
struct TModuleOwner {
    TScriptModule* Module = nullptr;
    ~TModuleOwner()
    {
        if (Module != nullptr)
            DisposeObject(Module);
    }
};

}  // namespace

// Plain names are sought in the module's own table, then in the global one, and last through the
// AccessVariable service. Array elements go straight to the service, because the tables are
// searched by plain name alone. A context that is not a TScriptModule also depends on the service.
bool VariableDeclared(TScriptContext* module, const ShortStr& name, bool arrayElement)
{
    auto* own = dynamic_cast<TScriptModule*>(module);
    if (own != nullptr && !arrayElement) {
        if (own->OwnVariables != nullptr && own->OwnVariables->Find(name.View()) != nullptr)
            return true;
        if (own->GlobalVariables != nullptr && own->GlobalVariables->Find(name.View()) != nullptr)
            return true;
    }
    ValueBuffer value;
    ValueType type = TypeNone;
    return ScriptServices.AccessVariable != nullptr &&
           ScriptServices.AccessVariable(module, name, arrayElement, false, value, type);
}

bool RoutineDeclared(TScriptContext* module, const ShortStr& name)
{
    // Longer names with this prefix are reported as undeclared even if a routine has them; the
    // three characters "_h_" alone are still looked up.
    if (name.Length() > 3 && name.View().substr(0, 3) == "_h_")
        return false;
    // Climbs to the parent only from a library module. A library inside a program searches its own
    // lists, then the program's, and stops there, so the program's own parent is not consulted.
    for (auto* m = dynamic_cast<TScriptModule*>(module); m != nullptr; m = m->Parent) {
        if (HasRoutine(m->OwnRoutines, name) || HasRoutine(m->GlobalRoutines, name))
            return true;
        if (m->Kind != ModuleKindLibrary)
            break;
    }
    return false;
}

// ---- argument forms ----------------------------------------------------------

bool ParseVariableTest(TScriptContext* module, void* block)
{
    ShortStr name;
    bool element = false;
    if (!ExpectChar(module, '(') || !ReadQualifiedName(module, name, LongNameLimit, element) ||
        !ExpectChar(module, ')'))
        return false;
    // FnVariableExists reads nothing but this byte, so the name is settled here, while parsing.
    TBlock(block, 1).PutByte(0, VariableDeclared(module, name, element) ? 1 : 0);
    return true;
}

bool LoadVariableTest(TScriptContext* run, void* block)
{
    // The probe the compiler wrote: a plain name's answer, or an element's
    // array reference and key looked up now (silently, never made).
    bool exists = false;
    if (RunArgumentReaders.ElementExists == nullptr || !RunArgumentReaders.ElementExists(run, exists))
        return false;
    TBlock(block, 1).PutByte(0, exists ? 1 : 0);
    return true;
}

bool ParseRoutineTest(TScriptContext* module, void* block)
{
    ShortStr name;
    bool element = false;
    if (!ExpectChar(module, '(') || !ReadQualifiedName(module, name, LongNameLimit, element) ||
        !ExpectChar(module, ')'))
        return false;
    TBlock(block, 1).PutByte(0, RoutineDeclared(module, name) ? 1 : 0);
    return true;
}

// Reads back the single byte that CompileRoutineTest wrote into the code. The routine lists are
// not searched again at run time.
bool LoadRoutineTest(TScriptContext* run, void* block)
{
    TRunArguments source(run);
    std::uint8_t answer = 0;
    if (!source.CodeByte(answer))
        return false;
    TBlock(block, 1).PutByte(0, answer != 0 ? 1 : 0);
    return true;
}

namespace {

// One routine serves constant parsing, compiling and running, which keeps the argument order the
// same for all three. The block holds the value at 0, its type at 256 and the variable pointer at
// 257, four bytes long, which makes 261.
bool FillEvaluate(TArgumentSource& s, void* block)
{
    const TBlock b(block, 261);
    ValueBuffer value;
    ValueType type = 0;
    if (!s.Open() || !s.AnyValue(value, type))
        return false;
    // An argument without a type passes; any other type that is neither a string kind nor text
    // lines is reported with both accepted types.
    if (type != TypeNone && !IsStringKind(type) && type != TypeTextLines) {
        ReportTypeSetMismatch(s.Module(), TypeBit(TypeString) | TypeBit(TypeTextLines));
        return false;
    }
    b.PutValue(0, value);
    // All string kinds are folded into TypeString, so FnEvaluate has to tell only text lines from
    // the rest.
    b.PutByte(256, IsStringKind(type) ? TypeString : type);
    // The variable is optional. Without it the bytes at 257 stay as they were, so the block must
    // arrive zeroed for FnEvaluate to see a null pointer.
    if (s.MoreWithFlag(nullptr)) {
        TTypedValue* variable = s.Variable(TypeNone);
        if (variable == nullptr)
            return false;
        b.PutPointer(257, variable);
    }
    return s.Close();
}

}  // namespace

bool ParseEvaluate(TScriptContext* module, void* block)
{
    TConstantArguments source(module);
    return FillEvaluate(source, block);
}

bool LoadEvaluate(TScriptContext* run, void* block)
{
    TRunArguments source(run);
    // Failed is asked as well, because a source may note an error that the individual reads did
    // not return.
    return FillEvaluate(source, block) && !source.Failed();
}

bool CompileEvaluate(TScriptContext* compiler, TCodeBuffer* code)
{
    // The scratch block is thrown away; what counts is the code TCompileArguments appends while
    // FillEvaluate walks the arguments, in the order LoadEvaluate later reads them.
    std::uint8_t scratch[261] = {};
    TCompileArguments source(compiler, code);
    return FillEvaluate(source, scratch) && !source.Failed();
}

// A plain name is answered from the compiler's table; an element's array
// reference and key go into the code and are looked up when the call runs.
bool CompileVariableTest(TScriptContext* module, TCodeBuffer* code)
{
    return ExpectChar(module, '(') && CompileVariableProbe(module, code) && ExpectChar(module, ')');
}

bool CompileRoutineTest(TScriptContext* module, TCodeBuffer* code)
{
    bool declared = false;
    // IsRoutineName returns whether a name could be read, and sets declared separately. An
    // undeclared name is therefore no compile error; it is coded as 0.
    if (!ExpectChar(module, '(') || !IsRoutineName(module, declared) || !ExpectChar(module, ')'))
        return false;
    const std::uint8_t answer = declared ? 1 : 0;
    return CodeAppend(code, &answer, 1);
}

// ---- bodies ----------------------------------------------------------------------

LV_FUNCTION(FnVariableExists)
{
    (void)run;
    value.Clear();
    value.SetLogical(TBlock(block, 1).Byte(0) != 0);
    type = TypeLogical;
    return true;
}

LV_FUNCTION(FnRoutineExists)
{
    (void)run;
    value.Clear();
    value.SetLogical(TBlock(block, 1).Byte(0) != 0);
    type = TypeLogical;
    return true;
}

// Answers whether the evaluation succeeded, not what it produced: a text "5" that parses answers
// true, and 5 goes into the variable if one was given. Failing to set up the module is a runtime
// error, while a text that does not evaluate just answers false.
LV_FUNCTION(FnEvaluate)
{
    const TBlock b(block, 261);
    value.Clear();
    type = TypeLogical;
    TModuleOwner evaluation;
    evaluation.Module = CreateScriptModule(GetRunOwner(run), "", ModuleKindCompiler, nullptr);
    if (evaluation.Module == nullptr ||
        (EvaluationHooks.CopyIn != nullptr && !EvaluationHooks.CopyIn(run, evaluation.Module))) {
        ReportRuntimeError(run, LoadResString(TextEvaluationFailed));
        return false;
    }
    // Stays active until ClearErrorListActive below. There is no return between the two calls, and
    // one added there would have to clear it first.
    SetErrorListActive();
    bool answer = false;
    ValueBuffer result;
    ValueType resultType = TypeNone;
    ValueBuffer argument;
    b.GetValue(0, argument);
    if (b.Byte(256) == TypeTextLines) {
        void* lines = argument.Object();
        // An object that is no longer valid text lines counts as empty, so its lines are not
        // touched.
        const int count = TextLinesValid(lines) ? TextLinesOps.Count(lines) : 0;
        bool added = true;
        for (int n = 1; n <= count && added; ++n) {
            ShortStr line;
            TextLinesOps.Line(lines, n, line);
            added = evaluation.Module->AddLine(TrimShort(line).View());
        }
        // Closes the text for the evaluator. With no lines the evaluation is skipped and the
        // answer stays false.
        evaluation.Module->AddLine(LoadResString(TextClosingKeyword).View());
        if (count > 0)
            answer = EvaluateModuleText(evaluation.Module, result, resultType) &&
                     !IsModuleStopped(evaluation.Module);
    } else {
        // A blank text answers false without being parsed. A module that was stopped counts as
        // failed even if parsing succeeded.
        const ShortStr text = TrimShort(argument.Text);
        if (!text.Empty())
            answer = ParseConstantText(evaluation.Module, text, result, resultType) &&
                     !IsModuleStopped(evaluation.Module);
    }
    ClearErrorListActive();
    // Runs after a failed evaluation too, so changes made before the failure are handed to
    // CopyBack as well.
    if (EvaluationHooks.CopyBack != nullptr && !EvaluationHooks.CopyBack(run, evaluation.Module))
        return false;
    // The result goes in by the interpreter's own store rule: a variable of
    // another type refuses it, and a plain variable never takes an object,
    // which here would be the evaluation module's copy, gone after the call.
    auto* variable = static_cast<TTypedValue*>(b.Pointer(257));
    if (answer && resultType != TypeNone && variable != nullptr &&
        !StoreVariableValue(run, variable, result, resultType))
        return false;
    value.SetLogical(answer);
    return true;
}
