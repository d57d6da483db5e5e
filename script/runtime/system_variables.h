// Interpreter-mode system variables: the named values scripts read and set
// through the environment built-ins when those do not know a key
// themselves. Free text and list variables live for one run ("$" names, the
// run's store) or for the whole program ("&" names, the global store);
// named system values reflect program switches and the running module;
// "^" names query the office export library.
//
// Logical values are the script language's locale words for true and false.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/root_object.h"
#include "core/day_number.h"
#include "core/short_str.h"

class TScriptContext;

// Names sorted byte for byte (case counts).
class TVariableStore : public TRootObject {
public:
    std::map<std::string, std::string> Texts;
    std::map<std::string, std::vector<std::string>> Lists;
};

constexpr std::uint16_t TextLogicalTrue = 17042;
constexpr std::uint16_t TextLogicalFalse = 17043;
// Names given by locale texts (compared after trimming and lower-casing).
constexpr std::uint16_t SysProgramFile = 17423;
constexpr std::uint16_t SysModuleName = 17424;
constexpr std::uint16_t SysOutputPane = 17513;
constexpr std::uint16_t SysOutputLog = 17514;
constexpr std::uint16_t SysTrace = 17515;
constexpr std::uint16_t SysSqlTrace = 17516;
constexpr std::uint16_t SysClipboard = 17517;
constexpr std::uint16_t SysDigitSuffixArrays = 17555;
constexpr std::uint16_t SysGlobalFormVariables = 17556;
constexpr std::uint16_t SysNumberOption = 17557;
constexpr std::uint16_t SysBlankFile = 17577;
constexpr std::uint16_t SysBlankHeader = 17425;
constexpr std::uint16_t SysBlankListOption4 = 17432;
constexpr std::uint16_t SysBlankListOption8 = 17433;
constexpr std::uint16_t SysWorkingDate = 17447;
constexpr std::uint16_t SysCaptionSuffix = 17512;
// The right a user needs to set the working date from a script (user
// flag 4).
constexpr std::int32_t UserMaySetWorkingDate = 4;
// List names: requisite and definition names, comments and values, and the
// program's command-line arguments.
constexpr std::uint16_t SysRequisiteNames = 17440;
constexpr std::uint16_t SysDefinitionNames = 17441;
constexpr std::uint16_t SysRequisiteComments = 17442;
constexpr std::uint16_t SysDefinitionComments = 17443;
constexpr std::uint16_t SysRequisiteValues = 17444;
constexpr std::uint16_t SysDefinitionValues = 17445;
constexpr std::uint16_t SysCommandArguments = 17508;
constexpr std::uint16_t SysPageSettings = 17519;
constexpr std::uint16_t SysHandlerScopeNames = 17562;
constexpr std::uint16_t SysValueScopeNames = 17563;
constexpr std::uint16_t SysTableCounts = 17571;
// Labels of the three table counts.
constexpr std::uint16_t TextChartCount = 14307;
constexpr std::uint16_t TextJournalCount = 14310;
constexpr std::uint16_t TextPostingsCount = 14311;

// What the list names ask of the application; a missing service leaves
// its names unanswered (false). The shell fills these at start-up
// (app/script_system_services.cpp) from the parts that answer them.
struct TSystemListServices {
    // Requisites and definitions: store: 0 requisites, 1 definitions;
    // what: 0 names, 1 comments, 2 values; one line per record in table
    // order (none while the data set is closed).
    void (*StoredTexts)(int store, int what, std::vector<std::string>& out) = nullptr;
    // The arguments after the program name, from the first.
    void (*CommandArguments)(std::vector<std::string>& out) = nullptr;
    // Accounting tables: the record counts of the chart of accounts, the
    // journal and its postings; false while they are closed.
    bool (*TableCounts)(std::int64_t& chart, std::int64_t& journal, std::int64_t& postings) = nullptr;
    // Document forms: the page settings of the run's viewing machine, and
    // the names their blank lists serve; false when there is no viewing
    // machine or the name is not theirs. Left empty while the program has
    // no viewing machine and no blank list cache.
    bool (*GetPageSettings)(TScriptContext* context, std::vector<std::string>& out) = nullptr;
    bool (*SetPageSettings)(TScriptContext* context, std::vector<std::string>& lines) = nullptr;
    bool (*BlankListNames)(TScriptContext* context, const ShortStr& name, std::vector<std::string>& out) = nullptr;
    // Record-handler scope: the variable names of the innermost handler
    // (scope 0) or value-source (scope 1) scope; false without one. Left
    // empty while the record lists and dialogs run no handlers.
    bool (*ScopeVariableNames)(TScriptContext* context, int scope, std::vector<std::string>& out) = nullptr;
};
extern TSystemListServices SystemListServices;

// What the named text values ask of other parts; a missing service leaves
// its names unanswered (false). Filled by the shell at start-up with the
// list services.
struct TSystemValueServices {
    // Application shell: the main window caption's suffix; setting it
    // refreshes the caption.
    void (*GetCaptionSuffix)(ShortStr& out) = nullptr;
    void (*SetCaptionSuffix)(const ShortStr& text) = nullptr;
    // Application shell: keeps the working date (the user's right and the
    // date were checked here).
    void (*StoreWorkingDate)(DayNumber day) = nullptr;
    // Application shell: the blank-list options byte of the interface
    // settings; after a change the blank lists are refreshed.
    std::uint8_t* BlankListOptions = nullptr;
    void (*RefreshBlankLists)() = nullptr;
    // Document forms: the run's viewing machine: the file and a header text
    // of its blank, its title, inserting a text at its caret and the
    // continue-export flag; false without one.
    bool (*BlankFile)(TScriptContext* context, ShortStr& out) = nullptr;
    bool (*BlankHeader)(TScriptContext* context, ShortStr& out) = nullptr;
    void (*SetViewingTitle)(TScriptContext* context, const ShortStr& title) = nullptr;
    bool (*InsertText)(TScriptContext* context, const char* text) = nullptr;
    bool (*GetContinueExport)(TScriptContext* context, bool& on) = nullptr;
    bool (*SetContinueExport)(TScriptContext* context, bool on) = nullptr;
};
extern TSystemValueServices SystemValueServices;

// The run store of the context's run (made on first use) and the
// program-wide store; nullptr only without a run or memory.
TVariableStore* RunVariableStore(TScriptContext* context);
TVariableStore* GlobalVariables();
// Installs the run store's maker (start-up; tests after resetting it).
void InstallVariableStore();

bool GetTextVar(TVariableStore* store, std::string_view name, std::string& out);
// An empty value deletes the variable.
void SetTextVar(TVariableStore* store, std::string_view name, std::string_view value);
void GetTextVarNames(TVariableStore* store, std::vector<std::string>& names);
bool GetListVar(TVariableStore* store, std::string_view name, std::vector<std::string>& lines);
// An empty list deletes the variable; the lines are taken.
void SetListVar(TVariableStore* store, std::string_view name, std::vector<std::string>& lines);
void GetListVarNames(TVariableStore* store, std::vector<std::string>& names);

void LogicalWord(bool flag, ShortStr& out);
// Exactly one of the two words (no trimming, case as stored).
bool ParseLogicalWord(std::string_view text, bool& flag);

bool GetSystemVariable(TScriptContext* context, const ShortStr& name, ShortStr& out);
bool SetSystemVariable(TScriptContext* context, const ShortStr& name, const ShortStr& value);
// Appends the lines of a list-valued system variable.
bool GetSystemList(TScriptContext* context, const ShortStr& name, std::vector<std::string>& lines);
// The store takes the lines when it keeps them.
bool SetSystemList(TScriptContext* context, const ShortStr& name, std::vector<std::string>& lines);
// "DETECT,<application>" and "DEFAULT,<kind>,<application>" through the
// export library.
bool OfficeQuery(std::string_view text, ShortStr& result);

// The export library's application queries, as the application's lvsheet
// binding answers them (inside its floating-point bracket, -1 when the
// library or the entry is missing); left empty, the library counts as
// missing.
struct TOfficeLibrary {
    int (*DetectApp)(const char* app) = nullptr;
    int (*RevealDefaultApp)(int taskKind, const char* templatePath, std::string& app) = nullptr;
};
extern TOfficeLibrary OfficeLibrary;
