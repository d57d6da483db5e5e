// Small built-ins between scripts and the accounting side: the period
// dates, setting the working period, the date test, an account's windows,
// replacing an account code in the postings, deleting a requisite or a
// definition, and data, requisites and definitions files.
#pragma once

#include <cstdint>

#include "script/builtins/builtin_bodies.h"

LV_FUNCTION(FnPeriodDate);
LV_FUNCTION(FnIsDate);
LV_FUNCTION(FnOpenAccountWindow);
LV_FUNCTION(FnReplaceAccountCode);
LV_FUNCTION(FnEmptyText);
LV_PROCEDURE(ProcSetPeriod);
LV_PROCEDURE(ProcDeleteDefinition);
LV_PROCEDURE(ProcDeleteRequisite);
LV_PROCEDURE(ProcLoadDataFile);
LV_PROCEDURE(ProcSaveDataFile);

constexpr std::uint16_t TextPeriodStartAfterEnd = 15023;
