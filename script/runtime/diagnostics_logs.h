// Diagnostics logs: the trace of script runs, routine calls and SQL
// ("trace.log"), the SQL log ("sql.log"), the network database log
// ("netbase.log"), the error log ("error.log"), the compile log of batch
// compilation ("compile.log") and the debug log a script may switch on,
// which then catches everything. Lines go to the environment plug-in:
// envWriteToLog for single-writer logs, envWriteToLogMP for logs several
// work places share. A missing plug-in entry drops lines silently; writing
// never reports to the user.
//
// Every line starts with the time stamp: the short date, a blank,
// "hh:mm:ss", ".", three-digit milliseconds and two blanks.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/short_str.h"

class TScriptContext;
class TScriptMessage;

void LogTimeStamp(ShortStr& out);

bool TracingEnabled();
bool SqlTraceEnabled();
bool TraceInputParams();
bool TraceRetVal();
bool TraceDuration();
bool TraceIndent();
bool TraceAccount();
bool TraceAddRM();
bool TraceRecompile();
bool NetBaseTraceEnabled();
bool IsTraceExcluded(std::string_view name);
// [Diagnostics] ErrorLog of the private settings INI, read on every call.
bool ErrorLogEnabled();

void TraceLine(const char* text);
void TraceText(TScriptContext* context, std::string_view text);
void TraceRoutineLine(const ShortStr& file, std::string_view text, int indent, long double duration);
void TraceSqlLine(TScriptContext* context, const char* statement);
void NetBaseTrace(std::string_view text);
void WriteSharedLog(const ShortStr& file, std::string_view text);
void WriteErrorLog(std::string_view text);
void WriteMessageLog(const ShortStr& logFile, const TScriptMessage& message);
void WriteBatchLog(std::string_view text);

void StartDebugLog(const ShortStr& path);
void StopDebugLog();
bool DebugLogActive();
ShortStr DebugLogPath();

// A file name for the trace lines: relative to the library, source,
// typical-operation or blank folder by its extension.
void RelativeLogFileName(const ShortStr& file, ShortStr& out);

// Kinds of a run log record.
enum : std::uint8_t {
    RunKindBlank = 0,
    RunKindDocument = 1,
    RunKindProgram = 2,
    RunKindScriptText = 3,
};
struct TRunLogRecord {
    std::uint8_t Kind = 0;
    ShortStr Name;
    ShortStr File;
    double StartCounter = 0;  // ElapsedTicks at the start
    long double Duration = -1;
};
void WriteRunLogStart(std::uint8_t kind, const ShortStr& name, const ShortStr& file, TRunLogRecord& record);
void WriteRunLogFinish(TRunLogRecord& record);
// The run line without time stamp (exposed for its tests).
std::string RunLogLine(const char* prefix, const TRunLogRecord& record);

// Output of the script's output built-in: flags bit 0 log file, bit 1 output
// pane, bit 3 (with bit 0) also a shared log.
void ScriptOutput(TScriptContext* context, const ShortStr& text, std::uint32_t flags, const ShortStr& logName);
void ScriptOutputText(TScriptContext* context, const char* text, std::uint32_t flags, const ShortStr& logName);
void ScriptErrorToPane(TScriptContext* context, const ShortStr& text);
void TextToPane(const char* text);

bool OpenTraceLog();
bool OpenCompileLog();
bool OpenErrorLog();
void OpenMessageLog(std::uint8_t logKind);

int CallDepth(TScriptContext* context);
