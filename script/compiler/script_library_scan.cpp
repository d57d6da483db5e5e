/*
 * Scans library sources line by line and enters their declarations into a running module:
 * routines, variables, array names and overridden built-ins. Routine bodies are not read, only the
 * position and line of the header are kept. An import list loads its libraries through the same
 * scan, so nested lists recurse, and each library gets a number that marks it as already scanned
 * and says which routines are visible to whom. The lexer state and ScriptAbortFlag are shared: the
 * state is saved around each scan, and a set flag ends the import.
 */
#include "script/compiler/script_library_scan.h"

#include <algorithm>
#include <memory>

#include "core/buf_file_stream.h"
#include "core/res_text.h"
#include "core/text_file_stream.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/compiler/script_library.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/direct_variables.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

namespace {

// A message of the scan, shown at the library file and line; only the
// first of a run is shown, since reporting sets the abort flag.
void ReportAtLibraryLine(TScriptModule* module, const ShortStr& path, std::uint16_t line, const ShortStr& text,
                         bool fatal)
{
    if (ScriptAbortFlag)
        return;
    // A temporary library module gives the message the library's file name; if it cannot be
    // created, the message goes to the importing module, whose source file is then changed.
    TScriptModule* at = CreateScriptModule(nullptr, "LIBRARY", ModuleKindLibrary, module);
    TScriptContext* target = at != nullptr ? static_cast<TScriptContext*>(at) : module;
    SetModuleSourceFile(target, path.View());
    const std::uint16_t savedLine = SourceLineNo;
    SourceLineNo = std::uint16_t(line + 1);
    if (fatal)
        ReportFatalError(target, text);
    else
        ReportCompileError(target, text);
    SourceLineNo = savedLine;
    DisposeObject(at);
}

ShortStr Joined(std::initializer_list<std::string_view> parts)
{
    ShortStr text;
    for (std::string_view p : parts)
        text += p;
    return text;
}

// Bit 0 of a built-in's Kind marks it as one a library routine may take over. Either table may be
// absent.
bool IsOverridableBuiltin(std::string_view name)
{
    for (TBuiltinList* table : {BuiltinFunctions, BuiltinProcedures})
        if (TBuiltinDescriptor* d = table ? FindBuiltinByName(table, name) : nullptr)
            if (d->Kind & 1)
                return true;
    return false;
}

bool RoutineDeclared(TScriptModule* module, std::string_view name)
{
    for (std::int32_t i = 0; i < module->GlobalRoutines->Count; ++i)
        if (module->GlobalRoutines->At(i)->NameView() == name)
            return true;
    return false;
}

// "(" library names ")" at the lexer position; each loaded.
bool ImportList(TScriptModule* module, TScriptContext* lexer, bool nested, std::int32_t importer)
{
    if (!ExpectChar(lexer, '('))
        return false;
    // A library that fails without setting the abort flag does not stop the others from loading,
    // but the list as a whole still reports failure.
    bool all = true;
    do {
        ValueBuffer value;
        if (!ExpectToken(lexer, value, TypeString))
            return false;
        ShortStr path;
        GetLibrarySourcePath(value.Text, path);
        // The scan reads its own lines: keep this line's position.
        TLexerState state;
        SaveLexerState(state);
        const bool loaded = LoadLibraryDeclarations(module, path, nested, importer);
        RestoreLexerState(state);
        all = all && loaded;
        if (ScriptAbortFlag)
            return false;
    } while (AcceptChar(lexer, ','));
    // The closing bracket is tested first, so it is consumed even when a library failed.
    return ExpectChar(lexer, ')') && all;
}

// What the header line says, held until the routine's end line, where the routine object is built.
struct TRoutineHeader {
    bool KeepBody = false;
    ValueType ObjectType = TypeNone;
    ValueType ResultType = TypeNone;
    ShortStr Name;
};

// The lexer reads the library's own line: no module, so it never crosses
// to a module's next line.
bool ReadHeader(TRoutineHeader& header)
{
    // The parts come in a fixed order: keep-body word, object type, result type with ":", name.
    // All but the name may be missing, and the ":" is required only after a result type.
    header.KeepBody = AcceptKeyword(nullptr, KeywordKeepBody);
    AcceptObjectTypeKeyword(nullptr, header.ObjectType);
    if (ReadTypeKeyword(nullptr, header.ResultType) && !ExpectChar(nullptr, ':'))
        return false;
    return ReadIdentifier(nullptr, header.Name, ShortNameLimit) && !header.Name.Empty();
}

}  // namespace

// Called for each variable line with a readable name, before the declaration is checked further;
// the line number counts from 0.
void (*LibraryVariableSeen)(const ShortStr& name, std::uint16_t lineNumber) = nullptr;

bool TLibraryRoutine::VisibleTo(std::int32_t library) const
{
    // A library sees its own routines without being listed among the importers.
    return LibraryNumber == library || std::find(Importers.begin(), Importers.end(), library) != Importers.end();
}

void MakeLibraryRoutinesVisible(TScriptModule* module, std::int32_t library)
{
    ForEachLibraryRoutine(module, std::int16_t(library));
}

bool ImportLibraries(TScriptModule* module)
{
    // The importer number is used only for nested imports, so -1 is never looked up here.
    return module != nullptr && ImportList(module, module, false, -1);
}

// Accepts three forms: a type, ":" and a name; a name with "!" or "[]" for an array; and a name
// with "=" and a constant. False means a malformed line or a failed store, which the scan reports
// as a bad variable.
bool DeclareLibraryVariable(TScriptModule* module, const ShortStr& file, std::uint16_t lineNumber)
{
    ValueType type = TypeNone;
    const bool typed = ReadTypeKeyword(nullptr, type) || AcceptObjectTypeKeyword(nullptr, type);
    if (typed && !AcceptChar(nullptr, ':'))
        return false;
    ShortStr name;
    if (!ReadIdentifier(nullptr, name, ShortNameLimit) || name.Empty())
        return false;
    if (LibraryVariableSeen != nullptr)
        LibraryVariableSeen(name, lineNumber);
    TTypedValueList* globals = module->GlobalVariables;
    if (globals == nullptr)
        return false;
    TTypedValue* existing = globals->Find(name.View());
    if (typed) {
        // A typed declaration of a known variable succeeds without touching its value or type,
        // unlike the "=" form below, which overwrites the value.
        if (existing != nullptr)
            return true;
        TTypedValue* variable = CreateValueObject(name.View(), type);
        const std::int32_t before = globals->Count;
        if (variable != nullptr)
            globals->AddItem(variable);
        return globals->Count == before + 1;
    }
    // After "[" without "]" the bracket is already consumed and the "=" test below rejects the
    // line.
    if (AcceptChar(nullptr, '!') || (AcceptChar(nullptr, '[') && AcceptChar(nullptr, ']'))) {
        TSortedNameList* arrays = module->ArrayNameList;
        std::int32_t index = 0;
        if (arrays != nullptr && !FindText(arrays, name.View(), index))
            arrays->AddItem(CreateNameItem(name.View()));
        return arrays != nullptr;
    }
    if (!AcceptChar(nullptr, '='))
        return false;
    // The constant's messages point at the library line.
    ShortStr savedFile;
    GetModuleSourceFile(module, savedFile);
    SetModuleSourceFile(module, file.View());
    const std::uint16_t savedLine = SourceLineNo;
    SourceLineNo = lineNumber;
    ValueBuffer value;
    ValueType valueType = TypeNone;
    const bool read = ReadConstantToken(module, value, valueType);
    // Line and file are put back before the result is tested, so a failed read does not leave the
    // module pointing at the library.
    SourceLineNo = savedLine;
    SetModuleSourceFile(module, savedFile.View());
    if (!read || valueType == TypeNone)
        return false;
    if (existing != nullptr) {
        if (ReplaceObjectVariable(module, existing, name.View(), true, value, valueType))
            return true;
        return existing->SetValue(value, valueType);
    }
    TTypedValue* variable = NewVariable(module, name.View(), valueType, &value);
    if (variable == nullptr)
        return false;
    // The value was already passed to NewVariable, so an object is not set a second time.
    if (!variable->IsObject() && !variable->SetValue(value, valueType)) {
        DisposeObject(variable);
        return false;
    }
    // Adds the variable only if it is not yet in the list, which avoids a double entry should
    // NewVariable have put it there.
    if (globals->FindIndex(variable) < 0)
        globals->AddItem(variable);
    return true;
}

// Returns at once for a library already numbered; otherwise reads the file to its end. With nested
// set, importer is the number of the library whose import list led here, and the routines become
// visible to that library instead of to the module.
bool LoadLibraryDeclarations(TScriptModule* module, const ShortStr& path, bool nested, std::int32_t importer)
{
    if (module == nullptr || module->NameTable == nullptr || module->GlobalRoutines == nullptr)
        return false;
    const std::uint32_t options = GetLibraryFileOptions(path);
    const ShortStr importWord = LoadResString(KeywordImportList);
    if (nested && (options & LibraryOptionNoteNestedImport))
        ReportCompileError(module, Joined({LoadResString(TextLibraryLabel).View(), " ", path.View(), " ",
                                           LoadResString(TextNestedImportNote).View(), " ", importWord.View(), "."}));
    // The count is taken before NumberOf can add the path. With 3 libraries known, number 1 is an
    // old one and number 3 a new one to scan. As the number exists before the scan starts,
    // libraries importing each other do not recurse without end.
    const std::int32_t known = module->NameTable->ByNumber ? module->NameTable->ByNumber->Count : 0;
    const std::int32_t number = module->NameTable->NumberOf(path.View());
    if (number < 0) {
        ScriptAbortFlag = true;
        return false;
    }
    if (number < known) {
        // Known already: scanned once per run.
        if (nested) {
            // The list also holds routines that are not from libraries, hence the cast. Each
            // importer is noted once per routine.
            for (std::int32_t i = 0; i < module->GlobalRoutines->Count; ++i)
                if (auto* r = dynamic_cast<TLibraryRoutine*>(module->GlobalRoutines->At(i)))
                    if (r->LibraryNumber == number &&
                        std::find(r->Importers.begin(), r->Importers.end(), importer) == r->Importers.end())
                        r->Importers.push_back(importer);
        } else {
            MakeLibraryRoutinesVisible(module, number);
        }
        return true;
    }
    if (options & LibraryOptionRefused) {
        ReportCompileError(module, Joined({LoadResString(TextLibraryLabel).View(), " ", path.View(), " ",
                                           LoadResString(TextLibraryRefused).View()}));
        ScriptAbortFlag = true;
        return false;
    }
    const bool cp1251 = (options & LibraryOptionCp1251) != 0;
    TTextFileStream* stream = TTextFileStream::Init(path, FileModeRead | FileFlagNoRetry, !cp1251);
    if (stream == nullptr) {
        ReportFatalError(module, Joined({LoadResString(TextLibraryNotOpened).View(), " ", path.View()}));
        ScriptAbortFlag = true;
        return false;
    }
    std::unique_ptr<TTextFileStream, void (*)(TTextFileStream*)> owned(stream,
                                                                       [](TTextFileStream* s) { CloseStream(s); });
    // A routine and a text block are never open together: block starts inside a body are skipped
    // with the body, and routine keywords inside a block are not recognised.
    bool inRoutine = false, inBlock = false;
    TRoutineHeader header;
    std::uint16_t headerLine = 0;
    std::uint32_t headerPosition = 0;
    std::uint16_t lineNo = 0;
    auto fail = [&](const ShortStr& text) {
        // The message must come before the flag is set, since ReportAtLibraryLine stays silent
        // once it is. The result is always false, so callers can return it directly.
        ReportAtLibraryLine(module, path, lineNo, text, false);
        ScriptAbortFlag = true;
        return false;
    };
    TLexerState outer;
    SaveLexerState(outer);
    // Puts the importer's lexer state back on every return from the scan, the failing ones
    // included.
    struct TRestore {
        TLexerState& State;
        ~TRestore() { RestoreLexerState(State); }
    } restore{outer};
    for (;; ++lineNo) {
        if (stream->Position() >= stream->Size())
            break;
        // Read before the line is, so for a header it is the offset where the header line begins,
        // and the routine can be found in the file again later.
        const std::uint32_t position = std::uint32_t(stream->Position());
        ShortStr line;
        if (!stream->ReadLine(line))
            break;
        SetLexerText(line);
        SourceLineNo = lineNo;
        if (!inBlock && AcceptKeyword(nullptr, KeywordRoutine)) {
            if (inRoutine)
                return fail(LoadResString(TextHeaderInRoutine));
            header = TRoutineHeader();
            if (!ReadHeader(header)) {
                ScriptAbortFlag = true;
                return false;
            }
            if (RoutineDeclared(module, header.Name.View()))
                return fail(LoadResString(TextRoutineDeclaredTwice));
            // A routine bound to an object type does not hide a built-in; only a plain one does,
            // and its name is listed once.
            if (header.ObjectType == TypeNone && IsOverridableBuiltin(header.Name.View()) &&
                module->OverriddenNames != nullptr)
                AddTextIfAbsent(module->OverriddenNames, header.Name.View());
            headerLine = lineNo;
            headerPosition = position;
            inRoutine = true;
            continue;
        }
        if (!inBlock && AcceptKeyword(nullptr, KeywordRoutineEnd)) {
            if (!inRoutine)
                return fail(LoadResString(TextEndOutsideRoutine));
            // The routine enters the list only at its end line, so an unfinished one is never
            // visible to the module.
            TLibraryRoutine* routine = header.KeepBody ? new (std::nothrow) TCachedLibraryRoutine
                                                       : new (std::nothrow) TLibraryRoutine;
            if (routine == nullptr) {
                ScriptAbortFlag = true;
                return false;
            }
            routine->Name = NewHeapStr(header.Name.View().substr(0, ShortNameLimit));
            routine->Type = header.ResultType;
            routine->LibraryMask = ObjectTypeBit(header.ObjectType);
            routine->LibraryNumber = number;
            routine->FilePosition = headerPosition;
            routine->HeaderLine = headerLine;
            routine->Flags = std::uint16_t((header.KeepBody ? TLibraryRoutine::FlagKeepBody : 0) |
                                           (cp1251 ? TLibraryRoutine::FlagCp1251 : 0));
            if (nested)
                routine->Importers.push_back(importer);
            const std::int32_t before = module->GlobalRoutines->Count;
            module->GlobalRoutines->AddItem(routine);
            // AddItem can refuse an item; an unchanged count shows this, and the routine then
            // still belongs to the scan.
            if (module->GlobalRoutines->Count != before + 1) {
                DisposeObject(routine);
                ScriptAbortFlag = true;
                return false;
            }
            inRoutine = false;
            continue;
        }
        // Body lines are passed over only after the header and end tests, so a second header
        // inside a body is noticed, while variable or import words there are left to the body.
        if (inRoutine)
            continue;
        if (!inBlock && AcceptKeyword(nullptr, KeywordVariable)) {
            if (!DeclareLibraryVariable(module, path, lineNo))
                return fail(LoadResString(TextBadLibraryVariable));
            continue;
        }
        if (!inBlock && AcceptKeyword(nullptr, KeywordImportList)) {
            // With no module for the lexer, the list must close on its own line. This library's
            // number is passed on as the importer.
            if (!ImportList(module, nullptr, true, number)) {
                ScriptAbortFlag = true;
                return false;
            }
            continue;
        }
        if (!inBlock && (AcceptKeyword(nullptr, KeywordBlockStart) || AcceptKeyword(nullptr, KeywordBlockStart2))) {
            if (options & LibraryOptionNoTextBlocks)
                return fail(LoadResString(TextBlocksRefused));
            inBlock = true;
            continue;
        }
        // Tested inside a block as well, being the one keyword that counts there.
        if (AcceptKeyword(nullptr, KeywordBlockEnd)) {
            if (!inBlock)
                return fail(Joined({LoadResString(TextExpected).View(), " \"",
                                    LoadResString(KeywordBlockStart).View(), "\""}));
            inBlock = false;
            continue;
        }
        if (!inBlock && AcceptKeyword(nullptr, KeywordNotAtTopLevel))
            return fail(LoadResString(TextNotAtTopLevel));
    }
    // A header without an end line has added no routine, so reaching the end of the file here is
    // an error.
    if (inRoutine)
        return fail(LoadResString(TextFileEndsInRoutine));
    if (!nested)
        MakeLibraryRoutinesVisible(module, number);
    return true;
}
