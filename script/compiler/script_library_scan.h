// The declaration scan of script libraries for direct execution: an import
// list registers each library in the module's name table and, the first
// time, reads its top level for routine headers, library variables, nested
// imports and text blocks. Routine bodies are not compiled; each routine
// becomes an entry that remembers where its header lies in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"
#include "script/compiler/library_keywords.h"
#include "script/runtime/routine_entry.h"

class TScriptModule;

// Keywords of a library text.

// Messages of the scan.
constexpr std::uint16_t TextHeaderInRoutine = 14744;
constexpr std::uint16_t TextRoutineDeclaredTwice = 14736;
constexpr std::uint16_t TextEndOutsideRoutine = 14743;
constexpr std::uint16_t TextBadLibraryVariable = 14808;
constexpr std::uint16_t TextNotAtTopLevel = 22298;
constexpr std::uint16_t TextFileEndsInRoutine = 14740;

// A routine of a library.
class TLibraryRoutine : public TRoutineEntry {
public:
    enum : std::uint16_t { FlagKeepBody = 1, FlagCp1251 = 2 };
    // The library's number in the module's name table.
    std::int32_t LibraryNumber = -1;
    // Numbers of the libraries that imported the routine's library.
    std::vector<std::int32_t> Importers;
    std::uint16_t Flags = 0;
    // The header line, counted from 0, and its byte position in the file.
    std::uint16_t HeaderLine = 0;
    std::uint32_t FilePosition = 0;
    // The object the next call applies to (routines declared for an object
    // type); taken and cleared by the call.
    TTypedValue* PendingObject = nullptr;

    bool VisibleTo(std::int32_t library) const;
    bool VisibleToLibrary(std::int32_t library) const override { return VisibleTo(library); }

    bool Call(TScriptModule* caller) override;
    // Appends the routine's lines (header first, routine end last) to the
    // library module; false when the file ends first.
    virtual bool LoadBody(TScriptModule* module);
    virtual void ReleaseBody(TScriptModule* module) { (void)module; }
};

// A routine whose header carries the keep-body marker: its body is read
// once and kept.
class TCachedLibraryRoutine : public TLibraryRoutine {
public:
    std::vector<std::string> CachedBody;

    bool LoadBody(TScriptModule* module) override;
    void ReleaseBody(TScriptModule* module) override;
};

// "(" string constants separated by "," ")": each library's declarations,
// not nested. True when the list was complete and every library loaded.
bool ImportLibraries(TScriptModule* module);
// Registers the library in the name table and scans it the first time.
bool LoadLibraryDeclarations(TScriptModule* module, const ShortStr& path, bool nested, std::int32_t importer);
// One top-level variable declaration at the lexer position (after the
// keyword).
bool DeclareLibraryVariable(TScriptModule* module, const ShortStr& file, std::uint16_t lineNumber);
// Told of every library variable the scan reads, with its line (from 0);
// the lookup of a variable's definition listens while it scans.
extern void (*LibraryVariableSeen)(const ShortStr& name, std::uint16_t lineNumber);
// Adds the global routines visible to the library to the module's own
// routines.
void MakeLibraryRoutinesVisible(TScriptModule* module, std::int32_t library);
