// The diagnostics settings of script runs: which trace and log files are
// written. One program-wide record, made from section [Trace] of the private
// settings INI on first use and kept until exit (changing the INI needs a
// restart).
#pragma once

#include <memory>

#include "core/short_str.h"
#include "script/runtime/name_items.h"

struct TTraceSettings {
    ShortStr FileName = "trace.log";  // [Trace] FileName
    bool Oem = true;                  // OEM
    bool InputParams = true;          // InputParams
    bool RetVal = true;               // RetVal
    bool Duration = true;             // Duration
    bool Indent = true;               // Indent
    bool Account = true;              // Account
    bool AddRM = true;                // AddRM
    bool Recompile = true;            // Recompile
    bool SqlAtDb = false;             // SQLAtDb
    ShortStr SqlLog = "sql.log";      // SQLLog
    bool NetBase = false;             // NetBase
    ShortStr NetBaseLog = "netbase.log";  // NetBaseLog
    // Names of Excl01 ... Excl99, sorted byte for byte.
    std::unique_ptr<TSortedNameList> Excluded;
};

// Nil until first asked for.
extern std::unique_ptr<TTraceSettings> TraceSettingsRecord;

// Unit initialisation run by the program block: the record is cleared, so
// the settings are read afresh at the first question.
void DiagnosticsUnitInit();

// The record, read from the private settings INI on first use; nullptr only
// when memory is short.
TTraceSettings* TraceSettings();
// Reads the record from an INI file (the private settings INI normally).
std::unique_ptr<TTraceSettings> ReadTraceSettings(const ShortStr& iniFile);
