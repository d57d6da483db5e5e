// The compiler object and the compile driver.
#include "script/compiler/compiler.h"

#include <algorithm>

#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/code_buffer.h"
#include "script/compiler/compile_progress.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/lexer.h"
#include "script/compiler/routine_compiler.h"
#include "script/compiler/statement_compiler.h"
#include "script/runtime/byte_code.h"
#include "script/runtime/compiled_program_file.h"
#include "script/runtime/name_items.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"

using namespace bytecode;

namespace {

// Initial sizes of the program module's code and variable vectors (they grow).
constexpr std::uint32_t InitialCodeSize = 0xfff8;
constexpr std::uint32_t InitialVectorSize = 0x1fff;
constexpr std::uint16_t SmallestParameterBlock = 512;

}  // namespace

// The depth goes up before the test, so level MaxExpressionDepth itself is still accepted. The
// error is reported here; the user of the guard has only to test Ok and back out.
TNestingGuard::TNestingGuard(TCompiler* compiler)
    : Compiler(compiler), Ok(++compiler->NestingDepth <= MaxExpressionDepth)
{
    if (!Ok)
        ReportCompileError(compiler, LoadResString(TextNestingTooDeep));
}

// Compilers with an importer point to that importer's Shared, so only the main one frees it; the
// program holder goes first because it is reached through Shared.
TCompiler::~TCompiler() noexcept(false)
{
    DisposeObject(Symbols);
    if (CompilerKind == CompilerMain && Shared != nullptr) {
        DisposeObject(Shared->Holder);
        delete Shared;
    }
    Shared = nullptr;
}

// Builds the compiler in place. With an importer it joins that compile: same Shared, and copies of
// its options, settings and progress window. Without one it creates the Shared data and the
// program module into which code will go. On false the object is left partly built, and the caller
// must dispose of it, as CreateCompiler does.
bool ConstructCompiler(TCompiler* compiler, TRootObject* owner, std::uint8_t kind, TCompiler* importer)
{
    compiler->CompilerKind = kind;
    if (!compiler->Construct(owner, "COMPILER", ModuleKindCompiler, nullptr))
        return false;
    compiler->Settings = CompilerConfig.Settings;
    compiler->Importer = importer;
    if (importer != nullptr) {
        compiler->Shared = importer->Shared;
        compiler->OptionFlags = importer->OptionFlags;
        compiler->Settings = importer->Settings;
        compiler->Progress = importer->Progress;
    } else {
        compiler->Shared = new (std::nothrow) TCompileShared;
        if (compiler->Shared == nullptr)
            return false;
        TCompiledProgram* holder = CreateProgramFileHolder();
        compiler->Shared->Holder = holder;
        if (holder == nullptr)
            return false;
        holder->Module = holder->CreateProgramModule(InitialCodeSize, InitialVectorSize, InitialVectorSize,
                                                     InitialVectorSize, InitialVectorSize);
        if (holder->Module == nullptr)
            return false;
    }
    compiler->Symbols = new (std::nothrow) TSymbolTable;
    return compiler->Symbols != nullptr && BuildGlobalNameTable(compiler->Symbols);
}

TCompiler* CreateCompiler(TRootObject* owner, std::uint8_t kind)
{
    auto* compiler = new (std::nothrow) TCompiler;
    if (compiler == nullptr || !ConstructCompiler(compiler, owner, kind, nullptr)) {
        DisposeObject(compiler);
        ReportFatalNoModule(LoadResString(TextCompilerNotCreated));
        return nullptr;
    }
    return compiler;
}

// The flag is the inverse of the parameter: with whole text, compiling starts at the first line
// without looking for a section beginning.
void SetCompilerSourceMode(TCompiler* compiler, bool wholeText) { compiler->SectionMode = !wholeText; }
void SetCompilerCodeOptions(TCompiler* compiler, const TCompilerSettings& settings) { compiler->Settings = settings; }
void SetCompilerOptions(TCompiler* compiler, std::uint32_t flags) { compiler->OptionFlags = flags; }
std::uint32_t GetCompilerOptionFlags(TCompiler* compiler) { return compiler->OptionFlags; }
TSymbolTable* GetCompilerSymbols(TCompiler* compiler) { return compiler != nullptr ? compiler->Symbols : nullptr; }

TCompiler* AsCompiler(TScriptContext* module) { return dynamic_cast<TCompiler*>(module); }

void SetCompileResultType(TScriptContext* module, ValueType type)
{
    if (TCompiler* compiler = AsCompiler(module))
        compiler->LastResultType = type;
}

// Reads the type once: it is reset to TypeNone, so a result left by one expression cannot be taken
// for that of the next.
ValueType TakeCompileResultType(TScriptContext* module)
{
    TCompiler* compiler = AsCompiler(module);
    if (compiler == nullptr)
        return TypeNone;
    const ValueType type = compiler->LastResultType;
    compiler->LastResultType = TypeNone;
    return type;
}

void ReportWarning(TCompiler* compiler, const ShortStr& text)
{
    if ((compiler->Settings.CodeOptions & CodeWarnings) != 0 && (compiler->OptionFlags & CompilerNoWarnings) == 0)
        ReportNote(compiler, text);
}

void ReportDuplicateName(TCompiler* compiler, std::string_view name, std::string_view library, TSymbolEntry* clash)
{
    std::string text = ResText(TextNameTwice) + " " + Quoted(name);
    if (!library.empty())
        text += " " + ResText(TextFromLibrary) + " \"" + std::string(library) + "\"";
    if (clash != nullptr) {
        text += "\r" + ResText(TextNameClash) + " " + Quoted(clash->Symbol->Name) + " " + ResText(TextClashKind);
        // Kinds 1 to 12 have their names in consecutive resource texts, so kind 3 takes
        // TextFirstKindName + 2. A kind outside them, other than a constant, adds no kind name.
        if (clash->Kind >= 1 && clash->Kind <= 12)
            text += " " + ResText(std::uint16_t(TextFirstKindName + clash->Kind - 1));
        else if (clash->Kind == SymbolConstant)
            text += " " + ResText(TextConstantKindName);
        if (!clash->Symbol->Source.empty())
            text += " " + ResText(TextFromLibrary) + " \"" + clash->Symbol->Source + "\"";
    }
    ReportCompileError(compiler, ShortStr(text));
}

void ReportSymbolClash(TCompiler* compiler, std::string_view name, TSymbolEntry* clash)
{
    ReportDuplicateName(compiler, name, "", clash);
}

std::int16_t TCompiler::PositionSourceIndex()
{
    if (CompilerKind == CompilerMain)
        return SourceOwnFile;
    ShortStr source;
    GetModuleSourceFile(this, source);
    return std::int16_t(LibraryNumberOfFile(this, source.View()));
}

// With position records on, a statement head takes six bytes: opcode, 16-bit source index, 16-bit
// line and column; otherwise it is a single byte. The setting must therefore not change while code
// is being built, and Run fixes it before compiling.
bool EmitStatementOpcode(TCompiler* compiler, CodeBytes& code, std::uint8_t opcode)
{
    PutByte(code, opcode);
    TCompiledProgram* holder = compiler->Holder();
    if (holder == nullptr || !holder->PositionRecords)
        return true;
    PutU16(code, std::uint16_t(compiler->PositionSourceIndex()));
    PutU16(code, std::uint16_t(SourceLineNo + compiler->PositionLineOffset()));
    PutByte(code, SourceColumn);
    return true;
}

bool EmitStatementToModule(TCompiler* compiler, TRunModule* module, std::uint8_t opcode)
{
    CodeBytes code;
    return module != nullptr && EmitStatementOpcode(compiler, code, opcode) &&
           module->AppendRunCode(code.data(), std::uint32_t(code.size()));
}

std::int32_t LibraryNumberOfFile(TCompiler* compiler, std::string_view path)
{
    for (const TLibraryReference& library : compiler->Shared->Libraries)
        if (library.Path == path)
            return library.Number;
    return -1;
}

// Takes ownership of symbol: it is deleted on every failure, so the caller must not touch it after
// false. When the name is absent, the index from FindSymbol is the place where the new entry is
// inserted, which keeps the table in search order.
bool DeclareSymbol(TCompiler* compiler, std::uint8_t kind, TSymbol* symbol)
{
    TSymbolEntry* existing = nullptr;
    std::int32_t index = 0;
    if (FindSymbol(compiler->Symbols, symbol->Name, existing, index)) {
        ReportSymbolClash(compiler, symbol->Name, existing);
        delete symbol;
        return false;
    }
    auto* entry = new (std::nothrow) TSymbolEntry(kind, symbol);
    if (entry == nullptr) {
        delete symbol;
        return false;
    }
    compiler->Symbols->InsertAt(index, entry);
    return true;
}

// The cast is unchecked, so kind must be one whose symbols are TVariableSymbol. Sorting by slot
// hands the variables over in the order of the slot numbers that the code uses for them.
std::vector<TVariableSymbol*> VariablesOfKind(TSymbolTable* table, std::uint8_t kind)
{
    std::vector<TVariableSymbol*> out;
    for (std::int32_t i = 0; i < table->Count; ++i)
        if (table->At(i)->Kind == kind)
            out.push_back(static_cast<TVariableSymbol*>(table->At(i)->Symbol));
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->Slot < b->Slot; });
    return out;
}

// A routine counts only once it has a number, for instance through MarkRoutineCalled; one that is
// declared but never numbered is left out. Routines come back in number order.
std::vector<TRoutineSymbol*> RoutinesToCompile(TSymbolTable* table)
{
    std::vector<TRoutineSymbol*> out;
    for (std::int32_t i = 0; i < table->Count; ++i) {
        TSymbolEntry* entry = table->At(i);
        if (entry->Kind != SymbolRoutine && entry->Kind != SymbolBoundRoutine)
            continue;
        auto* routine = static_cast<TRoutineSymbol*>(entry->Symbol);
        if (routine->Numbered && !routine->Compiled)
            out.push_back(routine);
    }
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->Number < b->Number; });
    return out;
}

bool TCompiler::CompileOwnNameAssignment(CodeBytes&, TSymbolEntry*) { return false; }

// Compiles the statements into a local buffer first, since they can declare the variables and call
// the routines that the later steps look up in Symbols. Then come the local variables, the
// routines and the globals, and only at the end does the module receive this code: initial
// assignments first, main statements after them. An early failure thus adds no main code to the
// module.
bool TCompiler::CompileProgramText(TRunModule* module)
{
    const bool quiet = (OptionFlags & CompilerQuiet) != 0;
    const std::int32_t lineCount = LineCount();
    const std::int32_t lastLine = SectionMode ? lineCount : lineCount - 1;
    auto fail = [&] {
        // A stop by the user fails the compile without the summary.
        if (!quiet && !IsStopped())
            ReportFatalError(this, LoadResString(TextCompileFailed));
        SourceLineNo = std::uint16_t(std::max(lastLine, 0));
        return false;
    };
    if (module == nullptr || lineCount > 0xFFFF)
        return fail();
    LinesContinue = true;
    CodeBytes main;
    std::int32_t line = 1;
    while (line <= lineCount) {
        SourceLineNo = std::uint16_t(line);
        SourceColumn = 1;
        if (!ReadLine(SourceLine, ShortStr::MaxLength, 0, line))
            return fail();
        if (SectionMode) {
            // Continuation is off for this test, so that looking for the section keyword does not
            // run on into the next line.
            LinesContinue = false;
            const bool begins = AcceptKeyword(this, KeywordSectionBegin);
            LinesContinue = true;
            if (!begins) {
                ++line;
                continue;
            }
        }
        while (!AcceptKeyword(this, KeywordSectionEnd)) {
            // IsStopped is asked as well because the report returns true whenever there is no
            // window, even if the compile is already marked as stopped.
            if (!ReportCompileProgress(this, StageStatements, lastLine, SourceLineNo) || IsStopped() ||
                !CompileStatement(this, main))
                return fail();
        }
        line = SourceLineNo + 1;
    }
    SourceColumn = 1;
    SourceLineNo = std::uint16_t(std::max(lastLine, 0));
    EmitStatementOpcode(this, main, OpEnd);

    if (!ReportCompileProgress(this, StageLocalVariables, lastLine, lastLine) ||
        !CreateRunVariables(VariablesOfKind(Symbols, SymbolLocalVariable), module->Locals) ||
        !ReportCompileProgress(this, StageLocalArrays, lastLine, lastLine) ||
        !CreateRunVariables(VariablesOfKind(Symbols, SymbolLocalArray), module->LocalArrays))
        return fail();

    if (!ReportCompileProgress(this, StageRoutines, lastLine, lastLine))
        return fail();
    if (quiet && !ExtraCheck())
        return fail();
    // Compiling one routine can give numbers to others, so the table is searched again until
    // nothing is pending. If the program calls A and A calls B, the first round yields A and the
    // second B. The loop relies on a successful CompileRoutine leaving the routine marked
    // Compiled.
    for (;;) {
        const std::vector<TRoutineSymbol*> pending = RoutinesToCompile(Symbols);
        if (pending.empty())
            break;
        for (TRoutineSymbol* routine : pending) {
            if (!CompileRoutine(this, static_cast<TProgramModule*>(module), routine)) {
                if (!quiet && Progress != nullptr && !IsStopped())
                    ReportFatalError(this, LoadResString(TextRoutineFailedSummary));
                return fail();
            }
        }
    }

    // The globals are collected after the routines, so that any entered into the table while
    // routine bodies were compiled are included.
    const std::vector<TVariableSymbol*> globals = VariablesOfKind(Symbols, SymbolGlobalVariable);
    if (!ReportCompileProgress(this, StageGlobals, lastLine, lastLine) ||
        !CreateRunVariables(VariablesOfKind(Symbols, SymbolGlobalArray), module->GlobalArrays) ||
        !CreateRunVariables(globals, module->Globals))
        return fail();
    CodeBytes declarations;
    // Each initial value becomes an assignment statement with the global's slot as target. Without
    // position records it takes 8 bytes besides the initial code, so 5 bytes of code give 13; with
    // them it takes 5 more.
    for (TVariableSymbol* variable : globals) {
        auto* initialized = dynamic_cast<TInitializedVariableSymbol*>(variable);
        if (initialized == nullptr || !initialized->HasInitialCode)
            continue;
        EmitStatementOpcode(this, declarations, OpAssign);
        PutByte(declarations, 1);
        PutByte(declarations, variable->Type);
        PutBytes(declarations, initialized->InitialCode);
        PutByte(declarations, RefGlobal);
        PutU32(declarations, std::uint32_t(variable->Slot));
    }
    // Measured before the main code is appended, so it marks where the initial assignments end and
    // the main statements begin.
    if (auto* program = dynamic_cast<TProgramModule*>(module))
        program->InitLength = std::uint32_t(declarations.size());
    PutBytes(declarations, main);
    if (!module->AppendRunCode(declarations.data(), std::uint32_t(declarations.size())))
        return fail();
    module->TrimRunCode();
    SourceLineNo = std::uint16_t(std::max(lastLine, 0));
    return true;
}

// stopped tells a user's stop from an error, and line is the source line reached. A std::bad_alloc
// from the growing code buffers is not caught here but in Run.
bool TCompiler::CompileWithProgress(bool& stopped, std::int32_t& line)
{
    stopped = false;
    line = -1;
    const std::int32_t lines = LineCount();
    if (!ReportCompileProgress(this, StagePrepare, lines, lines)) {
        stopped = true;
        return false;
    }
    TCompiledProgram* holder = Holder();
    // A blank's entries go first, so that the variables its fields declare
    // are among the program's; the second pass binds what the program text
    // declared since.
    const auto blankPass = [this](int mode) {
        return ScriptServices.CompileBlankCode == nullptr || ScriptServices.CompileBlankCode(this, mode);
    };
    bool ok = holder != nullptr && blankPass(0) && CompileProgramText(holder->Module);
    line = SourceLineNo;
    if (ok && !ReportCompileProgress(this, StageFinish, lines, lines)) {
        stopped = true;
        return false;
    }
    if (ok && !blankPass(1))
        ok = false;
    stopped = IsStopped();
    return ok;
}

void TCompiler::GetCompiledProgramTarget(ShortStr& path)
{
    ShortStr source;
    GetModuleSourceFile(this, source);
    GetCompiledProgramPath(source, path);
}

bool TCompiler::SaveCompiledProgram(const ShortStr& name, std::uint32_t mode)
{
    TCompiledProgram* holder = Holder();
    if (holder == nullptr)
        return false;
    std::vector<TLibraryReference> byNumber = Shared->Libraries;
    std::sort(byNumber.begin(), byNumber.end(), [](auto& a, auto& b) { return a.Number < b.Number; });
    holder->LibraryNames.clear();
    for (const TLibraryReference& library : byNumber) {
        // Position records name a library by its number, so that number must be its index in
        // LibraryNames. Numbers 0, 1, 2 pass; 0 and 2 fail at the second entry, where the list
        // holds one name.
        if (library.Number != holder->LibraryNames.size())
            return false;
        holder->LibraryNames.push_back(library.Path);
    }
    ShortStr path;
    GetCompiledProgramPathFor(name, path);
    if (!SaveCompiledProgramFile(holder, path, mode))
        return false;
    if ((OptionFlags & CompilerListFile) == 0)
        return true;
    // The compile list beside the compiled file; a TOP source also names
    // its companion VFX file.
    ShortStr source, listPath, companion, extension;
    GetModuleSourceFile(this, source);
    ForceFileExt(path, "txt", listPath);
    GetFileExt(source, extension);
    if (UpperShort(extension).View() == "TOP")
        ForceFileExt(path, "VFX", companion);
    TNameList libraries(10, 10);
    for (const std::string& library : holder->LibraryNames)
        libraries.AddItem(CreateNameItem(library));
    const bool written = WriteCompileListFile(listPath, source, &libraries, path, companion);
    libraries.FreeAllItems();
    return written;
}

namespace {

// The compiled-program folder is made at its first need: a new data set or
// a changed setting points at a folder nobody has made yet.
bool MakeFolderOf(const ShortStr& path)
{
    ShortStr full, folder;
    ExpandPath(path, full);
    ExtractDirPart(full, folder);
    return folder.Empty() || FolderExists(folder) || CreateFolderPath(folder, ShortStr());
}

}  // namespace

// Takes the compile from settings to saved file. The holder's options are set first because code
// emission reads them. The lexer state, which a surrounding compile may still need, is put back on
// each return after it was saved. The program file is written only when the whole compile
// succeeded and nobody stopped it.
bool TCompiler::Run()
{
    TCompiledProgram* holder = Holder();
    if (holder == nullptr)
        return false;
    holder->PositionRecords = (Settings.CodeOptions & CodePositionRecords) != 0;
    holder->NamesStored = (Settings.CodeOptions & CodeKeepNames) != 0;
    // A configured 100 becomes 512, while 2048 stays.
    holder->ParameterBlockSize = std::max(Settings.ParameterBlockSize, SmallestParameterBlock);
    TLexerState saved;
    SaveLexerState(saved);
    // A window handed in by the caller stays the caller's.
    const bool ownWindow = Progress == nullptr && CompileProgressServices.Create != nullptr;
    if (ownWindow) {
        Progress = CompileProgressServices.Create(OptionFlags & 3);
        // Without its window (not even a silent one) nothing is compiled.
        if (Progress == nullptr) {
            RestoreLexerState(saved);
            return false;
        }
    }
    bool stopped = false;
    std::int32_t line = -1;
    bool ok = false;
    try {
        ok = CompileWithProgress(stopped, line);
    } catch (const std::bad_alloc&) {
        // The code of a statement or expression could not grow.
        ReportFatalError(this, LoadResString(TextCodeOutOfMemory));
        ok = false;
    }
    if (ok) {
        const std::int32_t lines = LineCount();
        ShortStr path;
        GetCompiledProgramTarget(path);
        if (!ReportCompileProgress(this, StageCompiled, lines, lines)) {
            ok = false;
        } else if (!MakeFolderOf(path) || !SaveCompiledProgram(path, 0)) {
            ReportFatalError(this, ShortStr(ResText(TextProgramNotSaved) + " " + std::string(path.View())));
            ok = false;
        } else {
            // The result is ignored: the program is already saved, so a stop now does not turn
            // success into failure.
            ReportCompileProgress(this, StageSaved, lines, lines);
        }
    }
    // The failure stage is shown only when nobody stopped the compile. The window is asked too, as
    // the user may have stopped it there without a report noticing.
    if (!ok && !stopped && !IsStopped() && Progress != nullptr &&
        (CompileProgressServices.Stopped == nullptr || !CompileProgressServices.Stopped(Progress)))
        ReportCompileProgress(this, StageFailed, -1, -1);
    if (ownWindow && Progress != nullptr && CompileProgressServices.Finish != nullptr)
        CompileProgressServices.Finish(Progress);
    // Cleared so that no finished window stays attached; the next Run can then create a new one.
    if (ownWindow)
        Progress = nullptr;
    RestoreLexerState(saved);
    return ok;
}

// Bit k of kinds selects kind k, so 6 lists kinds 1 and 2. Found names are appended, but the sort
// covers the whole list, with what it held before.
void ListSymbolsOfKinds(TCompiler* compiler, std::uint32_t kinds, std::vector<TNameKind>& list)
{
    for (std::int32_t i = 0; i < compiler->Symbols->Count; ++i) {
        TSymbolEntry* entry = compiler->Symbols->At(i);
        if (entry->Kind < 32 && (kinds & (1u << entry->Kind)) != 0)
            list.push_back({entry->Symbol->Name, entry->Kind});
    }
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.Name < b.Name; });
}

// Gives the routine its number, which is what makes RoutinesToCompile pick it up. An absent name,
// a different kind or a kind that is no routine all end in the same error.
bool MarkRoutineCalled(TCompiler* compiler, const TNameKind& item)
{
    TSymbolEntry* entry = nullptr;
    std::int32_t index = 0;
    if (!FindSymbol(compiler->Symbols, item.Name, entry, index) || entry->Kind != item.Kind ||
        (item.Kind != SymbolRoutine && item.Kind != SymbolBoundRoutine)) {
        ReportCompileError(compiler, ShortStr(ResText(TextUndeclaredName) + " " + Quoted(item.Name)));
        return false;
    }
    NumberRoutine(static_cast<TRoutineSymbol*>(entry->Symbol), compiler->Shared->RoutineCounter);
    return true;
}
