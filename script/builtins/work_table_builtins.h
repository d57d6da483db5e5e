// The table procedures 17 to 25 over the program's own work table and the
// functions over it (row count 70, row number 71, field 72).
#pragma once

#include "script/builtins/builtin_bodies.h"

// The named field of the current row (the first row read when none is);
// 14661 when the run has no open table.
bool WorkTableFieldResult(TScriptContext* run, const ShortStr& name, ValueBuffer& value, ValueType& type);
// Kind 0 the row count, 1 the row counter plus 1, as a number; 0 without an
// open table; other kinds fail.
bool WorkTableCountResult(TScriptContext* run, ValueBuffer& value, ValueType& type, int kind);

LV_PROCEDURE(ProcWorkTableOpen);
LV_PROCEDURE(ProcWorkTableCreate);
LV_PROCEDURE(ProcWorkTableClose);
LV_PROCEDURE(ProcWorkTableSetField);
LV_PROCEDURE(ProcWorkTableAppend);
LV_PROCEDURE(ProcWorkTableNext);
LV_PROCEDURE(ProcWorkTableStore);
LV_PROCEDURE(ProcWorkTableGoTo);
LV_PROCEDURE(ProcWorkTableSort);
LV_FUNCTION(FnWorkTableRowCount);
LV_FUNCTION(FnWorkTableRowNumber);
LV_FUNCTION(FnWorkTableField);
