// The compiler's program-wide settings: the 6-byte settings record copied
// into every compiler, the compiled-program and source folders with their
// flags, kept from run to run in "COMPILER.CFG" in the current folder, and
// the developer switches of the private settings file.
#pragma once

#include <cstdint>
#include <string>

// Code option bits of the settings record.
enum : std::uint16_t {
    CodeKeepNames = 1,
    CodePositionRecords = 2,
    CodeWarnings = 4,
    CodeDigitSuffixArrays = 8,
    CodeGlobalFormVariables = 0x10,
};

#pragma pack(push, 1)
struct TCompilerSettings {
    std::uint16_t CodeOptions = 7;
    std::uint16_t CodeBufferCapacity = 1024;
    std::uint16_t ParameterBlockSize = 8192;
};
#pragma pack(pop)
static_assert(sizeof(TCompilerSettings) == 6);

// Folder flag bits.
enum : std::uint16_t {
    ProgramFolderUnderData = 1,
    SourceFolderUnderData = 2,
    ProgramFolderUnderCommon = 4,
    SourceFolderUnderCommon = 8,
};

struct TCompilerConfig {
    TCompilerSettings Settings;
    std::string ProgramFolder = "LVX";
    std::string SourceFolder = "SOURCE";
    std::uint16_t FolderFlags = 0;
    bool Loaded = false;
};
extern TCompilerConfig CompilerConfig;

constexpr const char* CompilerConfigFile = "COMPILER.CFG";

// Reads the file into CompilerConfig; false when it is missing, foreign or
// short (what was read before the fault stays).
bool ReadCompilerConfig();
// Compiler option flags of the developer switches: 8 for LVCFirst, 0x20 for
// FList (section "Develop" of the private settings file).
std::uint32_t GetCompilerOptions();
// The whole configuration reset to its defaults (tests, a new start).
void ResetCompilerConfig();
