// Variables of direct execution.
#include "script/runtime/direct_variables.h"

#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/compiler/library_call.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_messages.h"

namespace {

// Resolves names for script text run without byte code and carries out reads and writes of what
// they name. AccessVariable is the centre: it tries one source of names after another until one
// gives a target, then reads or stores through that target in one common ending. Objects created
// by the current statement are taken out of its temporaries and become variables instead of being
// stored into one. Members after a dot are read at the shared lexer position, SourceLine and
// SourceColumn, so callers must leave it right behind the name. Definitions nest through
// EvaluateDefinition, which shares the two counters below between its levels.
std::uint8_t DefinitionDepth = 0;
// Set once the depth error is told and cleared when the outermost definition returns, so one chain
// that nests too deep gives one message and the next chain can report again.
bool DefinitionReported = false;

// Joins the two resource texts and the name with single blanks into one runtime error.
void ReportWithName(TScriptContext* module, std::uint16_t first, std::uint16_t second, std::string_view name)
{
    ShortStr text = LoadResString(first);
    text.Append(' ');
    text.Append(LoadResString(second).View());
    text.Append(' ');
    text.Append(name);
    ReportRuntimeError(module, text);
}

// A "." and a member name after an object variable's name: a property
// (its value object), or a method or library routine of the object's type
// (method set).
TTypedValue* MemberAfterDot(TScriptContext* module, TTypedValue* variable, TRoutineEntry*& method)
{
    method = nullptr;
    auto* object = dynamic_cast<TObjectVariable*>(variable);
    // SourceColumn counts from 1, so a column equal to the length is still a character. The dot
    // must stand exactly at the column; blanks are skipped only after it.
    if (object == nullptr || SourceColumn > SourceLine.Length() || SourceLine.At(SourceColumn) != '.')
        return nullptr;
    ++SourceColumn;
    ShortStr member;
    // The member word follows on the same line.
    while (SourceColumn <= SourceLine.Length() && IsBlankChar(SourceLine.At(SourceColumn)))
        ++SourceColumn;
    if (SourceColumn > SourceLine.Length() || !IsIdentifierStart(SourceLine.At(SourceColumn))) {
        ReportCompileError(module, LoadResString(TextMemberExpected));
        return nullptr;
    }
    if (!ReadIdentifier(module, member, ShortNameLimit))
        return nullptr;
    TTypedValue* found = nullptr;
    // Properties are tried first, so a property hides a method of the same name.
    if (FindPropertyIndex(object, member.View(), found))
        return found;
    method = FindObjectMethod(module, member.View(), object->Type);
    if (method != nullptr)
        return object;
    ShortStr text = LoadResString(TextNoSuchMember);
    text.Append(" \"");
    text.Append(member.View());
    text.Append('"');
    ReportCompileError(module, text);
    return nullptr;
}

// For callers that need a value object to work on: a method name gives null here, since a method
// has none before it is called.
TTypedValue* PropertyAfterDot(TScriptContext* module, TTypedValue* variable)
{
    TRoutineEntry* method = nullptr;
    TTypedValue* member = MemberAfterDot(module, variable, method);
    return method == nullptr ? member : nullptr;
}

}  // namespace

// The result is collected in a nameless value of the method's type, which lives only for this
// call. A method of type TypeNone, or one that fails, leaves value cleared and type TypeNone.
bool CallMemberMethod(TScriptContext* module, TObjectVariable* object, TCommonMethodEntry* method, ValueBuffer& value,
                      ValueType& type)
{
    TTypedValue* result = TTypedValue::Create("", method->Type);
    if (result == nullptr)
        return false;
    const bool ok = CallObjectMethodDirect(object, module, method->MethodNumber(), result);
    value.Clear();
    type = TypeNone;
    if (ok && result->Type != TypeNone)
        result->GetValue(value, type);
    DisposeObject(result);
    return ok;
}

namespace {

// No conversion takes place: a number variable refuses a string. Requisites also take strings
// because AccessVariable hands a requisite's value out as a string, and that value must be
// storable again.
bool TargetAccepts(ValueType target, ValueType type)
{
    if (target == TypeDefinition)
        return true;
    if (target == TypeRequisite)
        return type == TypeRequisite || type == TypeString;
    return target == type;
}

}  // namespace

// Own variables hide globals of the same name. After a miss, index is the insertion place in the
// own list; the global search uses its own index so that a miss there cannot overwrite it.
bool FindVariable(TScriptModule* module, std::string_view name, TTypedValue*& variable, bool& inGlobals,
                  std::int32_t& index)
{
    variable = nullptr;
    inGlobals = false;
    index = 0;
    if (module == nullptr || module->OwnVariables == nullptr)
        return false;
    const ShortStr key(name);
    if (module->OwnVariables->LocateKey(key.Raw(), index)) {
        variable = module->OwnVariables->At(index);
        return true;
    }
    std::int32_t globalIndex = 0;
    if (module->GlobalVariables != nullptr && module->GlobalVariables->LocateKey(key.Raw(), globalIndex)) {
        variable = module->GlobalVariables->At(globalIndex);
        inGlobals = true;
        index = globalIndex;
        return true;
    }
    return false;
}

namespace {

// The object the current statement created last, when value names it.
TObjectVariable* FreshTemporary(TScriptContext* module, const ValueBuffer& value, ValueType type)
{
    if (!IsObjectType(type))
        return nullptr;
    TRootObject* last = LastTemporaryObject(module);
    auto* object = dynamic_cast<TObjectVariable*>(last);
    return object != nullptr && object == value.Object() && object->Type == type ? object : nullptr;
}

// The temporary becomes a named variable: it leaves the temporaries.
TObjectVariable* AdoptTemporary(TScriptContext* module, TObjectVariable* object, std::string_view name)
{
    // Detached first, so that the clean-up of the statement's temporaries cannot free an object
    // that a variable list is about to own.
    DetachTemporaryObject(module, object);
    AssignHeapStr(object->Name, name.substr(0, ShortStr::MaxLength));
    return object;
}

// Takes ownership in both outcomes. A refused insertion shows only as an unchanged count; the
// variable is then freed, and the caller must not touch it again.
bool InsertVariable(TTypedValueList* list, TTypedValue* variable)
{
    const std::int32_t before = list->Count;
    list->AddItem(variable);
    if (list->Count == before) {
        DisposeObject(variable);
        return false;
    }
    return true;
}

}  // namespace

// The caller must put the result into a list. Without a value nothing is adopted and a new value
// object of the type is made.
TTypedValue* NewVariable(TScriptModule* module, std::string_view name, ValueType type, const ValueBuffer* value)
{
    if (value != nullptr)
        if (TObjectVariable* fresh = FreshTemporary(module, *value, type))
            return AdoptTemporary(module, fresh, name);
    return CreateValueObject(name, type);
}

bool ReplaceObjectVariable(TScriptModule* module, TTypedValue* variable, std::string_view name, bool inGlobals,
                           const ValueBuffer& value, ValueType type)
{
    if (module == nullptr || variable == nullptr || variable->Type != type ||
        (type != TypeWorkTable && type != TypeTextFile && type != TypeScriptTable))
        return false;
    TObjectVariable* fresh = FreshTemporary(module, value, type);
    // Without a fresh temporary the old variable stays untouched and the caller goes on with an
    // ordinary store.
    if (fresh == nullptr || fresh == variable)
        return false;
    TTypedValueList* list = inGlobals ? module->GlobalVariables : module->OwnVariables;
    if (list == nullptr)
        return false;
    // The old variable is freed before the name is assigned to the new one, so name must not be a
    // view into the old variable's own name.
    list->RemoveAndFree(variable);
    return InsertVariable(list, AdoptTemporary(module, fresh, name));
}

bool EvaluateDefinition(TScriptContext* module, TTypedValue* definition, ValueBuffer& value, ValueType& type)
{
    if (definition == nullptr)
        return false;
    // The depth counts the definitions already open. In a chain of eleven, the first ten enter
    // with depths 0 to 9 and the eleventh finds 10 and is refused; a definition that leads back to
    // itself ends the same way.
    if (DefinitionDepth >= MaxDefinitionDepth) {
        if (!DefinitionReported)
            ReportWithName(module, TextDefinitionTooDeep, TextDefinitionWord, definition->NameView());
        DefinitionReported = true;
        return false;
    }
    ++DefinitionDepth;
    const ShortStr text(HeapStrView(definition->Text));
    value.Clear();
    type = TypeNone;
    const bool ok = ParseConstantText(nullptr, text, value, type);
    --DefinitionDepth;
    // Only the depth error silences the levels above it: a text that fails
    // is told by its own definition and by each that uses it.
    if (!ok && !DefinitionReported)
        ReportWithName(module, TextDefinitionFailed, TextDefinitionWord, definition->NameView());
    // Depth 0 means the outermost definition is done, so the silence ends with it.
    if (DefinitionDepth == 0)
        DefinitionReported = false;
    return ok;
}

// Each look-up step runs only while target is still null, so the order of the steps decides which
// meaning of a name wins. Routine calls, replaced objects and adopted temporaries return early;
// everything else reaches the common read or write at the end.
bool AccessVariable(TScriptContext* context, const ShortStr& name, bool arrayElement, bool write, ValueBuffer& value,
                    ValueType& type)
{
    // Null when the context is null or no script module. Variables, routines and the creation of
    // new variables are then skipped, while formula values, requisites and definitions can still
    // be found.
    auto* module = dynamic_cast<TScriptModule*>(context);
    TTypedValue* target = nullptr;
    TTypedValue* lookup = nullptr;  // made for the look-up, freed at the end
    bool isTableValue = false;
    if (FormulaArgument != nullptr && FormulaArgument->NameView() == name.View())
        target = FormulaArgument;
    bool inGlobals = false;
    std::int32_t index = 0;
    if (target == nullptr && module != nullptr && FindVariable(module, name.View(), target, inGlobals, index)) {
        // Tried before the dot test and the ordinary store: a table or file variable given a fresh
        // object of its type is exchanged as a whole.
        if (write && ReplaceObjectVariable(module, target, name.View(), inGlobals, value, type))
            return true;
        if (target->IsObject() && SourceColumn <= SourceLine.Length() && SourceLine.At(SourceColumn) == '.') {
            TRoutineEntry* method = nullptr;
            target = MemberAfterDot(context, target, method);
            if (target == nullptr)
                return false;
            if (method != nullptr) {
                const bool runsIt = module->Kind == ModuleKindLibrary && module->LibraryDescriptor != nullptr &&
                                    module->LibraryDescriptor->NameView() == name.View();
                if (write && !runsIt) {
                    ReportCompileError(context, LoadResString(TextAssignToRoutine));
                    return false;
                }
                if (write) {
                    target = module->LibraryDescriptor;
                } else {
                    // The cast holds because MemberAfterDot returns the object itself whenever it
                    // sets method.
                    return CallObjectMember(context, static_cast<TObjectVariable*>(target), method, value, type);
                }
            }
        }
    }
    // Inside a routine declared for an object type, the object's properties.
    if (target == nullptr)
        if (TObjectVariable* current = CurrentObjectOf(context))
            FindPropertyIndex(current, name.View(), target);
    if (target == nullptr && FormulaValues != nullptr)
        target = FormulaValues->Find(name.View());
    if (target == nullptr && ScriptData.FindRequisiteOrDefinition != nullptr) {
        lookup = ScriptData.FindRequisiteOrDefinition(name.View());
        if (lookup != nullptr) {
            // A constant declaration must not depend on a requisite or definition. This return
            // bypasses the common ending, so the look-up value is freed here.
            if (context != nullptr && context->InConstantDeclaration()) {
                DisposeObject(lookup);
                ReportCompileError(context, FormatShort1(LoadResString(TextRequisiteInConstant), name));
                return false;
            }
            target = lookup;
            // The target is only a value made for the look-up, so a write must also be passed on
            // to ScriptData afterwards.
            isTableValue = true;
        }
    }
    if (target == nullptr && module != nullptr) {
        TRoutineEntry* routine = nullptr;
        std::int32_t at = 0;
        // True while the module runs the library routine of this name. In the body of a routine
        // Total, an assignment to Total sets the result, whereas reading Total calls the routine
        // again if FindRoutine knows it, and otherwise gives the result held so far.
        const bool runsIt = module->Kind == ModuleKindLibrary && module->LibraryDescriptor != nullptr &&
                            module->LibraryDescriptor->NameView() == name.View();
        if (FindRoutine(module, name.View(), routine, at) || runsIt) {
            if (write && runsIt) {
                target = module->LibraryDescriptor;
            } else if (write) {
                ReportCompileError(context, LoadResString(TextAssignToRoutine));
                return false;
            } else if (routine != nullptr) {
                // Read, the name calls the routine, inside its own body too
                // (a recursive call).
                return CallModuleRoutine(module, routine, value, type);
            } else {
                module->LibraryDescriptor->GetValue(value, type);
                return true;
            }
        }
    }
    if (target == nullptr) {
        // Reading an unknown name fails without a message, which leaves the report to the caller;
        // only a write may create a variable.
        if (!write || module == nullptr)
            return false;
        // Array elements are created among the globals, other names among the module's own
        // variables.
        TTypedValueList* list = arrayElement ? module->GlobalVariables : module->OwnVariables;
        if (list == nullptr)
            return false;
        // Must be asked before NewVariable, which detaches the temporary; afterwards it would no
        // longer be recognised as fresh.
        const bool adopted = FreshTemporary(module, value, type) != nullptr;
        target = NewVariable(module, name.View(), type, &value);
        if (target == nullptr || !InsertVariable(list, target))
            return false;
        if (adopted)
            return true;  // the object is the variable now
    }
    bool ok = true;
    if (write) {
        // An untyped variable and the result of the routine the module runs
        // take the value's type.
        const bool routineResult = module != nullptr && target == module->LibraryDescriptor;
        // A variable that is still untyped becomes a number with its first number and refuses a
        // string from then on. The result of the running routine is retyped by each such write.
        // Object types are left out, so an untyped target refuses an object in the test below.
        if ((target->Type == TypeNone || routineResult) && !IsObjectType(type))
            TypedValueSetType(*target, type);
        if (!TargetAccepts(target->Type, type)) {
            ReportUnexpectedToken(context);
            ok = false;
        } else {
            ok = StoreVariableValue(context, target, value, type);
            // Passed on only after the store into the look-up value has worked, so a failed store
            // leaves the requisite or definition as it was.
            if (ok && isTableValue && ScriptData.StoreRequisiteOrDefinition != nullptr)
                ok = ScriptData.StoreRequisiteOrDefinition(*target);
        }
    } else if (target->Type == TypeDefinition) {
        ok = EvaluateDefinition(context, target, value, type);
    } else {
        target->GetValue(value, type);
        // Callers see a requisite's value as a plain string and need no case for TypeRequisite.
        if (type == TypeRequisite)
            type = TypeString;
    }
    DisposeObject(lookup);
    return ok;
}

bool AccessSimpleVariable(TScriptContext* module, const ShortStr& name, bool write, ValueBuffer& value,
                          ValueType& type)
{
    // Not an array element, so a name that is new on a write becomes one of the module's own
    // variables.
    return AccessVariable(module, name, false, write, value, type);
}

// The returned variable stays owned by its list, its object or the statement's temporaries, so the
// caller must not free it. created is true only when this call added the variable.
TTypedValue* VariableForArgument(TScriptModule* module, const ShortStr& name, bool create, ValueType createType,
                                 bool& created)
{
    created = false;
    if (module == nullptr || name.Empty())
        return nullptr;
    TTypedValue* variable = nullptr;
    bool inGlobals = false;
    std::int32_t index = 0;
    if (FindVariable(module, name.View(), variable, inGlobals, index)) {
        if (variable->IsObject() && SourceColumn <= SourceLine.Length() && SourceLine.At(SourceColumn) == '.')
            return PropertyAfterDot(module, variable);
        return variable;
    }
    if (ScriptData.FindRequisiteOrDefinition != nullptr)
        if (TTypedValue* lookup = ScriptData.FindRequisiteOrDefinition(name.View())) {
            // Once registered, the value is freed with the temporaries; if registration fails,
            // nobody else owns it and it is freed here.
            if (!RegisterTemporaryObject(module, lookup)) {
                DisposeObject(lookup);
                return nullptr;
            }
            return lookup;
        }
    if (!create || module->OwnVariables == nullptr)
        return nullptr;
    variable = NewVariable(module, name.View(), createType, nullptr);
    if (variable == nullptr)
        return nullptr;
    const std::int32_t before = module->OwnVariables->Count;
    // The index comes from the failed FindVariable above and keeps the list in the order LocateKey
    // searches, so nothing may be added to the own list in between.
    module->OwnVariables->InsertAt(index, variable);
    if (module->OwnVariables->Count == before) {
        DisposeObject(variable);
        return nullptr;
    }
    created = true;
    return variable;
}

TTypedValue* FindOrCreateVariableAtCursor(TScriptModule* module, bool create, bool& created)
{
    created = false;
    ShortStr name;
    bool arrayElement = false;
    if (!ReadQualifiedName(module, name, ShortNameLimit, arrayElement))
        return nullptr;
    return VariableForArgument(module, name, create, TypeNone, created);
}

// Works by run mode: the interpreter reads the name from the text, a compiled run looks the
// trimmed text up among the program's entries, and other modes fail.
bool AccessVariableByText(TScriptContext* module, const ShortStr& text, bool write, ValueBuffer& value,
                          ValueType& type)
{
    if (module == nullptr)
        return false;
    const std::uint8_t mode = module->GetRunMode();
    if (mode == RunModeInterpreter) {
        TLexerState saved;
        // The text replaces the line being read, so the lexer state is saved first. The outcome is
        // kept in ok rather than returned at once, so the state is restored after a failure too.
        SaveLexerState(saved);
        SetLexerText(text);
        ShortStr name;
        bool arrayElement = false;
        bool ok = ReadQualifiedName(module, name, ShortNameLimit, arrayElement) &&
                  AccessVariable(module, name, arrayElement, write, value, type);
        RestoreLexerState(saved);
        return ok;
    }
    if (mode == RunModeProgram) {
        auto* run = dynamic_cast<TRunModule*>(module);
        TProgramEntry* entry =
            run && run->Program ? FindProgramEntry(run->Program->Entries, TrimShort(text).View()) : nullptr;
        if (entry == nullptr)
            return false;
        // The entry's code is run in a block of its own to obtain a reference to the variable. The
        // block is disposed before the reference is used, so the exits below have nothing to free.
        TRoutineActivation* block = CreateBlockActivation(run, entry->Code.data(), std::uint32_t(entry->Code.size()));
        if (block == nullptr)
            return false;
        TTypedValue* variable = LoadVariableReference(block, entry->Type);
        DisposeObject(block);
        if (variable == nullptr)
            return false;
        if (write)
            return StoreVariableValue(run, variable, value, type);
        return GetVariableValue(run, variable, TypeNone, value, type);
    }
    return false;
}

bool DeclareObjectStatementDirect(TScriptContext* context, void*)
{
    auto* module = dynamic_cast<TScriptModule*>(context);
    ShortStr name;
    if (module == nullptr || !ExpectChar(module, '(') || !ReadIdentifier(module, name, ShortNameLimit) ||
        !ExpectChar(module, ','))
        return false;
    ValueType type = TypeNone;
    // The type must be an object type keyword, not an expression; any other word is reported here.
    if (!AcceptObjectTypeKeyword(module, type)) {
        ReportCompileError(module, LoadResString(TextObjectTypeExpected));
        return false;
    }
    // The closing bracket is tested first, so a statement without it declares nothing.
    return ExpectChar(module, ')') && DeclareObjectVariable(module, name.View(), type) != nullptr;
}
