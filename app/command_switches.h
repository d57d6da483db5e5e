// The switches of lvmain's command line. An argument that begins with "/"
// (after trimming) carries switch words separated by "/", compared in upper
// case. Single questions scan the arguments from the last to the first and
// the words of one argument from the first to the last, so a later argument
// wins. The program block parses every switch once into the switch block.
//
// Switches: INI: CFG: DB: TMP: (values upper-cased), LOGIN: PSWD: (case
// kept), NOBACKUP NOSAVECFG NOBDEDIAG ALTACCEL, W: (window commands), Q,
// the word lists BLW: (blank verbs), C= (compile requests), E: (export
// requests), and LV: (a link command). NODUPCHECK and NOSPLASH are asked
// where they act.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/short_str.h"

// Blank verbs.
inline constexpr uint16_t kVerbOpen = 1;
inline constexpr uint16_t kVerbEdit = 2;
inline constexpr uint16_t kVerbImport = 4;
inline constexpr uint16_t kVerbDumpText = 16;
inline constexpr uint16_t kVerbDumpAll = 240;
// Export request kinds.
inline constexpr uint16_t kExportBlankList = 1;
inline constexpr uint16_t kExportLibraryList = 2;
// Window-command flags of "W:".
inline constexpr uint16_t kWindowMinimized = 0x01;
inline constexpr uint16_t kWindowMaximized = 0x02;
inline constexpr uint16_t kWindowTileVertical = 0x04;
inline constexpr uint16_t kWindowTileHorizontal = 0x08;
inline constexpr uint16_t kWindowCascade = 0x10;
inline constexpr uint16_t kWindowTileCell = 0x20;
inline constexpr uint16_t kWindowMaximizeChild = 0x40;

inline constexpr int kSwitchListSize = 4;

// The switch words, as the parser and the places that ask for them spell
// them; the README lists every one of them.
inline constexpr const char* kSwitchIni = "INI:";
inline constexpr const char* kSwitchConfig = "CFG:";
inline constexpr const char* kSwitchDatabase = "DB:";
inline constexpr const char* kSwitchTemp = "TMP:";
inline constexpr const char* kSwitchLogin = "LOGIN:";
inline constexpr const char* kSwitchPassword = "PSWD:";
inline constexpr const char* kSwitchNoBackup = "NOBACKUP";
inline constexpr const char* kSwitchNoSaveConfig = "NOSAVECFG";
inline constexpr const char* kSwitchNoEngineCheck = "NOBDEDIAG";
inline constexpr const char* kSwitchAltAccel = "ALTACCEL";
inline constexpr const char* kSwitchWindow = "W:";
inline constexpr const char* kSwitchQuit = "Q";
inline constexpr const char* kSwitchBlankVerb = "BLW:";
inline constexpr const char* kSwitchCompile = "C=";
inline constexpr const char* kSwitchExport = "E:";
inline constexpr const char* kSwitchLink = "LV:";
inline constexpr const char* kSwitchNoDuplicateCheck = "NODUPCHECK";
inline constexpr const char* kSwitchNoSplash = "NOSPLASH";
inline constexpr const char* kSwitchWords[] = {
    kSwitchIni,      kSwitchConfig,        kSwitchDatabase,       kSwitchTemp,     kSwitchLogin,
    kSwitchPassword, kSwitchNoBackup,      kSwitchNoSaveConfig,   kSwitchNoEngineCheck,
    kSwitchAltAccel, kSwitchWindow,        kSwitchQuit,           kSwitchBlankVerb, kSwitchCompile,
    kSwitchExport,   kSwitchLink,          kSwitchNoDuplicateCheck, kSwitchNoSplash};
// The verbs of a "BLW:" word and the lists of an "E:" word.
inline constexpr const char* kBlankVerbWords[] = {"OPEN", "EDIT", "IMPORT", "DUMPALL", "DUMPTEXT"};
inline constexpr const char* kExportBlankListName = "BLANKS";

struct TBlankVerb {
  uint16_t Verb = 0;
  ShortStr File;
  ShortStr Part;
  bool operator==(const TBlankVerb&) const = default;
};

struct TExportRequest {
  uint16_t Kind = 0;
  ShortStr Value;
  ShortStr Name;
  bool operator==(const TExportRequest&) const = default;
};

struct TTileRecord {
  int32_t Columns = 1, Rows = 1, Column = 1, Row = 1;
  bool operator==(const TTileRecord&) const = default;
};

struct TSwitchBlock {
  bool IniGiven = false, ConfigGiven = false, DatabaseGiven = false, TempGiven = false;
  ShortStr IniValue, ConfigValue, DatabaseValue, TempValue;
  bool LoginGiven = false, PasswordGiven = false;
  ShortStr LoginValue;
  // Never written to a log, a caption or a message.
  ShortStr PasswordValue;
  bool NoBackup = false, NoSaveConfig = false, NoEngineCheck = false, AltAccel = false;
  uint16_t WindowFlags = 0;
  TTileRecord Tile;
  bool Quit = false;
  std::vector<TBlankVerb> BlankVerbs;        // at most 4
  std::vector<ShortStr> CompileRequests;     // at most 4
  std::vector<TExportRequest> ExportRequests;  // at most 4
  bool LinkGiven = false;
  ShortStr LinkCommand;
};

extern TSwitchBlock CommandSwitches;

// The arguments after the program name; taken from the process's command
// line at the first question. Setting them parses the switch block again.
void SetCommandArguments(std::vector<std::string> arguments);
const std::vector<std::string>& CommandArguments();
// The arguments as scripts see them: without the password switch word
// PSWD: (an argument left with no other word is left out).
std::vector<std::string> CommandArgumentsWithoutPassword();

bool HasSwitch(const ShortStr& name);
// True when a switch word begins with the name; value: the rest of the word,
// upper-cased unless keepCase.
bool GetSwitchValue(const ShortStr& name, ShortStr& value, bool keepCase);
bool GetSwitchValueUpper(const ShortStr& name, ShortStr& value);
bool GetSwitchValueRaw(const ShortStr& name, ShortStr& value);
ShortStr FirstArgument();

void ParseCommandLine();
bool ParseBlankVerb(const ShortStr& text, TBlankVerb& entry);
// The flags of a "W:" value; a valid tile after "T" replaces the record.
uint16_t ParseWindowCommands(const ShortStr& value, TTileRecord& tile);
