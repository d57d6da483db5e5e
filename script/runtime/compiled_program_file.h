// Compiled program files (".LVX"): the on-disk form of a compiled program
// holder. Little-endian, unaligned:
//
//   "LV\0PL\0", version "1.019", 50 header bytes (flags, the counts of
//   entries, handlers, global variables and arrays, routines and library
//   names, the parameter block size, the initialisation length), then the
//   sections 'S' library names, 'I' entries, 'O' handlers, the 'M' record
//   (local counts, main code length), 'C' globals, 'V' locals, 'P' main
//   code and 'T' routines.
//
// Also the library list read alone, the up-to-date check of a compiled
// program against its source and the libraries it names, its trace lines
// and the compile list written beside it. Readers take the file as hostile:
// a damaged file gives its result code, never a crash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"

class TCompiledProgram;
class TNameList;

constexpr char CompiledProgramVersion[] = "1.019";
// Header flag bits.
enum : std::uint32_t {
    ProgramFlagNamesStored = 1,
    ProgramFlagPositionRecords = 2,
    ProgramFlagProgramKind = 4,
};
// Texts of the recompilation trace.
constexpr std::uint16_t TextRecompiling = 22325;
constexpr std::uint16_t TextCompiledFileLabel = 22326;
constexpr std::uint16_t TextNewestSourceLabel = 22327;
constexpr std::uint16_t TextNoRecompile = 14628;

// Creates or replaces the file; flags are the caller's (4 for stand-alone
// programs, else 0), the holder's names and position switches are added.
// False at the first failed write (what was written stays).
bool WriteCompiledProgram(TCompiledProgram* holder, const ShortStr& path, std::uint32_t flags);
// Fills an empty holder. Results as LoadOk ... LoadWrongKind.
std::uint8_t ReadCompiledProgram(TCompiledProgram* holder, const ShortStr& path, std::uint32_t expectedFlags);

// The library names of the 'S' section, appended to names (no kind check,
// no conversion); true when all were read.
bool ReadCompiledProgramLibraryList(const ShortStr& path, TNameList* names);
// A new list with the library names, or nullptr.
TNameList* ReadCompiledProgramHeader(const ShortStr& path);
// Only for a name with the extension "LVX": the library list of its
// compiled program path.
bool ReadLibraryListOfCompiledFile(const ShortStr& name, TNameList* names);

// A file time to the millisecond, local time.
struct TFileTime {
    std::uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
bool GetFileTime(const ShortStr& path, TFileTime& time);
// a <= b, compared from the year down to the millisecond.
bool FileTimeNotLater(const TFileTime& a, const TFileTime& b);

// The compiled path of the source and that file's time; false when the
// file does not exist.
bool GetCompiledProgramTime(const ShortStr& sourceName, ShortStr& compiledPath, TFileTime& time);
// The newest of the source and the libraries the compiled file names (a
// library counts by its ".LVL", else its ".LVC"). False with the missing
// name (empty when the compiled file's list cannot be read).
bool FindNewestProgramSource(const ShortStr& sourceName, const ShortStr& compiledPath, TFileTime& newest,
                             ShortStr& newestName);
// True when the compiled program must be (re)built; answer when the check
// cannot be made.
bool CheckCompiledProgramUpToDate(const ShortStr& sourceName, ShortStr& compiledPath, bool answer);
void LogCompiledProgramProblem(const ShortStr& sourceName, const ShortStr& compiledPath, const ShortStr& missing,
                               bool answer);
void LogCompiledProgramOutdated(const ShortStr& sourceName, const ShortStr& compiledPath, const TFileTime& compiled,
                                const TFileTime& newest, const ShortStr& newestName);
// "dd.mm.yyyy hh:mm:ss", with the flag followed by three digits of
// milliseconds.
std::string FileTimeText(const TFileTime& time, bool withMilliseconds);

// The compile list beside a compiled file (code page 1251, CR LF); empty
// paths are left out.
bool WriteCompileListFile(const ShortStr& listPath, const ShortStr& sourceName, TNameList* libraries,
                          const ShortStr& compiledPath, const ShortStr& companionPath);
