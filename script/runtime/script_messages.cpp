// Script messages: creation, routing to the list and the logs, run sets and
// the texts of the message window.
#include "script/runtime/script_messages.h"

#include <cstring>

#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_module.h"

// Turns report calls into heap messages, files them in one program-wide list, and builds the texts
// that a message window and the logs show for them. A report passes through Report, which creates
// the message, lets the module stamp its source position and hands it to RouteScriptMessage; there
// it is swallowed during quiet collection, or appended, shown and logged. ClearModuleMessages must
// come before a run, because it sets FirstNew, the index from which ShowRunErrors and the other
// queries look. The list, window hooks, quiet state and batch flags are globals shared by all
// callers.
TMessageWindowHooks MessageWindowHooks;
TMessageCollectState MessageCollectState;
TBatchRoutingFlags BatchRoutingFlags;

namespace {

constexpr std::uint16_t TextNoNewMessage = 22071;
constexpr std::uint16_t TextWindowCaption = 22016;
constexpr std::uint16_t TextNoMessages = 22019;
constexpr std::uint16_t TextSeverityNames = 22020;  // 22020 to 22024 by severity
constexpr std::uint16_t TextRunModeNames = 22025;   // 22026 to 22028 by run mode

void ReloadWindow()
{
    if (MessageWindowHooks.Reload != nullptr)
        MessageWindowHooks.Reload();
}

// The name part of the file text (before ";", without folders).
ShortStr FileNamePart(const TScriptMessage& message)
{
    std::string_view file = message.FileView();
    // Without a ";" find gives npos, and substr then keeps the whole text.
    file = file.substr(0, file.find(';'));
    ShortStr name;
    ExtractNamePart(ShortStr(file), name);
    return name;
}

// The part of the file text after ";".
std::string_view ElementPart(const TScriptMessage& message)
{
    // The returned view points into the message's own FileText, so it must not outlive the
    // message.
    const std::string_view file = message.FileView();
    const size_t semicolon = file.find(';');
    return semicolon == std::string_view::npos ? std::string_view() : file.substr(semicolon + 1);
}

// "(" column "," line ")" or "(" column "-" element ")".
std::string PositionInBrackets(const TScriptMessage& message)
{
    std::string text = "(" + std::to_string(message.Column);
    if (message.Line > 0)
        text += "," + std::to_string(message.Line);
    else
        text += "-" + std::string(ElementPart(message));
    return text + ")";
}

// At most one log gets the message: the debug log goes first, then batch mode decides, then the
// error log. Batch mode without CompileLog writes nothing, even when the error log is enabled.
// LogKind changes only when a log is written, so it names the last one used since
// ClearModuleMessages reset it.
void LogMessage(TScriptMessage& message)
{
    TScriptMessageList& list = ScriptMessages();
    if (DebugLogActive()) {
        WriteMessageLog(DebugLogPath(), message);
        list.LogKind = LogKindDebug;
    } else if (BatchRoutingFlags.BatchMode) {
        if (BatchRoutingFlags.CompileLog) {
            WriteMessageLog(ShortStr("compile.log"), message);
            list.LogKind = LogKindCompile;
        }
    } else if (ErrorLogEnabled()) {
        WriteMessageLog(ShortStr("error.log"), message);
        list.LogKind = LogKindError;
    }
}

void Report(TScriptContext* module, const char* text, std::uint8_t severity)
{
    char buffer[256] = {};
    // The limit of 255 leaves the last byte of the zeroed buffer as terminator; longer text is
    // cut.
    CStrCopyMax(buffer, text, 255);
    TScriptMessage* message = TScriptMessage::Create(buffer, severity);
    if (message == nullptr)
        return;
    // The position has to be filled in before routing, because routing logs the message at once
    // and may already free it.
    if (module != nullptr)
        module->AddMessage(message);
    // After true the message belongs to the list or is already freed by quiet collection, so it
    // must not be touched again. Only false leaves it to be freed here.
    if (!RouteScriptMessage(module, message))
        DisposeObject(message);
}

}  // namespace

TScriptMessage* TScriptMessage::Create(const char* text, std::uint8_t severity)
{
    auto* message = new (std::nothrow) TScriptMessage;
    if (message == nullptr)
        return nullptr;
    message->Text = CStrDuplicate(text ? text : "");
    message->Severity = severity;
    ShortStr stamp;
    LogTimeStamp(stamp);
    message->TimeText = NewHeapStr(stamp.View());
    // A message lacking either string is given up. The return below relies on DisposeObject
    // resetting the pointer, so that the caller gets nullptr.
    if (message->Text == nullptr || message->TimeText == nullptr)
        DisposeObject(message);
    return message;
}

// Also runs for a half-built message from Create, where one of the strings may still be null.
TScriptMessage::~TScriptMessage() noexcept(false)
{
    CStrFree(Text);
    DisposeHeapStr(FileText);
    DisposeHeapStr(TimeText);
}

TScriptMessageList& ScriptMessages()
{
    // Built on first use, so a report made during start-up does not depend on the order in which
    // globals are initialised.
    static TScriptMessageList list;
    return list;
}

// Resets FirstNew along with the list, since an index into the freed messages would point past the
// end. The window is not told here; ClearModuleMessages reloads it itself afterwards.
void ClearScriptMessages()
{
    TScriptMessageList& list = ScriptMessages();
    for (TScriptMessage*& message : list.Messages)
        DisposeObject(message);
    list.Messages.clear();
    list.FirstNew = 0;
}

// True also guarantees that Open is filled, which is why RouteScriptMessage and ShowRunErrors call
// it without a check of their own.
bool MessageWindowAvailable()
{
    return MessageWindowHooks.Open != nullptr && ScriptHost.MainWindowExists != nullptr && ScriptHost.MainWindowExists();
}

// MessageSeen starts false for each collection. Read it before ClearErrorListActive, which resets
// both fields.
void SetErrorListActive()
{
    MessageCollectState.Quiet = true;
    MessageCollectState.MessageSeen = false;
}

void ClearErrorListActive() { MessageCollectState = TMessageCollectState(); }

void ResetBatchRouting()
{
    ClearErrorListActive();
    BatchRoutingFlags = TBatchRoutingFlags();
}

void ReportNote(TScriptContext* module, const ShortStr& text) { ReportMessage(module, text, SeverityNote); }
void ReportCompileError(TScriptContext* module, const ShortStr& text) { ReportMessage(module, text, SeverityCompileError); }
void ReportFatalError(TScriptContext* module, const ShortStr& text) { ReportMessage(module, text, SeverityFatal); }
void ReportRuntimeError(TScriptContext* module, const ShortStr& text) { ReportMessage(module, text, SeverityRuntimeError); }
void ReportRuntimeErrorText(TScriptContext* module, const char* text) { ReportMessageText(module, text, SeverityRuntimeError); }

void ReportMessage(TScriptContext* module, const ShortStr& text, std::uint8_t severity)
{
    Report(module, text.Str().c_str(), severity);
}

void ReportMessageText(TScriptContext* module, const char* text, std::uint8_t severity)
{
    Report(module, text, severity);
}

void ReportNoteNoModule(const ShortStr& text) { ReportMessage(nullptr, text, SeverityNote); }
void ReportFatalNoModule(const ShortStr& text) { ReportMessage(nullptr, text, SeverityFatal); }
// Despite the general name this reports with run-time error severity, so the message counts as
// serious.
void ReportMessageNoModule(const ShortStr& text) { ReportMessage(nullptr, text, SeverityRuntimeError); }

void ReportProgramFailure(TRootObject* owner, const ShortStr& text)
{
    // During quiet collection routing would swallow the message, so the box is used then even when
    // the window is available.
    if (MessageWindowAvailable() && !MessageCollectState.Quiet) {
        ReportFatalNoModule(text);
        return;
    }
    ShowErrorBox(owner, text.View());
}

bool RouteScriptMessage(TScriptContext* module, TScriptMessage* message)
{
    if (message == nullptr)
        return false;
    // Quiet collection frees the message and still answers true, as the caller must not free it a
    // second time.
    if (MessageCollectState.Quiet) {
        MessageCollectState.MessageSeen = true;
        DisposeObject(message);
        return true;
    }
    // The list keeps the message even when no window can show it, so that
    // batch runs and tests lose nothing.
    if (MessageWindowAvailable())
        MessageWindowHooks.Open(true);
    TScriptMessageList& list = ScriptMessages();
    try {
        list.Messages.push_back(message);
    } catch (...) {
        // Nothing was stored, so the message stays with the caller, which frees it.
        return false;
    }
    // Without a module the list keeps the run mode and title of the last module that reported or
    // was cleared.
    if (module != nullptr) {
        list.RunMode = module->GetRunMode();
        ShortStr name;
        GetModuleName(module, name);
        if (!name.Empty())
            list.TitleSuffix = name;
    }
    ReloadWindow();
    LogMessage(*message);
    return true;
}

void ClearModuleMessages(TScriptContext* module)
{
    // Done before the KeepWindow test, so that a new run ends quiet collection even when the
    // message set is kept.
    ClearErrorListActive();
    if (BatchRoutingFlags.KeepWindow)
        return;
    TScriptMessageList& list = ScriptMessages();
    ModuleNameOrDefault(module, list.TitleSuffix);
    list.RunMode = RunModeNone;
    list.LogKind = LogKindNone;
    // When messages are kept, FirstNew moves to the end of the list: with 3 old messages it
    // becomes 3, and the next report, at index 3, is the first new one.
    if ((GeneralOptions() & GeneralKeepMessages) == 0)
        ClearScriptMessages();
    else
        list.FirstNew = static_cast<std::int32_t>(list.Messages.size());
    list.RunMode = module ? module->GetRunMode() : RunModeNone;
    ReloadWindow();
}

bool ShowRunErrors(TScriptContext* module)
{
    TScriptMessageList& list = ScriptMessages();
    if (HasNoSeriousNewMessage())
        return false;
    const bool windowShown = MessageWindowAvailable();
    // An available window that is not open at the moment makes the answer false, although serious
    // messages exist.
    if (windowShown && MessageWindowHooks.Find != nullptr && !MessageWindowHooks.Find())
        return false;
    // The source shown is that of the first new message, which may be a note standing before the
    // serious one. The size test guards the index.
    if ((GeneralOptions() & GeneralShowErrorSource) && (module == nullptr || module->MayShowErrorSource()) &&
        MessageWindowHooks.ShowSource != nullptr && list.FirstNew < std::int32_t(list.Messages.size()))
        MessageWindowHooks.ShowSource(*list.Messages[size_t(list.FirstNew)]);
    if (windowShown && MessageWindowHooks.Open(true)) {
        const bool focused = MessageWindowHooks.HasFocus != nullptr && MessageWindowHooks.HasFocus();
        const bool modal = MessageWindowHooks.MainWindowDisabled != nullptr && MessageWindowHooks.MainWindowDisabled();
        // A modal dialog keeps the user from the message window, so the text is repeated in a box.
        // A missing HasFocus hook counts as no focus, a missing MainWindowDisabled hook as no
        // dialog.
        if (!focused && modal) {
            ShortStr text;
            FirstNewMessageText(text);
            ShowErrorBox(GetRunOwnerRecord(module), text.View());
        }
    }
    return true;
}

void ShowSelectedMessageSource(TScriptContext* module)
{
    TScriptMessageList& list = ScriptMessages();
    // As after a run, only when the user's options ask for the source.
    if ((GeneralOptions() & GeneralShowErrorSource) == 0 || !MessageWindowAvailable() ||
        MessageWindowHooks.ShowSource == nullptr || HasNoSeriousNewMessage() ||
        list.FirstNew >= std::int32_t(list.Messages.size()) || (module != nullptr && !module->MayShowErrorSource()))
        return;
    MessageWindowHooks.ShowSource(*list.Messages[size_t(list.FirstNew)]);
}

void FirstNewMessageText(ShortStr& out)
{
    TScriptMessageList& list = ScriptMessages();
    if (list.FirstNew < std::int32_t(list.Messages.size()))
        out = ShortStr(list.Messages[size_t(list.FirstNew)]->TextView());
    else
        LoadResString(TextNoNewMessage, out);
}

bool HasNoSeriousNewMessage()
{
    TScriptMessageList& list = ScriptMessages();
    // When nothing was added since FirstNew the loop does not run, and the answer is true.
    for (size_t i = size_t(list.FirstNew); i < list.Messages.size(); ++i)
        if (IsSeriousSeverity(list.Messages[i]->Severity))
            return false;
    return true;
}

void MessagePositionText(const TScriptMessage& message, ShortStr& out)
{
    out = ShortStr();
    if (message.FileView().empty()) {
        // A message without a file but with a position is shown under the list's title; without
        // either the text stays empty.
        if (message.Line != 0 || message.Column != 0)
            out = ScriptMessages().TitleSuffix;
        return;
    }
    out = UpperShort(FileNamePart(message));
    if (message.Column > 0) {
        out.Append(" :");
        out.Append(PositionInBrackets(message));
    }
}

std::string MessageLogLine(const TScriptMessage& message)
{
    std::string line;
    // Only notes get their severity name in front; errors start directly with their text.
    if (message.Severity == SeverityNote0 || message.Severity == SeverityNote)
        line = LoadResString(std::uint16_t(TextSeverityNames + message.Severity)).Str() + ": ";
    line += message.TextView();
    if (!message.FileView().empty())
        line += ", \"" + FileNamePart(message).Str() + "\"";
    if (message.Column > 0 || message.Line > 0)
        line += ": " + PositionInBrackets(message);
    return line;
}

std::uint32_t MessageRowAttribute(const TScriptMessage& message)
{
    if (message.Severity == SeverityCompileError || message.Severity == SeverityRuntimeError)
        return 0x100000;
    return message.Severity == SeverityFatal ? 0x200000 : 0;
}

void MessageStatusText(const TScriptMessage* message, ShortStr& out)
{
    // Severities above 4 share the last name, so 3 loads text 22023 while 4 and 9 both load 22024.
    if (message == nullptr)
        LoadResString(TextNoMessages, out);
    else
        LoadResString(std::uint16_t(TextSeverityNames + (message->Severity <= 4 ? message->Severity : 4)), out);
}

void MessageRunModeText(ShortStr& out)
{
    out = ShortStr();
    const std::uint8_t mode = ScriptMessages().RunMode;
    // A mode outside the range leaves the text empty; mode 2 loads text 22027.
    if (mode >= RunModeInterpreter && mode <= RunModeProgram)
        LoadResString(std::uint16_t(TextRunModeNames + mode), out);
}

void MessageWindowCaption(ShortStr& out)
{
    out = LoadResString(TextWindowCaption);
    out.Append(" - ");
    out.Append(ScriptMessages().TitleSuffix.View());
}
