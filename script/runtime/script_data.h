// What script runs need of the accounting data and the program around
// them and cannot see themselves: requisites and definitions by name, the
// account codes of the chart in table order, the saving of the business
// transaction a script assembled, the graph formulas' argument variable and
// named values, and the stepping of waiters. The accounting and window
// parts install these at start-up; left empty, a run sees no requisites, no
// accounts, saves nothing and is never aborted by the user.
#pragma once

#include <cstdint>

#include "core/short_str.h"
#include "script/runtime/value_types.h"

class TScriptContext;
class TTypedValue;
class TTypedValueList;
class TRootObject;

struct TScriptDataServices {
    // A new value object (type 5 definition or 6 requisite) holding the
    // text of the requisite (tried first) or definition of that name; the
    // caller frees it. nullptr when there is none.
    TTypedValue* (*FindRequisiteOrDefinition)(std::string_view name) = nullptr;
    // Stores the value object back into its table and posts the changed
    // notification; false when it cannot be stored.
    bool (*StoreRequisiteOrDefinition)(const TTypedValue& value) = nullptr;
    // The chart of accounts in its table order.
    std::int32_t (*AccountCount)() = nullptr;
    bool (*AccountCode)(std::int32_t index, ShortStr& code) = nullptr;
    // Saves the business transaction the script assembled: direct inserts
    // it, else the user confirms it in the transaction dialog, which gets
    // the dialog flag (its answer kept by the run) and position. Ends the
    // pending transaction; true when there was nothing to save.
    bool (*SaveTransaction)(TScriptContext* module, bool direct, bool dialogFlag, bool position) = nullptr;
    // Reads or writes the value of the blank field of that name; false when
    // the run has no blank or no such field.
    bool (*BlankFieldValue)(TScriptContext* module, std::string_view name, ValueBuffer& value, ValueType& type,
                            bool write) = nullptr;
    // The value of a form field's owner object (the owner's value operation).
    bool (*FieldOwnerValue)(TRootObject* owner, ValueBuffer& value, ValueType& type) = nullptr;
    // Steps a waiter to a position; false when the user aborted it.
    bool (*StepWaiter)(TRootObject* waiter, std::int32_t position) = nullptr;
};
extern TScriptDataServices ScriptData;

// The program-wide argument variable "X" of graph formulas and the list of
// named values of a chart's formulas; nullptr while no chart computes.
extern TTypedValue* FormulaArgument;
extern TTypedValueList* FormulaValues;

// Steps the waiter; false when the user aborted (no waiter: never).
bool StepScriptWaiter(TRootObject* waiter, std::int32_t position);
