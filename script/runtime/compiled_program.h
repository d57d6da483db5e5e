// The compiled program holder: the program module that runs a compiled
// program, its routine table, the named entries and handlers through which
// blanks and windows reach its variables and formulae, the switches that
// say how its code was written and the format version of the file it came
// from. Also the creation of value objects by value type (every variable of
// a run is made here) and the object type keywords. Not the file reader
// and writer of compiled programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/runtime/run_module.h"

class TObjectVariable;

// An entry (its code holds one VariableReference) or a handler (its code
// holds one expression) of a compiled program; flags bit 0 of a handler:
// evaluate it quietly.
class TProgramEntry : public TTypedValue {
public:
    std::uint16_t Flags = 0;
    std::vector<std::uint8_t> Code;
};

class TCompiledProgram : public TRootObject {
public:
    TProgramModule* Module = nullptr;              // owned
    std::vector<TCompiledRoutine*> Routines;       // owned; byte code numbers them by position
    TTypedValueList* Entries = nullptr;            // owned, TProgramEntry items
    TTypedValueList* Handlers = nullptr;           // owned, TProgramEntry items
    bool NamesStored = false;
    bool PositionRecords = false;
    bool OldTexts = false;
    bool RoutineFlags = true;
    std::uint32_t ParameterBlockSize = DefaultParameterBlockSize;
    std::vector<std::string> LibraryNames;
    std::string FormatVersion;

    ~TCompiledProgram() noexcept(false) override;
    virtual TProgramModule* CreateProgramModule(std::uint32_t codeSize, std::uint32_t localsSize,
                                                std::uint32_t localArraysSize, std::uint32_t globalsSize,
                                                std::uint32_t globalArraysSize);
    TCompiledRoutine* RoutineAt(std::uint32_t index) const
    {
        return index < Routines.size() ? Routines[index] : nullptr;
    }
};

TCompiledProgram* CreateProgramFileHolder();
void SetCompiledProgramVersion(TCompiledProgram* holder, std::string_view text);
void GetCompiledProgramVersion(TCompiledProgram* holder, ShortStr& out);
void GetRunFormatVersion(TRunModule* run, ShortStr& out);
// Adds an entry or handler with its code; false when memory is short or
// the name is taken.
bool AddProgramEntry(TTypedValueList* list, std::string_view name, ValueType type, std::uint16_t flags,
                     const std::uint8_t* code, std::uint32_t length);
TProgramEntry* FindProgramEntry(TTypedValueList* list, std::string_view name);

// Load results.
enum : std::uint8_t {
    LoadOk = 0,
    LoadFailed = 1,
    LoadNoFile = 2,
    LoadBadSignature = 3,
    LoadBadSection = 4,
    LoadTooNew = 5,
    LoadWrongKind = 6,
};
// Through the compiled program file's reader and writer
// (compiled_program_file.h); loading answers 2 when the file is missing.
std::uint8_t LoadCompiledProgram(TCompiledProgram* holder, const ShortStr& path, std::uint32_t expectedFlags);
// What a failed load says: the result's text, a blank and the file's path
// relative to the current folder in parentheses; empty for results other
// than 1 to 6.
ShortStr ProgramLoadFailureText(std::uint8_t result, const ShortStr& path);
bool SaveCompiledProgramFile(TCompiledProgram* holder, const ShortStr& path, std::uint32_t flags);

// Where compiled programs lie: the folder of the compiler configuration
// and its flags (bit 0: relative to the database folder, bit 2: relative to
// the common folder), set by the configuration's part.
struct TCompiledFolderSetting {
    ShortStr Folder;
    std::uint16_t Flags = 0;
    void (*CommonFolder)(ShortStr& out) = nullptr;
};
extern TCompiledFolderSetting CompiledFolderSetting;
void GetCompiledProgramFolder(ShortStr& path);
// The source's name part in the compiled-program folder with the extension
// "LVX", as a full upper-cased path.
void GetCompiledProgramPath(const ShortStr& sourceFile, ShortStr& path);
// An absolute name keeps its folder; others go to the compiled-program folder.
void GetCompiledProgramPathFor(const ShortStr& name, ShortStr& path);

// Types 8 to 20 through CreateVariableForType; every other type a plain
// typed value.
TTypedValue* CreateValueObject(std::string_view name, ValueType type);
// The object of the type, its value set to its own address; nullptr for
// types without an object or when construction fails.
TObjectVariable* CreateVariableForType(std::string_view name, ValueType type);
bool MatchKeywordText(std::string_view text, std::uint16_t textId);
// Tries the object type keywords in their order at the lexer position.
bool AcceptObjectTypeKeyword(TScriptContext* module, ValueType& type);
// In the module's own variables: made when absent, reset when of that type,
// an unexpected-token error when of another type.
TObjectVariable* DeclareObjectVariable(TScriptModule* module, std::string_view name, ValueType type);
// The same in the module's global variables, which its libraries share.
TObjectVariable* DeclareGlobalObjectVariable(TScriptModule* module, std::string_view name, ValueType type);
