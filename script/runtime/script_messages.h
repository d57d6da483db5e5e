// Script messages: every compile error, run-time error and note of the
// script language becomes a TScriptMessage. Reports go into the program-wide
// message list (the model of the script message window, settings section
// "ErrorWin"), are written to a log, and name the source position they come
// from. The list exists without any window, so batch runs and tests read
// the messages from it; a message window, when the program has one, is told
// through MessageWindowHooks and shows the same list.
//
// Severities: 0 and 1 notes, 2 compile error, 3 fatal error, 4 run-time
// error; 2 to 4 are serious.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/root_object.h"
#include "core/short_str.h"

class TScriptContext;

enum : std::uint8_t {
    SeverityNote0 = 0,
    SeverityNote = 1,
    SeverityCompileError = 2,
    SeverityFatal = 3,
    SeverityRuntimeError = 4,
};
constexpr bool IsSeriousSeverity(std::uint8_t severity) { return severity > SeverityNote; }

// Log kinds the messages went to.
enum : std::uint8_t {
    LogKindNone = 0,
    LogKindError = 1,
    LogKindCompile = 2,
    LogKindDebug = 3,
};

class TScriptMessage : public TRootObject {
public:
    char* Text = nullptr;        // owned CStr
    HeapStr FileText = nullptr;  // file name, or file name ";" element name
    std::int32_t Line = 0;
    std::int32_t Column = 0;
    std::uint8_t Severity = 0;
    HeapStr TimeText = nullptr;  // time stamp of creation

    // nullptr when memory is short.
    static TScriptMessage* Create(const char* text, std::uint8_t severity);
    ~TScriptMessage() noexcept(false) override;

    std::string_view TextView() const { return Text ? std::string_view(Text) : std::string_view(); }
    std::string_view FileView() const { return HeapStrView(FileText); }
};

// The program-wide message list and the state of its window.
struct TScriptMessageList {
    std::vector<TScriptMessage*> Messages;  // owned
    ShortStr TitleSuffix;
    std::uint8_t RunMode = 0;
    std::int32_t FirstNew = 0;
    std::uint8_t LogKind = LogKindNone;
};
TScriptMessageList& ScriptMessages();
// Frees every message (the window's clear command).
void ClearScriptMessages();

// The message window, when the program shows one.
struct TMessageWindowHooks {
    // Creates or finds the window (activate: restore and bring it to the
    // front); false when there is none and none can be made.
    bool (*Open)(bool activate) = nullptr;
    // True when the window exists (found without activating it).
    bool (*Find)() = nullptr;
    // The list changed: the window reloads its rows and caption.
    void (*Reload)() = nullptr;
    // True when the window has the focus; ShowRunErrors shows a box otherwise
    // while a modal dialog runs.
    bool (*HasFocus)() = nullptr;
    bool (*MainWindowDisabled)() = nullptr;
    // Opens the editor at the source position of a message.
    void (*ShowSource)(const TScriptMessage& message) = nullptr;
};
extern TMessageWindowHooks MessageWindowHooks;
// The message window points at the source of its selected message (the
// first new one), when the window is there, the run left a message and the
// options ask for error sources.
void ShowSelectedMessageSource(TScriptContext* module);
// The program shows its messages in the window: its hooks are filled and
// its main window exists (not in batch runs, early start-up or after the
// main window closed).
bool MessageWindowAvailable();

// Quiet collection: tried code reports nothing, it only notes that it would
// have.
struct TMessageCollectState {
    bool Quiet = false;
    bool MessageSeen = false;
};
extern TMessageCollectState MessageCollectState;
void SetErrorListActive();
void ClearErrorListActive();

// Set and restored around batch compilation.
struct TBatchRoutingFlags {
    bool KeepWindow = false;
    bool BatchMode = false;
    bool CompileLog = false;
};
extern TBatchRoutingFlags BatchRoutingFlags;
void ResetBatchRouting();

// Reports; module may be nullptr (then the message carries no position).
void ReportNote(TScriptContext* module, const ShortStr& text);
void ReportCompileError(TScriptContext* module, const ShortStr& text);
void ReportFatalError(TScriptContext* module, const ShortStr& text);
void ReportRuntimeError(TScriptContext* module, const ShortStr& text);
void ReportRuntimeErrorText(TScriptContext* module, const char* text);
void ReportMessage(TScriptContext* module, const ShortStr& text, std::uint8_t severity);
void ReportMessageText(TScriptContext* module, const char* text, std::uint8_t severity);
void ReportNoteNoModule(const ShortStr& text);
void ReportFatalNoModule(const ShortStr& text);
void ReportMessageNoModule(const ShortStr& text);
// A failed start or call of a program, said once: in the message window
// when the program shows one (runs started from outside then end without
// anyone answering a box), else in an error box over the owner.
void ReportProgramFailure(TRootObject* owner, const ShortStr& text);
// Hands a completed message to the list and the logs; false when it was not
// taken (the caller frees it then).
bool RouteScriptMessage(TScriptContext* module, TScriptMessage* message);

// Starts a run's message set.
void ClearModuleMessages(TScriptContext* module);
// After a failed run: true when the run left serious messages and the
// window shows them (without a window program: when it left them).
bool ShowRunErrors(TScriptContext* module);
// The text of the first new message, or text 22071.
void FirstNewMessageText(ShortStr& out);
// True when no message from the first new one on is serious.
bool HasNoSeriousNewMessage();

// The position column of the window: "SALES.BLW :(12-TOTAL)",
// "MAIN.LVL :(3,27)".
void MessagePositionText(const TScriptMessage& message, ShortStr& out);
// The log line (without time stamp) of a message.
std::string MessageLogLine(const TScriptMessage& message);
// Row attribute of the window: 0x100000 for severity 2 and 4, 0x200000 for
// 3, else 0.
std::uint32_t MessageRowAttribute(const TScriptMessage& message);
// The window's status text of a row (nullptr: the list is empty).
void MessageStatusText(const TScriptMessage* message, ShortStr& out);
// The pane of the run mode the messages came from (empty when none).
void MessageRunModeText(ShortStr& out);
// The window caption: text 22016 + " - " + the title suffix.
void MessageWindowCaption(ShortStr& out);
