// What the built-ins ask of the program around the script language: the
// working date, the reporting period and the posting filter's state. The
// application shell installs these at start-up; left empty the working date
// is today, the period has no dates and the filter is off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "core/day_number.h"
#include "core/short_str.h"

struct HWND__;
class TAccountRecord;
class TRootObject;
class TTextVariable;

// What the choice from a list hands the program's list dialog.
enum : std::uint32_t { ListChoiceMayAdd = 0x400, ListChoiceMayEdit = 0x800, ListChoiceMayDelete = 0x1000 };
// The first three logical arguments: the list's modify, add and delete
// commands (the fourth is its display toggle).
enum : std::uint32_t { ListChoiceEditLogical = 0x01, ListChoiceAddLogical = 0x02, ListChoiceDeleteLogical = 0x04 };
struct TListChoice {
    TTextVariable* Lines = nullptr;
    ShortStr Title;
    ShortStr SecondText;  // the list's column header
    ShortStr Label;       // above the list; none when empty
    ShortStr DialogText;  // kept by the dialog
    int VisibleRows = 10;
    int Initial = 0;  // the row current at the start, from 0
    // Bits 0 to 3: the four logical arguments; the rights bits above.
    std::uint32_t Flags = 0;
    std::uint8_t FirstNumber = 0;
    // Out: confirmed and the chosen row (from 0).
    bool Confirmed = false;
    int Chosen = -1;
};

struct TBuiltinHost {
    DayNumber (*WorkingDate)() = nullptr;
    // The first and the last day of the reporting period.
    void (*ReportingPeriod)(DayNumber& first, DayNumber& last) = nullptr;
    bool (*PostingFilterActive)() = nullptr;
    // Switches the program's posting filter and refreshes the journal under
    // it when its state changes; false when the program has no filter.
    bool (*SwitchPostingFilter)(bool on) = nullptr;
    // The account of a code, owned by the caller; quiet: no message when
    // there is none. The program answers from its chart of accounts; left
    // empty no account is found.
    TAccountRecord* (*AccountByCode)(std::string_view code, bool quiet) = nullptr;
    // The account selection dialog over the run owner's window, starting on
    // the code (leafOnly: a group is not taken); true with the chosen code
    // when confirmed. Left empty nothing is chosen.
    bool (*SelectAccount)(TRootObject* owner, const ShortStr& title, ShortStr& code, std::uint16_t mode,
                          bool leafOnly) = nullptr;
    // The work place that new transactions take (1 when left empty).
    std::uint8_t (*CurrentWorkPlace)() = nullptr;
    // The date before which records are closed; false when closing is off.
    bool (*ClosedPeriodDate)(DayNumber& date) = nullptr;
    // The current reporting period: its first day and the day after it.
    bool (*CurrentPeriod)(DayNumber& first, DayNumber& after) = nullptr;
    // Sets the working period (its first day and the day after it).
    void (*SetWorkingPeriod)(DayNumber first, DayNumber after) = nullptr;
    // Opens the window the letter names for the account over the working
    // period (any other letter lets the user choose); false when none opened.
    bool (*OpenAccountWindow)(TRootObject* owner, const ShortStr& code, std::string_view letter) = nullptr;
    // Runs a script program from its file (a source is compiled first when
    // its compiled program is missing or older) for the run owner's window,
    // or the main window without an owner; false when it did not run.
    bool (*RunProgramFile)(TRootObject* owner, const ShortStr& file, const ShortStr& moduleName) = nullptr;
    // Runs the typical operation a text names ("name" or "<file>name") for
    // the run owner's window; false when it did not run.
    bool (*RunTypicalOperation)(TRootObject* owner, const ShortStr& name) = nullptr;
    // The plug-in's command runner over five texts; sets LastChildProcessId.
    // Left empty it answers false.
    bool (*EnvCommand)(const ShortStr* texts) = nullptr;
    // Ends the start-up picture before the run waits for a program.
    void (*EndSplashPhase)() = nullptr;
    // The plug-in's answer about the machine or the process (envSysInfo);
    // empty when it has none. Left empty every answer is empty.
    ShortStr (*SysInfo)(int code, const ShortStr& text) = nullptr;
    // The plug-in's split of a command line: code 1 the program part, 2 the
    // parameters, 3 the program part without its quotes; part holds at most
    // units - 1 characters. Left empty every split fails.
    bool (*PathExtract)(int code, const std::string& text, std::string& part, std::size_t units) = nullptr;
    // The program's own environment values by key (lower case): folders,
    // the configuration file, the batch totals; false for a key it does not
    // know.
    bool (*ProgramValue)(const std::string& key, ShortStr& out) = nullptr;
    // The active document window; nil when none.
    HWND__* (*ActiveDocumentWindow)() = nullptr;
    // The program's current printer, its change (the printer settings are
    // reloaded on success) and the names of all printers.
    ShortStr (*CurrentPrinter)() = nullptr;
    bool (*SetCurrentPrinter)(const ShortStr& name) = nullptr;
    std::vector<std::string> (*PrinterNames)() = nullptr;
    // The locale module names the account its own way.
    bool (*CustomAccountTerm)() = nullptr;
    // The application closes when its message loop next runs, with the
    // close code's bits.
    void (*RequestClose)(std::uint16_t code) = nullptr;
    // Restarts the program through the backup module (force: no questions,
    // no saved configuration). Left empty nothing happens.
    void (*RestartProgram)(bool force) = nullptr;
    void (*SaveConfiguration)() = nullptr;
    // Runs a batch step text ("_COMPILE_BLANKS_" ...), counting the totals.
    void (*RunBatchStep)(const ShortStr& text) = nullptr;
    // Reads the menus and toolbars again and rebuilds them.
    void (*ReloadMenus)() = nullptr;
    // "lv:" a link command, "*" a command of the help control, else a text
    // for the help and guide window.
    void (*OpenHelpLink)(const ShortStr& text) = nullptr;
    // The plug-in's folder and file services; left empty each answers false.
    bool (*CopyFolder)(const ShortStr& source, const ShortStr& target) = nullptr;
    bool (*DeleteFolder)(const ShortStr& folder) = nullptr;
    // The folder's names matching the mask, in the plug-in's order; false
    // when nothing was found.
    bool (*FolderContent)(const ShortStr& folder, const ShortStr& mask, std::vector<std::string>& names) = nullptr;
    // "key=value" lines of a file's attributes (selection: keys by ";").
    bool (*FileAttributes)(const ShortStr& path, const ShortStr& selection, std::vector<std::string>& lines) = nullptr;
    bool (*WildcardMatch)(const ShortStr& name, const ShortStr& mask) = nullptr;
    // The choice dialog over the lines for the run owner's window; false
    // when it could not be made (left empty it never can).
    bool (*ChooseFromList)(TRootObject* owner, TListChoice& choice) = nullptr;
    // Opens a blank file for filling (recalculated at once when asked);
    // false when that failed without a message of its own.
    bool (*OpenBlank)(TRootObject* owner, const ShortStr& name, bool recalculate) = nullptr;
};
extern TBuiltinHost BuiltinHost;

// The reporting period's first day and its end (the day after its last
// day); kNoDate without a period.
DayNumber ReportingPeriodFirstDay();
DayNumber ReportingPeriodEndDay();
