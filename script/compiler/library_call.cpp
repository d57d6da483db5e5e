/*
 * Runs a script library routine directly for a calling module and hands back its result.
 * CallLibraryRoutine builds a temporary module, loads the routine's lines into it, checks the
 * header against the entry, binds the arguments from the caller's text, runs the body and copies
 * by-reference values back. The library entry itself holds the result, and its PendingObject
 * carries the object in. There is one global lexer position, so steps that read other text save
 * and restore it. CallObjectMember and CallModuleRoutine decide whether a routine is entered with
 * an object.
 */
#include "script/compiler/library_call.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/res_text.h"
#include "core/text_file_stream.h"
#include "script/compiler/lexer.h"
#include "script/compiler/script_library.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"

// A one-time request: the next call that gets past its arguments clears it, and only a logical
// routine then starts with true as its result.
bool PresetLogicalResult = false;

void TLibraryModule::AddMessage(TScriptMessage* message)
{
    TScriptModule::AddMessage(message);
    if (message != nullptr && LibraryDescriptor != nullptr)
        if (auto* routine = dynamic_cast<TLibraryRoutine*>(LibraryDescriptor))
            message->Line += routine->HeaderLine;
}

TLibraryModule* CreateLibraryModule(TRootObject* owner, std::string_view name, TScriptModule* parent)
{
    auto* module = new (std::nothrow) TLibraryModule;
    if (module == nullptr)
        return nullptr;
    // A module that fails to construct is disposed of here, so the caller gets either a ready
    // module or null. CallLibraryRoutine frees the ready one through TCallScope.
    if (!module->Construct(owner, name, ModuleKindLibrary, parent)) {
        DisposeObject(module);
        return nullptr;
    }
    return module;
}

namespace {

using CloseOnExit = std::unique_ptr<TTextFileStream, void (*)(TTextFileStream*)>;

// The routine's lines from the file: from its header up to and including
// the first line that begins with the routine end.
bool ReadBodyLines(const TLibraryRoutine& routine, const ShortStr& file, std::vector<std::string>& lines)
{
    TTextFileStream* stream =
        TTextFileStream::Init(file, FileModeRead | FileFlagNoRetry, (routine.Flags & TLibraryRoutine::FlagCp1251) == 0);
    if (stream == nullptr)
        return false;
    // Closes the stream on every way out, including a failed seek.
    CloseOnExit owned(stream, [](TTextFileStream* s) { CloseStream(s); });
    if (!stream->SeekOk(std::int32_t(routine.FilePosition)))
        return false;
    // The lexer is borrowed to recognise the end keyword, while its global position still belongs
    // to the text that is being executed.
    TLexerState outer;
    SaveLexerState(outer);
    bool ended = false;
    while (!ended && !stream->AtEnd()) {
        ShortStr line;
        if (!stream->ReadLine(line))
            break;
        lines.emplace_back(line.View());
        SetLexerText(line);
        // The null module confines the match to this line, and leading blanks are skipped first.
        // The line was stored above already, so the end line is part of the body.
        ended = AcceptKeyword(nullptr, KeywordRoutineEnd);
    }
    RestoreLexerState(outer);
    // A file that stops before the end line gives false although the vector holds what was read,
    // so the caller must not use those lines.
    return ended;
}

ShortStr LibraryFileOf(TScriptModule* module, const TLibraryRoutine& routine)
{
    if (module->NameTable == nullptr)
        return ShortStr();
    return ShortStr(module->NameTable->TextOf(routine.LibraryNumber));
}

// Filled in two steps: ReadCallHeader sets the name, type and passing mode from the declaration,
// then BindArguments adds the caller's side for by-reference parameters.
struct TLibraryParameter {
    ShortStr Name;
    ShortStr BoundName;  // the caller's variable of a by-reference parameter
    ShortStr MemberName;  // and its member after ".", when one was named
    bool BoundArrayElement = false;
    ValueType Type = TypeNone;
    bool ByReference = false;
};

// Both bad results fail the call. Abort also makes CallLibraryRoutine set ScriptAbortFlag, which
// stops the script as a whole.
enum class HeaderResult { Ok, Failed, Abort };

// The header from the module's line 1 against the entry, the parameters
// into the list. The lexer reads the line without crossing to the next.
HeaderResult ReadCallHeader(TLibraryModule* module, TLibraryRoutine& entry, TTypedValue* object,
                            std::vector<TLibraryParameter>& params)
{
    if (!module->ReadLine(SourceLine, ShortStr::MaxLength, 0, 1))
        return HeaderResult::Failed;
    SourceLineNo = 1;
    SourceColumn = 1;
    // Holds the scan to the header line: a header that breaks off early fails instead of running
    // on into the body.
    module->LinesContinue = false;
    if (!AcceptKeyword(module, KeywordRoutine))
        return HeaderResult::Failed;
    // The word is optional, but where it appears the entry must carry the flag too.
    if (AcceptKeyword(module, KeywordKeepBody) && (entry.Flags & TLibraryRoutine::FlagKeepBody) == 0)
        return HeaderResult::Failed;
    if (entry.LibraryMask != 0) {
        // A routine of an object type runs on an object of that type; the
        // routines of the type become visible in its body.
        ValueType objectType = TypeNone;
        // The mask has one bit per object type and can admit several: mask 6 admits types whose
        // bit is 2 or 4. The object is tested before any text is read, so a missing or unsuitable
        // one fails without touching the header.
        if (object == nullptr || (ObjectTypeBit(object->Type) & entry.LibraryMask) == 0 ||
            !AcceptObjectTypeKeyword(module, objectType) || !ForEachMaskedRoutine(module, entry.LibraryMask))
            return HeaderResult::Failed;
    } else if (object != nullptr) {
        // A routine without an object type must not be given an object.
        return HeaderResult::Abort;
    }
    ValueType type = TypeNone;
    // The result type is optional. Without one the type stays TypeNone, which has to agree with
    // the entry just as a named type does.
    if (ReadTypeKeyword(module, type) && !ExpectChar(module, ':'))
        return HeaderResult::Abort;
    if (type != entry.Type)
        return HeaderResult::Abort;
    ShortStr name;
    // The body was found by its position in the file, so the name confirms that the lines there
    // still belong to this entry.
    if (!ReadIdentifier(module, name, ShortNameLimit) || name.View() != entry.NameView())
        return HeaderResult::Abort;
    if (!AcceptChar(module, '('))
        return HeaderResult::Ok;
    for (;;) {
        // The passing mode and type stand once before a group of names and apply to every name in
        // it, so one type followed by two names yields two parameters.
        const bool byReference = AcceptKeyword(module, KeywordVariable);
        ValueType groupType = TypeNone;
        if (!ReadTypeKeyword(module, groupType)) {
            ReportCompileError(module, LoadResString(TextParameterWithoutType));
            return HeaderResult::Abort;
        }
        if (!ExpectChar(module, ':'))
            return HeaderResult::Abort;
        do {
            TLibraryParameter p;
            if (!ReadIdentifier(module, p.Name, ShortNameLimit))
                return HeaderResult::Abort;
            p.Type = groupType;
            p.ByReference = byReference;
            params.push_back(p);
        } while (AcceptChar(module, ','));
        if (AcceptChar(module, ')'))
            return HeaderResult::Ok;
        // A semicolon starts the next group with its own mode and type; any other character here
        // fails the call.
        if (!AcceptChar(module, ';'))
            return HeaderResult::Failed;
    }
}

// The caller's variable of a by-reference parameter, or its member: the
// member is reached as the assignment statement reaches it, by the lexer
// standing at "." and the member's name.
bool AccessBound(TScriptModule* caller, const TLibraryParameter& p, bool write, ValueBuffer& value, ValueType& type)
{
    if (p.MemberName.Empty())
        return AccessVariable(caller, p.BoundName, p.BoundArrayElement, write, value, type);
    TLexerState saved;
    SaveLexerState(saved);
    // For a member named Size the lexer is given the line ".Size" at column 1. The caller's
    // position is put back whether or not the access succeeds.
    ShortStr text(".");
    text.Append(p.MemberName.View());
    SetLexerText(text);
    const bool ok = AccessVariable(caller, p.BoundName, p.BoundArrayElement, write, value, type);
    RestoreLexerState(saved);
    return ok;
}

bool StoreParameter(TLibraryModule* module, const TLibraryParameter& p, const ValueBuffer& value, ValueType type)
{
    TTypedValue* variable = CreateValueObject(p.Name.View(), p.Type);
    if (variable == nullptr)
        return false;
    // TypeNone means that there is no value to pass, and the new variable is left as it was
    // created.
    if (type != TypeNone && !variable->SetValue(value, type)) {
        // The list does not hold the variable yet, so it has to be freed here.
        DisposeObject(variable);
        ReportUnexpectedToken(module);
        return false;
    }
    // Whether the list took the variable is judged by its count: from 2 it must go to 3. Otherwise
    // the variable still belongs to this function and is disposed of.
    const std::int32_t before = module->OwnVariables->Count;
    module->OwnVariables->AddItem(variable);
    if (module->OwnVariables->Count != before + 1) {
        DisposeObject(variable);
        return false;
    }
    return true;
}

// The arguments in the caller, stored as the module's variables.
bool BindArguments(TScriptModule* caller, TLibraryModule* module, std::vector<TLibraryParameter>& params)
{
    // For a routine without parameters the caller's text is not touched, so a bracket behind the
    // name is left for whoever reads next.
    if (params.empty())
        return true;
    if (!ExpectChar(caller, '('))
        return false;
    for (std::size_t i = 0; i < params.size(); ++i) {
        TLibraryParameter& p = params[i];
        if (i > 0 && !ExpectChar(caller, ','))
            return false;
        ValueBuffer value;
        ValueType type = p.Type;
        // By-reference parameters work by copying. The current value is copied in here and
        // CallLibraryRoutine copies the final one back, so an assignment to the parameter reaches
        // the caller's variable only after the body has run.
        if (p.ByReference) {
            if (!ReadQualifiedName(caller, p.BoundName, ShortNameLimit, p.BoundArrayElement) || p.BoundName.Empty()) {
                ReportCompileError(caller, LoadResString(TextReferenceNotName));
                return false;
            }
            // The member name is only noted here. AccessBound uses it now to read the value and
            // again after the run to write it.
            if (AcceptChar(caller, '.') && !ReadIdentifier(caller, p.MemberName, ShortNameLimit)) {
                ReportCompileError(caller, LoadResString(TextReferenceNotName));
                return false;
            }
            // A variable not made yet starts empty; a member must exist.
            type = TypeNone;
            if (!AccessBound(caller, p, false, value, type)) {
                if (!p.MemberName.Empty())
                    return false;
                value.Clear();
                type = TypeNone;
            }
        } else if (!ExpectToken(caller, value, p.Type)) {
            return false;
        }
        // The value goes in under the parameter's own name and type, which is how the body and the
        // later copy back find it.
        if (!StoreParameter(module, p, value, type))
            return false;
    }
    return ExpectChar(caller, ')');
}

// The object's name and "." before a routine's name in trace lines.
std::string ObjectPrefix(const TTypedValue* object)
{
    if (object == nullptr)
        return std::string();
    return std::string(object->NameView().substr(0, ShortStr::MaxLength)) + ".";
}

std::string CallText(const TLibraryRoutine& entry, const TTypedValue* object, TLibraryModule* module,
                     const std::vector<TLibraryParameter>& params)
{
    std::string text = ObjectPrefix(object) + std::string(entry.NameView());
    if (params.empty())
        return text;
    text += '(';
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0)
            text += ", ";
        ShortStr shown;
        // Values are taken from the module's variables rather than the caller's text, so the trace
        // shows what the routine received, after any conversion to the parameter's type.
        if (TTypedValue* v = module->OwnVariables->Find(params[i].Name.View())) {
            ValueBuffer value;
            ValueType type = TypeNone;
            v->GetValue(value, type);
            ValueToText(value, type, shown);
        }
        text += shown.View();
    }
    return text + ')';
}

// Frees the module and the body however the call ends.
struct TCallScope {
    // The scope refers to the entry and holds the module pointer, which is filled in once the
    // module exists. Until then the destructor has nothing to do.
    TLibraryRoutine& Entry;
    TLibraryModule* Module = nullptr;
    bool BodyLoaded = false;
    ~TCallScope()
    {
        if (Module == nullptr)
            return;
        // The body is released first because ReleaseBody is given the module, which must still be
        // alive. It is skipped when LoadBody did not succeed.
        if (BodyLoaded)
            Entry.ReleaseBody(Module);
        DisposeObject(Module);
    }
};

}  // namespace

bool TLibraryRoutine::LoadBody(TScriptModule* module)
{
    std::vector<std::string> lines;
    ShortStr file;
    GetModuleSourceFile(module, file);
    // The file is read again for each call, into a local list, so lines from an incomplete read
    // never reach the module.
    if (!ReadBodyLines(*this, file, lines))
        return false;
    for (const std::string& line : lines)
        if (!module->AddLine(line))
            return false;
    return true;
}

bool TCachedLibraryRoutine::LoadBody(TScriptModule* module)
{
    // Empty means not loaded yet: a successful read holds at least the end line. Later calls take
    // the lines from memory and do not open the file.
    if (CachedBody.empty()) {
        ShortStr file;
        GetModuleSourceFile(module, file);
        if (!ReadBodyLines(*this, file, CachedBody)) {
            // Lines of an incomplete body have to go, or the next call would find the cache filled
            // and run them.
            CachedBody.clear();
            return false;
        }
    }
    for (const std::string& line : CachedBody)
        if (!module->AddLine(line))
            return false;
    return true;
}

// Keeps the cached lines for the next call; the copies in the module go when the module is
// disposed of.
void TCachedLibraryRoutine::ReleaseBody(TScriptModule* module) { (void)module; }

bool TLibraryRoutine::Call(TScriptModule* caller) { return CallLibraryRoutine(this, caller); }

bool CallLibraryRoutine(TLibraryRoutine* entry, TScriptModule* caller)
{
    if (entry == nullptr || caller == nullptr || entry->LibraryNumber < 0)
        return false;
    // The object is taken and cleared at once, so that a nested call of the same routine does not
    // inherit it.
    TTypedValue* object = entry->PendingObject;
    entry->PendingObject = nullptr;
    if (ScriptAbortFlag)
        return false;
    static int depth = 0;
    // Each script call nests native calls, so runaway recursion is cut off here. The abort flag is
    // set as well, so that the calls further out stop too instead of carrying on.
    if (depth >= LibraryCallDepthLimit) {
        ReportFatalError(caller, LoadResString(TextCallsTooDeep));
        ScriptAbortFlag = true;
        return false;
    }
    // Counts this level for as long as the function runs and takes it off again on every return
    // path.
    struct TDepth {
        TDepth() { ++depth; }
        ~TDepth() { --depth; }
    } nested;
    // Declared before the module is created, so that each later return frees whatever exists by
    // then.
    TCallScope scope{*entry};
    ShortStr moduleName;
    GetModuleName(caller, moduleName);
    scope.Module = CreateLibraryModule(caller->RunOwner, moduleName.View(), caller);
    TLibraryModule* module = scope.Module;
    if (module == nullptr)
        return false;
    ShortStr programFile;
    GetModuleProgramFile(caller, programFile);
    SetModuleProgramFile(module, programFile.View());
    module->LibraryDescriptor = entry;
    // The cast gives null for a missing object or one of another class, and CurrentObjectOf then
    // reports that there is none.
    module->CurrentObject = dynamic_cast<TObjectVariable*>(object);
    // The body sees the routines of its own library and those of the libraries listed as its
    // importers.
    MakeLibraryRoutinesVisible(module, entry->LibraryNumber);
    for (std::int32_t importer : entry->Importers)
        MakeLibraryRoutinesVisible(module, importer);
    const ShortStr file = LibraryFileOf(caller, *entry);
    // The source file must be set before LoadBody, which asks the module for it.
    SetModuleSourceFile(module, file.View());

    std::vector<TLibraryParameter> params;
    {
        // The caller's position stands before the arguments. Reading the header moves the lexer
        // into the library's text, so the position is restored before BindArguments reads on from
        // there.
        TLexerState callerState;
        SaveLexerState(callerState);
        // This value stands if the body cannot be loaded, which fails the call without aborting
        // the script.
        HeaderResult header = HeaderResult::Failed;
        if (entry->LoadBody(module)) {
            scope.BodyLoaded = true;
            header = ReadCallHeader(module, *entry, object, params);
        }
        RestoreLexerState(callerState);
        if (header == HeaderResult::Abort)
            ScriptAbortFlag = true;
        if (header != HeaderResult::Ok)
            return false;
    }
    if (!BindArguments(caller, module, params))
        return false;

    // The result starts empty, or true for a preset logical function.
    TypedValueSetType(*entry, entry->Type);
    ValueBuffer result;
    // The request is cleared even when the routine is not logical, so that it cannot reach a later
    // call.
    if (PresetLogicalResult) {
        PresetLogicalResult = false;
        if (entry->Type == TypeLogical)
            result.SetLogical(true);
    }
    // The result is kept in the entry and reset for each call, so a caller has to read it before
    // the routine is called again.
    if (entry->Type != TypeNone)
        entry->SetValue(result, entry->Type);

    const bool traced = TracingEnabled() && !IsTraceExcluded(entry->NameView());
    // Two columns for each level: at call depth 3 the trace line is indented by 6.
    const int indent = traced && TraceIndent() ? 2 * CallDepth(caller) : 0;
    const auto started = std::chrono::steady_clock::now();
    // The call line is written before the body runs, so that lines of nested calls follow it. The
    // -1 stands for no duration.
    if (traced)
        TraceRoutineLine(file, CallText(*entry, object, module, params), indent, -1);

    {
        TLexerState callerState;
        // The body moves the global lexer through its own lines; the restore puts it back behind
        // the caller's arguments, even after a failed run.
        SaveLexerState(callerState);
        const bool ran = RunRoutineDirect(module, 2, 1, nullptr);
        RestoreLexerState(callerState);
        if (!ran)
            return false;
    }
    // An abort raised in the body fails the call even if the run itself reported success, and
    // by-reference values are then not copied back.
    if (ScriptAbortFlag)
        return false;
    // Values are written back in parameter order, so if one variable was passed for two
    // by-reference parameters, the later parameter decides its final value.
    for (const TLibraryParameter& p : params) {
        if (!p.ByReference)
            continue;
        TTypedValue* variable = module->OwnVariables->Find(p.Name.View());
        if (variable == nullptr)
            return false;
        ValueBuffer value;
        ValueType type = TypeNone;
        variable->GetValue(value, type);
        if (!AccessBound(caller, p, true, value, type))
            return false;
    }
    // A routine without a result type has no value to show, and it gets a closing line only when
    // durations are traced.
    const bool showValue = TraceRetVal() && entry->Type != TypeNone;
    if (traced && (showValue || TraceDuration())) {
        std::string text = ObjectPrefix(object) + std::string(entry->NameView());
        if (showValue) {
            ValueBuffer value;
            ValueType type = TypeNone;
            entry->GetValue(value, type);
            ShortStr shown;
            ValueToText(value, type, shown);
            text += " -> ";
            text += shown.View();
        }
        // When durations are not traced, -1 is passed as in the call line. Otherwise the time runs
        // from just before the call line was written.
        const long double seconds =
            TraceDuration() ? std::chrono::duration<long double>(std::chrono::steady_clock::now() - started).count()
                            : -1;
        TraceRoutineLine(file, text, indent, seconds);
    }
    return true;
}

bool ReturnFromLibraryRoutine(TScriptModule* module)
{
    auto* library = dynamic_cast<TLibraryModule*>(module);
    if (library == nullptr || library->LibraryDescriptor == nullptr) {
        ReportCompileError(module, LoadResString(TextReturnOutsideRoutine));
        return false;
    }
    library->Returned = true;
    const std::int32_t last = library->LineCount();
    SourceLineNo = std::uint16_t(last);
    if (!library->ReadLine(SourceLine, ShortStr::MaxLength, 0, last))
        return false;
    SourceColumn = 1;
    return true;
}

bool ImportLibrariesStatement(TScriptModule* module) { return ImportLibraries(module); }

namespace {

bool ImportLibraryService(TScriptContext* context, const ShortStr& path)
{
    auto* module = dynamic_cast<TScriptModule*>(context);
    // Libraries can be loaded only into a TScriptModule; any other context gives false.
    return module != nullptr && LoadLibraryDeclarations(module, path, false, -1);
}

bool BindLibraryByNameService(TScriptContext* context, const ShortStr& name)
{
    // The name becomes a source path first; from there a library named in brackets is loaded like
    // one given by its path.
    ShortStr path;
    GetLibrarySourcePath(name, path);
    return ImportLibraryService(context, path);
}

}  // namespace

void InstallLibraryServices()
{
    // These hooks let lower layers reach the import without depending on it. Until they are set,
    // ReadQualifiedName refuses names that start with a bracketed library.
    ScriptServices.ImportLibrary = ImportLibraryService;
    ScriptServices.BindLibraryByName = BindLibraryByNameService;
}

TObjectVariable* CurrentObjectOf(TScriptContext* module)
{
    auto* library = dynamic_cast<TLibraryModule*>(module);
    // The answer is null outside a library routine and also inside one that was called without an
    // object.
    return library != nullptr ? library->CurrentObject : nullptr;
}

TRoutineEntry* FindObjectMethod(TScriptContext* context, std::string_view name, ValueType objectType)
{
    auto* module = dynamic_cast<TScriptModule*>(context);
    if (module == nullptr)
        return nullptr;
    // Common methods are searched first, so they hide a library routine of the same name for that
    // object type.
    if (TCommonMethodEntry* method = FindCommonMethod(module->GlobalRoutines, name, objectType))
        return method;
    const std::uint32_t bit = ObjectTypeBit(objectType);
    // An object type without a bit cannot appear in a routine's mask, so there is nothing to
    // search for.
    if (bit == 0 || module->OwnRoutines == nullptr)
        return nullptr;
    const ShortStr counted(name);
    // The key only borrows the text, so the counted string must outlive the search. The cast drops
    // const merely to fit the key's field.
    TRoutineList::Key key{const_cast<HeapStr>(counted.Raw()), bit};
    std::int32_t index = 0;
    if (!module->OwnRoutines->LocateKey(&key, index))
        return nullptr;
    return dynamic_cast<TLibraryRoutine*>(module->OwnRoutines->At(index));
}

bool CallObjectMember(TScriptContext* module, TObjectVariable* object, TRoutineEntry* member, ValueBuffer& value,
                      ValueType& type)
{
    // The outputs are cleared before any check, so a call refused here leaves no old value behind.
    value.Clear();
    type = TypeNone;
    if (object == nullptr || member == nullptr)
        return false;
    if (auto* method = dynamic_cast<TCommonMethodEntry*>(member))
        return CallMemberMethod(module, object, method, value, type);
    auto* routine = dynamic_cast<TLibraryRoutine*>(member);
    auto* caller = dynamic_cast<TScriptModule*>(module);
    if (routine == nullptr || caller == nullptr)
        return false;
    // Call has no parameter for an object, so it is handed over in the entry. CallLibraryRoutine
    // takes it from there.
    routine->PendingObject = object;
    const bool ok = routine->Call(caller);
    // Cleared again because the call can fail before it takes the object, which would otherwise
    // stay for the next call.
    routine->PendingObject = nullptr;
    if (!ok)
        return false;
    routine->GetValue(value, type);
    return true;
}

bool CallModuleRoutine(TScriptModule* module, TRoutineEntry* routine, ValueBuffer& value, ValueType& type)
{
    if (routine == nullptr)
        return false;
    // A routine of an object type may be called by its bare name from a body that already runs on
    // such an object; that object is then passed on. Without a suitable one the plain call below
    // is made.
    if (routine->LibraryMask != 0)
        if (TObjectVariable* object = CurrentObjectOf(module))
            if ((ObjectTypeBit(object->Type) & routine->LibraryMask) != 0)
                return CallObjectMember(module, object, routine, value, type);
    if (!routine->Call(module))
        return false;
    // Read straight after the call, while the entry still holds this call's result.
    routine->GetValue(value, type);
    return true;
}
