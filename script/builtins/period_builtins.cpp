// Period, account window and data file built-ins: thin calls into the
// accounting side; only setting a wrong period is an error of the run.
#include "script/builtins/period_builtins.h"

#include <string>

#include "accounting/account_operations.h"
#include "accounting/data_files.h"
#include "accounting/program_tables.h"
#include "core/date_text.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/stored_names_access.h"
#include "script/runtime/script_module.h"
#include "script/runtime/window_waits.h"
#include "ui/message_pumps.h"

namespace {

constexpr std::uint32_t NotifyPeriodChanged = 50053;
constexpr std::size_t FileNameAt = 0, ModeAt = 256, KindAt = 257;
enum : std::uint8_t { FileAccountingData = 0, FileDbfTable = 1, FileRequisites = 2, FileDefinitions = 3 };
enum : std::uint8_t { ModeChart = 0, ModeJournal = 1, ModeOlderFile = 2 };

ShortStr FullName(const ShortStr& name)
{
    ShortStr full;
    ExpandPath(name, full);
    return full;
}

// The run forgets the name it may hold (kind 6 requisites, 5 definitions).
void DeleteStored(TScriptContext* run, void* block, bool definition)
{
    const ShortStr name = TBlock(block, 256).Text(0);
    if (DeleteStoredName(name.View(), definition) && run != nullptr)
        run->RemoveNamedVariable(name, definition ? ValueType(5) : ValueType(6));
}

}  // namespace

// 1 the closed-period date, 2 and 3 the first and the last day of the
// current reporting period.
LV_FUNCTION(FnPeriodDate)
{
    (void)run;
    DayNumber date = 0;
    switch (TBlock(block, 1).Byte(0)) {
    case 1:
        if (!BuiltinHost.ClosedPeriodDate || !BuiltinHost.ClosedPeriodDate(date))
            date = 0;
        break;
    case 2:
    case 3: {
        const bool last = TBlock(block, 1).Byte(0) == 3;
        DayNumber first = kNoDate, after = kNoDate;
        if (!BuiltinHost.CurrentPeriod || !BuiltinHost.CurrentPeriod(first, after) || first == kNoDate ||
            after == kNoDate || after == 0)
            date = last ? kLastDayNumber : 0;
        else
            date = last ? DayNumber(after - 1) : first;
        break;
    }
    default: break;
    }
    return AnswerDate(value, type, date);
}

LV_FUNCTION(FnIsDate)
{
    (void)run;
    return AnswerLogical(value, type, TextToDayNumber(TBlock(block, 256).Text(0)) != kNoDate);
}

LV_FUNCTION(FnOpenAccountWindow)
{
    const TBlock b(block, 512);
    const ShortStr code = b.Text(0);
    const ShortStr kind = b.Text(256);
    const bool opened = BuiltinHost.OpenAccountWindow && BuiltinHost.OpenAccountWindow(GetRunOwner(run), code, kind.View());
    return AnswerLogical(value, type, opened);
}

// The code and the codes below it, in the debit and the credit of every
// posting.
LV_FUNCTION(FnReplaceAccountCode)
{
    (void)run;
    const TBlock b(block, 512);
    const std::string oldCode(b.Text(0).View()), newCode(b.Text(256).View());
    if (oldCode == newCode)
        return AnswerLogical(value, type, true);
    const bool replaced =
        HozOpTable != nullptr && ChangeAccountCodeInPostings(*HozOpTable, oldCode, newCode, true);
    if (replaced)
        NotifyJournalChangedNow();
    return AnswerLogical(value, type, replaced);
}

LV_FUNCTION(FnEmptyText)
{
    (void)run;
    (void)block;
    return AnswerText(value, type, ShortStr());
}

// The period from the first date up to (not including) the second, as
// the period's start and end built-ins answer it.
LV_PROCEDURE(ProcSetPeriod)
{
    const TBlock b(block, 4);
    const DayNumber first = b.Date(0), after = b.Date(2);
    if (first >= after) {
        ReportBuiltinError(run, TextPeriodStartAfterEnd);
        return false;
    }
    if (first == ReportingPeriodFirstDay() && after == ReportingPeriodEndDay())
        return true;
    if (BuiltinHost.SetWorkingPeriod)
        BuiltinHost.SetWorkingPeriod(first, after);
    PostAppCommand(NotifyPeriodChanged);
    DrainMessagesBusy();
    return true;
}

LV_PROCEDURE(ProcDeleteDefinition)
{
    DeleteStored(run, block, true);
    return true;
}

LV_PROCEDURE(ProcDeleteRequisite)
{
    DeleteStored(run, block, false);
    return true;
}

// Without asking: the chart or the journal from a DBF table, the whole data
// from an exchange file of an older version, requisites or definitions from
// their exchange file.
LV_PROCEDURE(ProcLoadDataFile)
{
    (void)run;
    const TBlock b(block, 258);
    const ShortStr name = b.Text(FileNameAt);
    switch (b.Byte(KindAt)) {
    case FileAccountingData:
    case FileDbfTable:
        if (LoadDataFile(name, b.Byte(ModeAt) == ModeOlderFile ? kDataOlderFile
                               : b.Byte(ModeAt) == ModeChart ? kDataChart
                                                             : kDataJournal,
                         true)) {
            NotifyAccountsChangedNow();
            NotifyJournalChangedNow();
        }
        return true;
    case FileRequisites:
    case FileDefinitions: ImportStoredNames(FullName(name).View(), b.Byte(KindAt) == FileDefinitions); return true;
    default: return true;
    }
}

LV_PROCEDURE(ProcSaveDataFile)
{
    (void)run;
    const TBlock b(block, 258);
    const ShortStr name = b.Text(FileNameAt);
    switch (b.Byte(KindAt)) {
    case FileAccountingData:
    case FileDbfTable:
        if (b.Byte(ModeAt) == ModeOlderFile)
            SaveDataFileNamed(name, kDataOlderFile);
        else
            ExportDataFile(name, b.Byte(ModeAt) == ModeChart ? kDataChart : kDataJournal, false);
        return true;
    case FileRequisites:
    case FileDefinitions: ExportStoredNames(FullName(name).View(), b.Byte(KindAt) == FileDefinitions); return true;
    default: return true;
    }
}
