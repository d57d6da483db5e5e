/*
 * Each LV_FUNCTION body reads its arguments at fixed offsets of the block, finds its plug-in entry
 * by name, makes the call and puts the outcome in value and type. Texts are converted and paths
 * expanded before the call. TOutsideFpuMode covers the plug-in call, while the callbacks the
 * plug-in makes back into the program hold TProgramFpuMode. Download progress travels in a
 * TDownloadProgress record, and an HTTP request passes the run itself as the callbacks' context.
 * The two HTTP string lists are shared by all requests, so they are cleared before and after use.
 */
#include "script/builtins/transfer_builtins.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/path_names.h"
#include "core/res_text.h"
#include "outside/lvplug8/lvplug8.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/outside_fpu_mode.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/expression_evaluator.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_host.h"
#include "script/runtime/system_variables.h"
#include "script/runtime/text_lines.h"
#include "ui/waiter.h"

namespace {

// The cast is unchecked, so Proc must match the entry's real signature and calling convention.
// Callers test the result for null before they call it.
template <class Proc>
Proc Entry(const char* name)
{
    return reinterpret_cast<Proc>(ScriptPluginEntry(name));
}

std::wstring Wide(std::string_view text)
{
    // MultiByteToWideChar fails on a length of 0, so empty text is answered here.
    if (text.empty())
        return std::wstring();
    // The first call only measures and the second fills. The length is given without a terminator,
    // so none is counted in the result, and a failed conversion yields an empty string.
    const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), units);
    return wide;
}

void WINAPI WriteOutput(const char* text)
{
    // The plug-in calls this from within a call made under TOutsideFpuMode, so the program's own
    // floating-point mode has to be in force while the pane writes.
    TProgramFpuMode mode;
    if (ScriptHost.OutputPaneWrite != nullptr)
        ScriptHost.OutputPaneWrite(text != nullptr ? text : "");
}

// The output channel only while scripts show their output in the pane.
EnvOutputProc OutputChannel()
{
    return (GeneralOptions() & GeneralOutputToPane) != 0 && ScriptHost.OutputPaneWrite != nullptr
               ? WriteOutput
               : nullptr;
}

// The reference points into the argument block itself, so it is valid only as long as the block.
// The fixed size of 256 is what puts consecutive text arguments at 0, 256 and 512.
const ShortStr& TextAt(void* block, std::size_t offset)
{
    static_assert(sizeof(ShortStr) == 256);
    return *reinterpret_cast<const ShortStr*>(static_cast<char*>(block) + offset);
}

ShortStr FullPath(const ShortStr& name)
{
    ShortStr full;
    ExpandPath(name, full);
    return full;
}

// Such names must reach the plug-in unchanged, because expanding them would turn "$name" into a
// file path. The empty test comes first since the first character is read next.
bool IsRunValueName(const ShortStr& name)
{
    return !name.Empty() && (name.View()[0] == '$' || name.View()[0] == '&');
}

// The run values the plug-in reads and writes during a request, by their
// whole names ("$name" the run's, "&name" the program-wide ones).
char* WINAPI GetRunValue(void* context, const char* name)
{
    TProgramFpuMode mode;
    std::vector<std::string> lines;
    if (name == nullptr || !GetSystemList(static_cast<TScriptContext*>(context), ShortStr(name), lines))
        return nullptr;
    // The lines are joined with no separator, so the list "ab", "cd" is handed over as "abcd".
    std::string joined;
    for (const std::string& line : lines)
        joined += line;
    // The plug-in owns this copy until it gives it back through FreeRunValue.
    return _strdup(joined.c_str());
}

// Releases what _strdup allocated in GetRunValue. Both must stay in this module, because the
// plug-in may use a different C runtime heap.
void WINAPI FreeRunValue(char* text) { std::free(text); }

// Lines at line feeds; a carriage return before one is part of the break,
// and a break at the end adds no empty line.
int WINAPI SetRunValue(void* context, const char* name, const char* text)
{
    TProgramFpuMode mode;
    if (name == nullptr)
        return 0;
    std::vector<std::string> lines;
    std::string_view rest = text != nullptr ? text : "";
    // For "a\r\nb\n" the first pass stores "a" and leaves "b\n", the second stores "b" and leaves
    // nothing, so the loop ends with two lines. Null or empty text stores an empty list.
    while (!rest.empty()) {
        const std::size_t feed = rest.find('\n');
        std::string_view line = rest.substr(0, feed);
        // Without a line feed after it, a final carriage return stays part of the line.
        if (feed != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
    }
    return SetSystemList(static_cast<TScriptContext*>(context), ShortStr(name), lines) ? 1 : 0;
}

void ClearStringList(DWORD_PTR list)
{
    if (auto clear = Entry<EnvSLClearProc>("envSLClear"))
        clear(list);
}

// Resetting both fields lets the next progress report build a new waiter and keeps the destructor
// from disposing of the same one twice.
void CloseWaiter(TDownloadProgress& progress)
{
    if (progress.Waiter != nullptr)
        DisposeObject(progress.Waiter);
    progress.Waiter = nullptr;
    progress.Shown = false;
}

constexpr DWORD_PTR HttpHeadersList = 301;
constexpr DWORD_PTR HttpAnswerList = 302;
constexpr int JobTransferring = 2;
// The job functions start from this answer, so it remains when the entry is absent.
// FnTransferAddJob also gives it when there are no remote lines.
constexpr int MissingEntry = -1;

// Pairs of 256-byte texts as the job entries take them.
struct TJobPair {
    char Texts[2][256];
};
// A vector of pairs is passed to the plug-in as a plain array of char[2][256], so any padding
// would shift every pair after the first.
static_assert(sizeof(TJobPair) == 512);

// The target must hold 256 bytes. A text of 300 characters is cut to 255 and the zero goes into
// the last byte.
void CopyText(char* to, const std::string& text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    std::memcpy(to, text.data(), n);
    to[n] = 0;
}

// False means the variable did not take the value, and the calling function then stops with false
// as well.
bool StoreNumber(TScriptContext* run, void* variable, long double x)
{
    ValueBuffer value;
    value.SetNumber(x);
    return StoreVariableValue(run, static_cast<TTypedValue*>(variable), value, TypeNumber);
}

bool StoreText(TScriptContext* run, void* variable, const char* text)
{
    ValueBuffer value;
    // The limit of 255 ends the read inside the plug-in's 256-byte buffer even when no terminator
    // was written.
    value.Text.Assign(std::string_view(text, strnlen(text, 255)));
    return StoreVariableValue(run, static_cast<TTypedValue*>(variable), value, TypeString);
}

}  // namespace

// Covers a transfer that returns without reporting its end, when the waiter is still on screen.
TDownloadProgress::~TDownloadProgress()
{
    if (Waiter != nullptr)
        DisposeObject(Waiter);
}

// The waiter is created at the first report of arrived bytes, not at the start, because only then
// are the total and the right to cancel used. States 1, 4 and 2 close whatever is shown, so a
// restarted download gets a new waiter with its new total.
int __stdcall DownloadProgress(void* record, int state, __int64 done, __int64 total, int canCancel)
{
    auto* progress = static_cast<TDownloadProgress*>(record);
    if (progress == nullptr)
        return 0;
    TProgramFpuMode mode;
    switch (state) {
    case 1:
    case 4:
    case 2: CloseWaiter(*progress); return 0;
    case 3: break;
    default: return 0;
    }
    const std::int64_t kilobytes = done >> 10;
    if (!progress->Shown) {
        // The waiter counts in 32-bit kilobytes, so the total is scaled and capped: 3 GB becomes
        // 3145728 steps. An unknown total becomes 0.
        const std::int64_t totalKilobytes = total > 0 ? std::min<std::int64_t>(total >> 10, INT32_MAX) : 0;
        std::uint16_t flags = 15;
        if (canCancel)
            flags |= wfStopButton;
        if (total <= 0)
            flags |= wfNoPercent;
        progress->Waiter = TWaiter::Create(std::int32_t(totalKilobytes), progress->Caption, flags);
        // Set even if no waiter was created, so that creation is not tried again at every report;
        // the null test below then lets the transfer go on unseen.
        progress->Shown = true;
    }
    if (progress->Waiter == nullptr)
        return 0;
    bool going = true;
    if (total <= 0) {
        // Works on a copy, otherwise the counts would pile up in the caption. With 524288 bytes
        // done the suffix is " (512 Kb)".
        ShortStr text = progress->Caption;
        text.Append(" (");
        text.Append(std::to_string(kilobytes));
        text.Append(" Kb)");
        going = progress->Waiter->SetText(text);
    } else {
        going = progress->Waiter->Step(std::int32_t(std::min<std::int64_t>(kilobytes, INT32_MAX)));
    }
    // A stop counts only where the plug-in allows cancelling; otherwise the answer stays 0.
    return !going && canCancel ? 1 : 0;
}

// The advanced entry is preferred because it alone takes the progress callback. The plain one is
// the fallback and downloads without a waiter.
LV_FUNCTION(FnDownloadFile)
{
    (void)run;
    const ShortStr& address = TextAt(block, 0);
    const std::wstring from = Wide(address.View());
    const std::wstring to = Wide(TextAt(block, 256).View());
    const std::wstring headers = Wide(TextAt(block, 512).View());
    bool ok = false;
    if (auto advanced = Entry<EnvDownloadFileAdvProc>("envDownloadFileAdv")) {
        // Declared before the floating-point guard, so it is destroyed after it and a leftover
        // waiter is disposed of in the program's own mode.
        TDownloadProgress progress;
        progress.Caption = LoadResString(TextDownloadCaption);
        progress.Caption.Append(' ');
        progress.Caption.Append(address.View());
        TOutsideFpuMode mode;
        ok = advanced(from.c_str(), to.c_str(), headers.c_str(), &progress,
                      DownloadProgress, OutputChannel()) != FALSE;
    } else if (auto plain = Entry<EnvDownloadFileProc>("envDownloadFile")) {
        TOutsideFpuMode mode;
        ok = plain(from.c_str(), to.c_str(), headers.c_str(), OutputChannel()) != FALSE;
    }
    return AnswerLogical(value, type, ok);
}

// The block holds three 256-byte texts and two pointers, 776 bytes in all. The two pointed-to
// strings belong to this function and are freed on every path, also when the entry is absent.
LV_FUNCTION(FnSendMail)
{
    (void)run;
    TBlock b(block, 776);
    char* mail = static_cast<char*>(b.Pointer(768));
    char* list = static_cast<char*>(b.Pointer(772));
    bool ok = false;
    if (auto send = Entry<EnvSendMailProc>("envSendMail")) {
        char folder[MAX_PATH] = {};
        // The current directory is kept so that relative paths in the program still resolve the
        // same way should the plug-in change it.
        const DWORD kept = GetCurrentDirectoryA(MAX_PATH, folder);
        const std::wstring server = Wide(TextAt(block, 0).View());
        const std::wstring sender = Wide(TextAt(block, 256).View());
        const std::wstring subject = Wide(TextAt(block, 512).View());
        const std::wstring text = mail != nullptr ? Wide(mail) : std::wstring();
        const std::wstring recipients = list != nullptr ? Wide(list) : std::wstring();
        {
            // An absent text or recipient list goes over as a null pointer, not as an empty
            // string.
            TOutsideFpuMode mode;
            ok = send(server.c_str(), sender.c_str(), mail != nullptr ? text.c_str() : nullptr,
                      list != nullptr ? recipients.c_str() : nullptr, subject.c_str(), OutputChannel()) != FALSE;
        }
        // 0 means the directory could not be read, and MAX_PATH or more that it did not fit; in
        // both cases folder holds nothing to go back to.
        if (kept > 0 && kept < MAX_PATH)
            SetCurrentDirectoryA(folder);
    }
    CStrFree(mail);
    CStrFree(list);
    return AnswerLogical(value, type, ok);
}

LV_FUNCTION(FnHttpRequest)
{
    TBlock b(block, 524);
    char* request = static_cast<char*>(b.Pointer(0));
    auto* headers = static_cast<TTextVariable*>(b.Pointer(516));
    auto* answer = static_cast<TTextVariable*>(b.Pointer(520));
    // Target and source are copies, so expanding them leaves the argument block as it was.
    ShortStr target = TextAt(block, 4);
    ShortStr source = TextAt(block, 260);
    // "*" is kept as it stands for the target only; a source of "*" would be expanded like a file
    // name.
    if (!target.Empty() && target.View() != "*" && !IsRunValueName(target))
        target = FullPath(target);
    if (!source.Empty() && !IsRunValueName(source))
        source = FullPath(source);
    bool ok = false;
    if (auto send = Entry<EnvHttpRequestProc>("envHttpRequest")) {
        // The lists have fixed numbers and may hold lines from before, so they are emptied before
        // the script's objects are copied in.
        ClearStringList(HttpHeadersList);
        ClearStringList(HttpAnswerList);
        TextObjectToStringList(headers, HttpHeadersList);
        TextObjectToStringList(answer, HttpAnswerList);
        char error[256] = {};
        {
            TOutsideFpuMode mode;
            // The run goes in as the context pointer that GetRunValue and SetRunValue cast back,
            // so the two types must stay in step.
            ok = send(request != nullptr ? request : "", target.Str().c_str(), source.Str().c_str(), HttpHeadersList,
                      HttpAnswerList, OutputChannel(), error, run, GetRunValue, FreeRunValue, SetRunValue) != FALSE;
        }
        // Ends the text within the buffer whatever the plug-in wrote there.
        error[255] = 0;
        // The answer's header lines come back to the second object.
        if (answer != nullptr)
            TextObjectFromStringList(answer, HttpAnswerList);
        // The script learns only false; the reason goes to the error log, and only if there is a
        // text and the log is on.
        if (!ok && error[0] != 0 && ErrorLogEnabled())
            WriteErrorLog(std::string("HTTP: ") + error);
        ClearStringList(HttpHeadersList);
        ClearStringList(HttpAnswerList);
    }
    CStrFree(request);
    return AnswerLogical(value, type, ok);
}

// The remote object's line count decides the number of pairs, and line i of each object forms pair
// i. The job is first added and then set to transferring.
LV_FUNCTION(FnTransferAddJob)
{
    (void)run;
    TBlock b(block, 264);
    auto* remote = static_cast<TTextVariable*>(b.Pointer(256));
    auto* local = static_cast<TTextVariable*>(b.Pointer(260));
    const std::string name = TextAt(block, 0).Str();
    std::int32_t result = MissingEntry;
    const std::int32_t count = TextObjectLineCount(remote);
    auto add = Entry<EnvBITSAddJobProc>("envBITSAddJob");
    if (add != nullptr && count > 0) {
        std::vector<TJobPair> pairs(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            ShortStr line, file;
            TextObjectLine(remote, i, line);
            TextObjectLine(local, i, file);
            CopyText(pairs[std::size_t(i)].Texts[0], line.Str());
            // Only the local name is expanded to a full path; the remote address goes as written.
            CopyText(pairs[std::size_t(i)].Texts[1], FullPath(file).Str());
        }
        TOutsideFpuMode mode;
        result = add(name.c_str(), count, &pairs.data()->Texts);
        // From here the answer is that of the state change, so a job that was added but could not
        // be started does not answer 0.
        if (result == 0) {
            auto setState = Entry<EnvBITSSetJobStateProc>("envBITSSetJobState");
            result = setState != nullptr ? setState(name.c_str(), JobTransferring) : MissingEntry;
        }
    }
    return AnswerNumber(value, type, result);
}

// The five pointers to script variables follow the name at 256, 260, 264, 268 and 272. The
// variables are written only when the plug-in answers 0 and otherwise keep their values.
LV_FUNCTION(FnTransferJobStatus)
{
    TBlock b(block, 276);
    std::int32_t result = MissingEntry;
    if (auto status = Entry<EnvBITSGetJobStatusProc>("envBITSGetJobStatus")) {
        int state = 0, filesTotal = 0, filesDone = 0;
        double bytesTotal = 0, bytesDone = 0;
        {
            TOutsideFpuMode mode;
            result = status(TextAt(block, 0).Str().c_str(), &state, &bytesTotal, &bytesDone, &filesTotal, &filesDone);
        }
        if (result == 0) {
            const long double fields[5] = {static_cast<long double>(state), bytesTotal, bytesDone,
                                           static_cast<long double>(filesTotal),
                                           static_cast<long double>(filesDone)};
            // The first refused store ends the function with false; variables already written stay
            // so.
            for (int i = 0; i < 5; ++i)
                if (!StoreNumber(run, b.Pointer(256 + std::size_t(i) * 4), fields[i]))
                    return false;
        }
    }
    return AnswerNumber(value, type, result);
}

LV_FUNCTION(FnTransferSetState)
{
    (void)run;
    TBlock b(block, 266);
    std::int32_t result = MissingEntry;
    if (auto setState = Entry<EnvBITSSetJobStateProc>("envBITSSetJobState")) {
        const long double state = std::nearbyint(b.Number(256));
        // A number outside the 32-bit range, or not a number at all, becomes 0, since converting
        // it to int would be undefined. 3000000000 gives 0.
        const int wanted = state >= INT32_MIN && state <= INT32_MAX ? int(state) : 0;
        TOutsideFpuMode mode;
        result = setState(TextAt(block, 0).Str().c_str(), wanted);
    }
    return AnswerNumber(value, type, result);
}

LV_FUNCTION(FnTransferJobFiles)
{
    (void)run;
    TBlock b(block, 264);
    auto* remote = static_cast<TTextVariable*>(b.Pointer(256));
    auto* local = static_cast<TTextVariable*>(b.Pointer(260));
    // Cleared before anything is asked, so after a failure the script finds both objects empty and
    // not the files of an earlier job.
    TextObjectClearLines(remote);
    TextObjectClearLines(local);
    std::int32_t result = MissingEntry;
    if (auto files = Entry<EnvBITSGetJobFilesProc>("envBITSGetJobFiles")) {
        const std::string name = TextAt(block, 0).Str();
        // Only the call that fills the pairs runs in the plug-in's
        // floating-point mode; the count alone does not.
        int count = 0;
        // With no buffer the entry only reports how many pairs there are.
        result = files(name.c_str(), &count, nullptr);
        if (result == 0 && count > 0) {
            std::vector<TJobPair> pairs(static_cast<std::size_t>(count));
            int size = count;
            TOutsideFpuMode mode;
            result = files(name.c_str(), &size, &pairs.data()->Texts);
            // The job may change between the two calls, so the loop is bounded by both the new
            // size and the room allocated.
            for (int i = 0; result == 0 && i < std::min(size, count); ++i) {
                const auto& pair = pairs[std::size_t(i)].Texts;
                TextObjectAddLine(remote, std::string_view(pair[0], strnlen(pair[0], 255)));
                TextObjectAddLine(local, std::string_view(pair[1], strnlen(pair[1], 255)));
            }
        }
    }
    return AnswerNumber(value, type, result);
}

// The four texts go to the variables at 256, 260, 264 and 268, and only when the plug-in answers
// 0.
LV_FUNCTION(FnTransferJobError)
{
    TBlock b(block, 272);
    std::int32_t result = MissingEntry;
    if (auto error = Entry<EnvBITSGetJobErrorProc>("envBITSGetJobError")) {
        char texts[4][256] = {};
        {
            TOutsideFpuMode mode;
            result = error(TextAt(block, 0).Str().c_str(), texts[0], texts[1], texts[2], texts[3]);
        }
        if (result == 0)
            for (int i = 0; i < 4; ++i)
                if (!StoreText(run, b.Pointer(256 + std::size_t(i) * 4), texts[i]))
                    return false;
    }
    return AnswerNumber(value, type, result);
}
