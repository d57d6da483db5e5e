// Diagnostics logs: settings questions, line formats and writers.
#include "script/runtime/diagnostics_logs.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/app_ini.h"
#include "core/code_page.h"
#include "core/date_text.h"
#include "core/day_seconds.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "core/utf8_text_stream.h"
#include "outside/lvplug8/lvplug8.h"
#include "script/builtins/high_res_timer.h"
#include "script/builtins/xml_api.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "script/runtime/trace_settings.h"

namespace {

// These are string resource ids that RunLogLine passes to LoadResString. They are not consecutive,
// so an id can't be computed from the run kind.
constexpr std::uint16_t TextRunKindBlank = 14867;
constexpr std::uint16_t TextRunKindDocument = 14869;
constexpr std::uint16_t TextRunKindScriptText = 14870;

// State of a running debug log; DebugLogActive just tests whether the object exists. The two
// Previous names hold what StartDebugLog replaced, so that StopDebugLog can put them back.
struct TDebugLog {
    ShortStr Path;
    ShortStr PreviousFindLog;
    ShortStr PreviousTraceFile;
};
std::unique_ptr<TDebugLog> DebugLog;

// Both log writers come through here, and the entry is looked up on every call. The text goes out
// as a C string, so a zero byte inside a line would end it there.
bool WriteThroughPlugin(const char* entry, const ShortStr& file, const std::string& line)
{
    // The cast is unchecked: an entry named here must have the EnvWriteToLogProc signature.
    auto proc = reinterpret_cast<EnvWriteToLogProc>(ScriptPluginEntry(entry));
    if (proc == nullptr)
        return false;
    const std::string name = file.Str();
    return proc(name.c_str(), line.c_str()) != FALSE;
}

void WriteLog(const ShortStr& file, const std::string& line) { WriteThroughPlugin("envWriteToLog", file, line); }

ShortStr ExpandedName(const ShortStr& name)
{
    ShortStr full;
    ExpandPath(name, full);
    return full;
}

std::string Stamped(std::string_view text)
{
    ShortStr stamp;
    LogTimeStamp(stamp);
    return stamp.Str() + std::string(text);
}

void ToOem(std::string& line)
{
    if (!line.empty())
        AnsiToOemBytes(&line[0], line.size());
}

// Null when there are no trace settings, so callers test the result before reading a field.
const TTraceSettings* Settings() { return TraceSettings(); }

// Two blanks per call level when the trace settings ask for indenting.
std::string CallIndent(TScriptContext* context)
{
    if (context == nullptr || !Settings() || !Settings()->Indent)
        return std::string();
    // At call depth 3 this gives 6 blanks.
    return std::string(size_t(2 * CallDepth(context)), ' ');
}

ShortStr UserTag()
{
    // The tag is built on the first call and reused, so the two system queries run once. Each size
    // is one less than its buffer, and the buffers start zeroed, so the names stay terminated; a
    // failed query leaves its part empty.
    static ShortStr tag;
    static bool made = false;
    if (!made) {
        char computer[256] = {};
        char user[256] = {};
        DWORD size = sizeof computer - 1;
        GetComputerNameA(computer, &size);
        // GetComputerNameA has overwritten size with the length of the name, so it must be set
        // again before the next query.
        size = sizeof user - 1;
        GetUserNameA(user, &size);
        tag = ShortStr(std::string("[") + computer + "\\" + user + "]");
        made = true;
    }
    return tag;
}

std::string SecondsText(long double seconds)
{
    char text[64];
    // %f takes a double, hence the cast from long double. 1.23456 becomes "1.235".
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(seconds));
    return text;
}

}  // namespace

void LogTimeStamp(ShortStr& out)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DayNumberToDateText(EncodeDayNumber(now.wDay, now.wMonth, now.wYear), out);
    char time[32];
    // Zero padding keeps the time part at a fixed width, for example " 09:05:03.007  ". The two
    // closing blanks separate it from the text that Stamped appends directly.
    std::snprintf(time, sizeof time, " %02u:%02u:%02u.%03u  ", now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds);
    out.Append(time);
}

// A running debug log switches both traces on, whatever the program flags say.
bool TracingEnabled() { return (ProgramFlags() & ProgramFlagTrace) != 0 || DebugLogActive(); }
bool SqlTraceEnabled() { return (ProgramFlags() & ProgramFlagSqlTrace) != 0 || DebugLogActive(); }

bool TraceInputParams() { return TracingEnabled() && Settings() && Settings()->InputParams; }
bool TraceRetVal() { return TracingEnabled() && Settings() && Settings()->RetVal; }
bool TraceDuration() { return TracingEnabled() && Settings() && Settings()->Duration; }
bool TraceIndent() { return TracingEnabled() && Settings() && Settings()->Indent; }
// This and the next two questions also answer yes during a debug log when their own setting is off
// or there are no settings; the four above need the setting itself.
bool TraceAccount() { return TracingEnabled() && ((Settings() && Settings()->Account) || DebugLogActive()); }
bool TraceAddRM() { return TracingEnabled() && ((Settings() && Settings()->AddRM) || DebugLogActive()); }
bool TraceRecompile() { return TracingEnabled() && ((Settings() && Settings()->Recompile) || DebugLogActive()); }
// Unlike the questions above, this depends on the setting alone and not on TracingEnabled.
bool NetBaseTraceEnabled() { return Settings() && Settings()->NetBase; }

bool IsTraceExcluded(std::string_view name)
{
    std::int32_t index = 0;
    // FindText needs somewhere to report the position; only its yes or no is used here.
    return Settings() && Settings()->Excluded && FindText(Settings()->Excluded.get(), name, index);
}

bool ErrorLogEnabled()
{
    const ShortStr ini = GetAppPrivateIniName();
    // Logging errors is the default: it stays on when there is no ini name or the key is absent.
    return ini.Empty() || IniReadBool(ini, "Diagnostics", "ErrorLog", true);
}

void TraceLine(const char* text)
{
    // The file name comes from the settings, so without them nothing is written, even while
    // TracingEnabled says yes because of a debug log.
    const TTraceSettings* settings = Settings();
    if (settings == nullptr)
        return;
    std::string line = Stamped(text ? text : "");
    // Lines are left unconverted while a debug log runs, whatever the Oem setting.
    if (settings->Oem && !DebugLogActive())
        ToOem(line);
    WriteLog(ExpandedName(settings->FileName), line);
}

void TraceText(TScriptContext* context, std::string_view text)
{
    if (!TracingEnabled())
        return;
    // The indent goes in before TraceLine adds the stamp, so the blanks stand between time and
    // text and the stamps stay aligned.
    std::string line = CallIndent(context);
    line += text;
    TraceLine(line.c_str());
}

void RelativeLogFileName(const ShortStr& file, ShortStr& out)
{
    // Set first, so that a name already relative, or one with an extension not listed below, comes
    // back unchanged.
    out = file;
    if (!IsAbsolutePath(file))
        return;
    ShortStr extension;
    GetFileExt(file, extension);
    extension = UpperShort(extension);
    ShortStr root;
    if (extension == "LVL" || extension == "LVC")
        root = HostText(ScriptHost.LibraryPath);
    else if (extension == "SRC")
        root = HostText(ScriptHost.SourceFolder);
    else if (extension == "TOP")
        root = HostText(ScriptHost.TypicalOpsPath);
    else if (extension == "BLW") {
        if (ScriptHost.BlankPath != nullptr)
            ScriptHost.BlankPath(0, root);
    } else
        return;
    RelativePath(file, root, out);
}

// The indent is a number of blanks, not of call levels, and a negative one counts as none. A
// negative duration means there is no time to report and drops the closing part of the line.
void TraceRoutineLine(const ShortStr& file, std::string_view text, int indent, long double duration)
{
    if (!TracingEnabled())
        return;
    ShortStr relative;
    RelativeLogFileName(file, relative);
    std::string line(size_t(indent > 0 ? indent : 0), ' ');
    line += "[\"" + relative.Str() + "\"]." + std::string(text);
    if (duration >= 0)
        line += Utf8ToAnsi(", время выполнения: ") + SecondsText(duration) + Utf8ToAnsi(" сек.");
    TraceLine(line.c_str());
}

void TraceSqlLine(TScriptContext* context, const char* statement)
{
    if (!SqlTraceEnabled())
        return;
    std::string line = CallIndent(context);
    line += statement ? statement : "";
    // TraceLine is called directly because TraceText would also ask TracingEnabled, which can be
    // off while the SQL trace is on.
    TraceLine(line.c_str());
    if (Settings() && Settings()->SqlAtDb)
        WriteSharedLog(Settings()->SqlLog, statement ? statement : "");
}

void NetBaseTrace(std::string_view text)
{
    if (NetBaseTraceEnabled())
        WriteSharedLog(Settings()->NetBaseLog, text);
}

void WriteSharedLog(const ShortStr& file, std::string_view text)
{
    ShortStr path = file;
    // A relative name is placed under the database folder, while the other logs here pass theirs
    // straight to ExpandPath.
    if (!IsAbsolutePath(file)) {
        ShortStr folder;
        AddBackslash(HostText(ScriptHost.DatabasePath), folder);
        path = ExpandedName(ShortStr(folder.Str() + file.Str()));
    }
    // Each line carries the computer, system user and program user, since several users can write
    // to the same file. The line end is added here; lines for WriteLog are passed without one.
    std::string line = Stamped(UserTag().Str() + " " + HostText(ScriptHost.CurrentUserName).Str() + "  " +
                               std::string(text) + "\r\n");
    if (Settings() && Settings()->Oem)
        ToOem(line);
    WriteThroughPlugin("envWriteToLogMP", path, line);
}

void WriteErrorLog(std::string_view text) { WriteLog(ExpandedName("error.log"), Stamped(text)); }

void WriteMessageLog(const ShortStr& logFile, const TScriptMessage& message)
{
    WriteLog(ExpandedName(logFile), Stamped(MessageLogLine(message)));
}

void WriteBatchLog(std::string_view text)
{
    WriteLog(ExpandedName(DebugLogActive() ? DebugLog->Path : ShortStr("compile.log")), Stamped(text));
}

void StartDebugLog(const ShortStr& path)
{
    // The Previous names are not saved again on a second start: by then the find log name may
    // already be the debug log's, and StopDebugLog would restore that instead of the original.
    if (DebugLog) {
        DebugLog->Path = path;
        return;
    }
    // When memory is short the pointer stays null, so the debug log is simply not started and no
    // name is changed.
    DebugLog.reset(new (std::nothrow) TDebugLog);
    if (!DebugLog)
        return;
    DebugLog->Path = path;
    // The old names must be saved before the assignments below replace them.
    DebugLog->PreviousFindLog = HostText(ScriptHost.FindLogName);
    if (TTraceSettings* settings = TraceSettings()) {
        DebugLog->PreviousTraceFile = settings->FileName;
        settings->FileName = path;
    }
    if (ScriptHost.SetFindLogName != nullptr)
        ScriptHost.SetFindLogName(path);
}

void StopDebugLog()
{
    if (!DebugLog)
        return;
    if (ScriptHost.SetFindLogName != nullptr)
        ScriptHost.SetFindLogName(DebugLog->PreviousFindLog);
    if (TTraceSettings* settings = TraceSettings())
        settings->FileName = DebugLog->PreviousTraceFile;
    // Released last, because the names restored above live in this object.
    DebugLog.reset();
}

bool DebugLogActive() { return DebugLog != nullptr; }

ShortStr DebugLogPath() { return DebugLog ? DebugLog->Path : ShortStr(); }

std::string RunLogLine(const char* prefix, const TRunLogRecord& record)
{
    std::string description;
    switch (record.Kind) {
    case RunKindBlank: description = LoadResString(TextRunKindBlank).Str(); break;
    case RunKindDocument: description = LoadResString(TextRunKindDocument).Str(); break;
    case RunKindScriptText: description = LoadResString(TextRunKindScriptText).Str(); break;
    default: break;
    }
    if (!record.Name.Empty()) {
        if (!description.empty())
            description += ' ';
        // Only a script text's name goes without quotes; an unknown kind has no describing word
        // but its name is still quoted.
        const bool quoted = record.Kind != RunKindScriptText;
        if (quoted)
            description += '"';
        description += record.Name.View();
        if (quoted)
            description += '"';
    }
    std::string line = prefix;
    if (!description.empty())
        line += " " + description + ", ";
    ShortStr relative;
    RelativeLogFileName(record.File, relative);
    line += " \"" + relative.Str() + "\"";
    // A start record carries -1 here, so only finish lines show the time.
    if (record.Duration >= 0)
        line += Utf8ToAnsi(", время выполнения: ") + SecondsText(record.Duration) + Utf8ToAnsi(" сек.");
    return line;
}

namespace {

// A run starts and ends in the program's floating-point mode, whatever an
// outside call left behind.
void RestoreProgramFpu()
{
    if (PluginFpuHooks.Leave)
        PluginFpuHooks.Leave();
}

}  // namespace

// Must run before WriteRunLogFinish on the same record, which measures from the StartCounter set
// here and reuses the kind, name and file.
void WriteRunLogStart(std::uint8_t kind, const ShortStr& name, const ShortStr& file, TRunLogRecord& record)
{
    RestoreProgramFpu();
    record.Kind = kind;
    record.Name = name;
    record.File = file;
    record.StartCounter = ElapsedTicks();
    record.Duration = -1;
    if (TracingEnabled())
        TraceLine(RunLogLine(Utf8ToAnsi("Запуск    :").c_str(), record).c_str());
}

void WriteRunLogFinish(TRunLogRecord& record)
{
    record.Duration = SecondsSinceTicks(record.StartCounter);
    // A negative value would make RunLogLine treat the run as unfinished and leave out the time.
    if (record.Duration < 0)
        record.Duration = 0;
    if (TracingEnabled())
        TraceLine(RunLogLine(Utf8ToAnsi("Завершение:").c_str(), record).c_str());
    // Done after the trace line, since writing it calls into the plugin.
    RestoreProgramFpu();
}

void ScriptOutput(TScriptContext* context, const ShortStr& text, std::uint32_t flags, const ShortStr& logName)
{
    ScriptOutputText(context, text.Str().c_str(), flags, logName);
}

// Flag 1 writes to the log, flag 2 to the output pane, and flag 8, only together with 1, to the
// shared log as well. With neither 1 nor 2 the general options decide, and logName is not used.
void ScriptOutputText(TScriptContext*, const char* text, std::uint32_t flags, const ShortStr& logName)
{
    std::string body = text ? text : "";
    std::string unmarked = body;
    // At most one leading mark is removed, so "!!x" is logged as "!x". The pane receives the text
    // with its marks.
    if (!unmarked.empty() && (unmarked[0] == '!' || unmarked[0] == '?' || unmarked[0] == '@'))
        unmarked.erase(0, 1);
    const ShortStr findLog = HostText(ScriptHost.FindLogName);
    if (flags & 3) {
        if (flags & 1) {
            const ShortStr file = logName.Empty() ? findLog : logName;
            if (!file.Empty())
                WriteLog(ExpandedName(file), unmarked);
            if (flags & 8) {
                ShortStr shared;
                // Only the name part is kept, so WriteSharedLog puts the file under the database
                // folder and not at the local path.
                ExtractNamePart(logName.Empty() ? findLog : logName, shared);
                if (shared.Empty())
                    shared = "debug.log";
                WriteSharedLog(shared, unmarked);
            }
        }
        if ((flags & 2) && ScriptHost.OutputPaneWrite != nullptr)
            ScriptHost.OutputPaneWrite(body.c_str());
        return;
    }
    // Bits 0x40 and 0x10 of this byte are 0x4000 and 0x1000 of the whole options value.
    const std::uint8_t secondByte = std::uint8_t(GeneralOptions() >> 8);
    if (((secondByte & 0x40) || DebugLogActive()) && !findLog.Empty())
        WriteLog(ExpandedName(findLog), unmarked);
    if ((secondByte & 0x10) && ScriptHost.OutputPaneWrite != nullptr)
        ScriptHost.OutputPaneWrite(body.c_str());
}

void ScriptErrorToPane(TScriptContext*, const ShortStr& text)
{
    if ((GeneralOptions() & GeneralOutputToPane) && ScriptHost.OutputPaneWrite != nullptr)
        ScriptHost.OutputPaneWrite(text.Str().c_str());
}

void TextToPane(const char* text)
{
    if (ScriptHost.OutputPaneWrite != nullptr)
        ScriptHost.OutputPaneWrite(text ? text : "");
}

bool OpenTraceLog()
{
    const TTraceSettings* settings = Settings();
    return settings && ScriptHost.OpenLogFile && ScriptHost.OpenLogFile(ExpandedName(settings->FileName), settings->Oem);
}

bool OpenCompileLog() { return ScriptHost.OpenLogFile && ScriptHost.OpenLogFile(ExpandedName("compile.log"), false); }

bool OpenErrorLog() { return ScriptHost.OpenLogFile && ScriptHost.OpenLogFile(ExpandedName("error.log"), false); }

void OpenMessageLog(std::uint8_t logKind)
{
    if (logKind == LogKindCompile)
        OpenCompileLog();
    else if (logKind == LogKindDebug && DebugLogActive() && ScriptHost.OpenLogFile)
        ScriptHost.OpenLogFile(ExpandedName(DebugLog->Path), false);
    else
        OpenErrorLog();
}

// Counts the contexts from this one up through its parents, then takes off the context itself, so
// an outermost or null context has depth 0.
int CallDepth(TScriptContext* context)
{
    int count = 0;
    for (TScriptContext* c = context; c != nullptr; c = c->GetParent())
        ++count;
    if (count > 0)
        --count;
    // In interpreter mode one more level is not counted: a chain of 4 contexts gives 2 instead of
    // 3. The test keeps the result from going below 0, which CallIndent relies on when it converts
    // it to a size.
    if (context != nullptr && context->GetRunMode() == RunModeInterpreter && count > 0)
        --count;
    return count;
}
