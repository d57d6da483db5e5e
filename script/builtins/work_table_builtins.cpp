// The program's own work table: the table procedures that open, walk, fill,
// sort and close it, and the functions that give its row count, row number
// and field values.
#include "script/builtins/work_table_builtins.h"

#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/database_forms.h"
#include "script/builtins/script_table.h"
#include "script/builtins/work_table.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_module.h"

namespace {

// Procedures 17 and 18: the run's table is made on first use.
bool OpenProgramTable(TScriptContext* run, void* block, bool create)
{
    // The run state is needed below as the place where a new table is registered.
    if (run == nullptr || run->RunState == nullptr)
        return false;
    TWorkTable* table = RunWorkTable(run);
    if (table == nullptr) {
        table = dynamic_cast<TWorkTable*>(CreateVariableForType("_DefDbfBase", TypeWorkTable));
        if (table == nullptr)
            return false;
        // Registered before the file is opened, so later procedures find the object even if no
        // file could be had. A second open uses the same object again, and its OpenFile closes the
        // earlier file.
        SetDefaultTable(run->RunState, table);
    }
    return table->OpenFile(run, TBlock(block, 256).Text(0), create);
}

// Procedures 19 to 25: quietly false while the run has no table.
bool CallProgramTable(TScriptContext* run, void* block, int member)
{
    TWorkTable* table = RunWorkTable(run);
    if (table == nullptr) {
        // The sort would have freed its name list; without a table this has to happen here.
        if (member == 10)
            FreeNameListArgs(block);
        return false;
    }
    // No result is passed: the members used by the procedures below (1, 2, 5, 6, 8, 9 and 10) do
    // not touch it.
    return CallWorkTableMember(table, run, block, nullptr, member);
}

}  // namespace

bool WorkTableFieldResult(TScriptContext* run, const ShortStr& name, ValueBuffer& value, ValueType& type)
{
    value.Clear();
    type = TypeNone;
    TWorkTable* table = RunWorkTable(run);
    // Reading a field of a closed table is reported to the script, whereas the row count and row
    // number just answer 0.
    if (table == nullptr || !table->IsOpen()) {
        ReportScriptTableMessage(run, TextTableNotOpen, {});
        return false;
    }
    return table->FieldValue(run, name, value, type);
}

bool WorkTableCountResult(TScriptContext* run, ValueBuffer& value, ValueType& type, int kind)
{
    TWorkTable* table = RunWorkTable(run);
    if (table == nullptr || !table->IsOpen())
        return AnswerNumber(value, type, 0);
    if (kind == 0)
        return AnswerNumber(value, type, table->RowCount());
    if (kind == 1)
        return AnswerNumber(value, type, table->RowNumber());
    // Only kinds 0 and 1 have an answer; another one gives an empty value and false.
    value.Clear();
    type = TypeNone;
    return false;
}

LV_PROCEDURE(ProcWorkTableOpen) { return OpenProgramTable(run, block, false); }
LV_PROCEDURE(ProcWorkTableCreate) { return OpenProgramTable(run, block, true); }
// The last argument here and below is the member number of CallWorkTableMember, not the
// procedure's own number: 5 closes, 6 sets a field, 2 appends, 1 reads on, 8 stores, 9 goes to a
// row, 10 sorts.
LV_PROCEDURE(ProcWorkTableClose) { return CallProgramTable(run, block, 5); }
LV_PROCEDURE(ProcWorkTableSetField) { return CallProgramTable(run, block, 6); }
LV_PROCEDURE(ProcWorkTableAppend) { return CallProgramTable(run, block, 2); }
LV_PROCEDURE(ProcWorkTableNext) { return CallProgramTable(run, block, 1); }
LV_PROCEDURE(ProcWorkTableStore) { return CallProgramTable(run, block, 8); }
LV_PROCEDURE(ProcWorkTableGoTo) { return CallProgramTable(run, block, 9); }
LV_PROCEDURE(ProcWorkTableSort) { return CallProgramTable(run, block, 10); }

LV_FUNCTION(FnWorkTableRowCount)
{
    (void)block;
    return WorkTableCountResult(run, value, type, 0);
}

LV_FUNCTION(FnWorkTableRowNumber)
{
    (void)block;
    return WorkTableCountResult(run, value, type, 1);
}

// The block holds only the field name; the type of the answer is that of the field, so it can
// differ from call to call.
LV_FUNCTION(FnWorkTableField) { return WorkTableFieldResult(run, TBlock(block, 256).Text(0), value, type); }
