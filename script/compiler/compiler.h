// The compiler module: turns the source lines of a script program into byte
// code inside a compiled program holder, then saves the compiled program
// file. Two variants share the object: the routine compiler compiles the
// body of one library routine, the library compiler reads the declarations
// of one imported library; both borrow the compile-wide state of the
// compiler that made them, so numbering runs across a whole compile.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/compiler/compiler_config.h"
#include "script/compiler/symbol_table.h"
#include "script/runtime/script_module.h"
#include "script/runtime/statement_keywords.h"

class TCodeBuffer;
class TCompiledProgram;
class TProgramModule;
class TRunModule;

// Texts of the compiler object.
constexpr std::uint16_t TextCompilerNotCreated = 22033;
constexpr std::uint16_t TextCompileFailed = 22034;
constexpr std::uint16_t TextRoutineFailedSummary = 22064;
constexpr std::uint16_t TextProgramNotSaved = 22138;
constexpr std::uint16_t TextNameClash = 22040;
constexpr std::uint16_t TextClashKind = 22063;
constexpr std::uint16_t TextFromLibrary = 14741;
constexpr std::uint16_t TextFirstKindName = 22163;  // kinds 1 to 12: 22163 to 22174
constexpr std::uint16_t TextConstantKindName = 22299;
// Keywords of a program text.
constexpr std::uint16_t KeywordSectionBegin = 17072;

// Compiler option flags.
enum : std::uint32_t {
    CompilerShowErrorSource = 4,
    CompilerLvcFirst = 8,
    CompilerNoWarnings = 0x10,
    CompilerListFile = 0x20,
    CompilerSkipNestedImports = 0x40,
    CompilerQuiet = 0x80,
    CompilerStrictLibraries = 0x100,
};

// Compiler kinds.
enum : std::uint8_t {
    CompilerMain = 0,
    CompilerRoutine = 1,
    CompilerLibrary = 2,
};

// What the main compiler owns and its variants share.
struct TCompileShared {
    TCompiledProgram* Holder = nullptr;
    std::vector<TLibraryReference> Libraries;  // sorted by PathNoExtension
    std::uint16_t LibraryCounter = 0;
    std::int32_t GlobalVariableCount = 0;
    std::int32_t GlobalArrayCount = 0;
    std::uint16_t RoutineCounter = 0;
    // Stems for which the user declined the digit-suffix rewrite.
    std::set<std::string> DeclinedArrayNames;
    // The lines of every imported library as read at import, by path; the
    // routine passes take the bodies from here.
    std::map<std::string, std::vector<std::string>> LibraryLines;
};

class TCompiler : public TScriptModule {
public:
    TCompileShared* Shared = nullptr;  // owned by the main compiler
    std::uint8_t CompilerKind = CompilerMain;
    TSymbolTable* Symbols = nullptr;   // always own
    std::int32_t LocalVariableCount = 0;
    std::int32_t LocalArrayCount = 0;
    std::uint32_t OptionFlags = 5;
    ValueType LastResultType = TypeNone;
    TCompilerSettings Settings;
    bool SectionMode = true;
    // The compiler whose tables a variant borrows (nullptr in the main one).
    TCompiler* Importer = nullptr;
    // The progress window of the running compile (compile_progress.h);
    // the variants show their stages in their importer's.
    void* Progress = nullptr;
    // Levels of statements and sub-expressions being compiled: the
    // interpreter refuses deeper code, and the compile must not run out of
    // stack on a hostile text.
    int NestingDepth = 0;

    ~TCompiler() noexcept(false) override;

    bool Run() override;
    std::uint8_t GetRunMode() override { return 2; }
    bool MayShowErrorSource() override { return (OptionFlags & CompilerShowErrorSource) != 0; }
    // A blank's fields, charts, events and library (descriptor: a
    // TElementEntry, form_entries.h) compiled into the holder's entries;
    // type := the entry's type.
    bool PutElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                         ValueType& type) override;
    // A blank's formula compiled into the holder's handlers; type := its type.
    bool GetElementValue(const ShortStr& name, const std::uint8_t* descriptor, ValueBuffer& value,
                         ValueType& type) override;

    virtual bool CompileProgramText(TRunModule* module);
    virtual bool CompileOwnNameAssignment(std::vector<std::uint8_t>& code, TSymbolEntry* entry);
    virtual ValueType GetOwnObjectType() { return TypeNone; }
    virtual bool CompileWithProgress(bool& stopped, std::int32_t& line);
    virtual bool SaveCompiledProgram(const ShortStr& name, std::uint32_t mode);
    virtual void GetCompiledProgramTarget(ShortStr& path);
    virtual bool ExtraCheck() { return true; }

    TCompiledProgram* Holder() const { return Shared != nullptr ? Shared->Holder : nullptr; }
    // The source index of position records: -2 for the program's own file,
    // else the library number of the module's source file (-1 when none).
    virtual std::int16_t PositionSourceIndex();
    // Added to the lexer's line in position records.
    virtual std::int32_t PositionLineOffset() { return 0; }

protected:
    friend TCompiler* CreateCompiler(TRootObject* owner, std::uint8_t kind);
    friend bool ConstructCompiler(TCompiler* compiler, TRootObject* owner, std::uint8_t kind, TCompiler* importer);
};

// Counts one level of nesting while it lives; ok is false (the compile
// error 22990 reported) beyond the interpreter's depth.
struct TNestingGuard {
    TCompiler* Compiler;
    bool Ok;
    explicit TNestingGuard(TCompiler* compiler);
    ~TNestingGuard() { --Compiler->NestingDepth; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;
};

// A new main compiler (kind 0) with its holder, program module and name
// table; nullptr (fatal 22033) when a step fails.
TCompiler* CreateCompiler(TRootObject* owner, std::uint8_t kind = CompilerMain);
// The common construction of every variant: the base module, the settings
// and, borrowed from importer when given, the shared state; then the name
// table. False when a step fails.
bool ConstructCompiler(TCompiler* compiler, TRootObject* owner, std::uint8_t kind, TCompiler* importer);

void SetCompilerSourceMode(TCompiler* compiler, bool wholeText);
void SetCompilerCodeOptions(TCompiler* compiler, const TCompilerSettings& settings);
void SetCompilerOptions(TCompiler* compiler, std::uint32_t flags);
std::uint32_t GetCompilerOptionFlags(TCompiler* compiler);
TSymbolTable* GetCompilerSymbols(TCompiler* compiler);
void SetCompileResultType(TScriptContext* compiler, ValueType type);
ValueType TakeCompileResultType(TScriptContext* compiler);
// The compiler of a compile half's context (nullptr when it is none).
TCompiler* AsCompiler(TScriptContext* module);

void ReportWarning(TCompiler* compiler, const ShortStr& text);
void ReportDuplicateName(TCompiler* compiler, std::string_view name, std::string_view library, TSymbolEntry* clash);
void ReportSymbolClash(TCompiler* compiler, std::string_view name, TSymbolEntry* clash);

// The opcode byte and, when the holder keeps position records, the record
// of the lexer position.
bool EmitStatementOpcode(TCompiler* compiler, std::vector<std::uint8_t>& code, std::uint8_t opcode);
// A statement of that one opcode appended to the module's code.
bool EmitStatementToModule(TCompiler* compiler, TRunModule* module, std::uint8_t opcode);
std::int32_t LibraryNumberOfFile(TCompiler* compiler, std::string_view path);
// A new symbol of the kind entered into the compiler's table; false after
// ReportSymbolClash when the name is taken.
bool DeclareSymbol(TCompiler* compiler, std::uint8_t kind, TSymbol* symbol);
// Symbols of the kinds in number order (variables by slot).
std::vector<TVariableSymbol*> VariablesOfKind(TSymbolTable* table, std::uint8_t kind);
std::vector<TRoutineSymbol*> RoutinesToCompile(TSymbolTable* table);

// A name of the table with its symbol kind.
struct TNameKind {
    std::string Name;
    std::uint8_t Kind = 0;
};
// Every symbol whose kind (0 to 31) is in the set (bit n: kind n), by name.
void ListSymbolsOfKinds(TCompiler* compiler, std::uint32_t kinds, std::vector<TNameKind>& list);
// Numbers the routine of that name and kind as if it had been called, so
// that the routine passes compile it; 22044 when there is none.
bool MarkRoutineCalled(TCompiler* compiler, const TNameKind& item);
