// Control words and batch steps, menu reloading, help links, the find
// tools' log and the redirection of the run logs, the output built-in and
// the element count of compiled programs' arrays.
#include "script/builtins/run_control_builtins.h"

#include <windows.h>

#include <string>

#include "accounting/typed_value.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_errors.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/print_forms.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/object_variable.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "script/runtime/value_types.h"

namespace {

constexpr UINT CommandDatabaseCheck = 196;
constexpr UINT CommandPrintWithoutDialog = 65313;
constexpr std::uint16_t TextElementCountLabel = 17509;

// Null while the hook is not installed, so callers test the handle before use.
HWND MainWindow() { return BoxWindows.MainWindowHandle ? BoxWindows.MainWindowHandle() : nullptr; }

void RequestClose(std::uint16_t code) {
    if (BuiltinHost.RequestClose)
        BuiltinHost.RequestClose(code);
}

void Restart(bool force) {
    if (BuiltinHost.RestartProgram)
        BuiltinHost.RestartProgram(force);
}

// MDI maximize and restore messages go to the MDI client window, with the child's handle in
// wParam. The client is found as the parent of the active document; without a document nothing is
// sent.
void SendActiveDocument(UINT message) {
    HWND active = BuiltinHost.ActiveDocumentWindow ? BuiltinHost.ActiveDocumentWindow() : nullptr;
    if (HWND client = active ? GetParent(active) : nullptr)
        SendMessageA(client, message, reinterpret_cast<WPARAM>(active), 0);
}

// Removes line ends in any mix from the end only: "a\r\n\n" becomes "a", while breaks inside the
// text stay.
std::string WithoutTrailingLineFeeds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The log file a call names: "log" added when it has no extension, made a
// full path; empty for the current find-tools log.
ShortStr CallLogFile(std::uint16_t flags, const ShortStr& name) {
    // The flag and a non-empty name are both required; otherwise the empty result selects the
    // current log.
    if (!(flags & PrintFileGiven) || name.Empty())
        return ShortStr();
    ShortStr file;
    DefaultFileExt(name, ShortStr("log"), file);
    ShortStr full;
    ExpandPath(file, full);
    return full;
}

}  // namespace

// Compares the word with each control word in turn and returns at the first match, so a recognised
// word never reaches the batch step at the end, even when its window or hook is absent. Case
// counts: "_close_" matches nothing here and is handed on as a batch step.
void RunControlWord(const ShortStr& word) {
    const std::string_view w = word.View();
    if (w == "_CLOSE_")
        return RequestClose(1);
    if (w == "_FORCE_CLOSE_")
        return RequestClose(7);
    if (w == "_FOREGROUND_") {
        if (HWND main = MainWindow()) {
            // Restored only when minimized, because SW_RESTORE would also shrink a maximized
            // window to its normal size.
            if (IsIconic(main))
                ShowWindow(main, SW_RESTORE);
            // Windows may refuse this when another process holds the foreground.
            SetForegroundWindow(main);
        }
        return;
    }
    if (w == "_FLASH_") {
        if (HWND main = MainWindow())
            FlashWindow(main, TRUE);
        return;
    }
    if (w == "_MDI_MAXIMIZE_")
        return SendActiveDocument(WM_MDIMAXIMIZE);
    if (w == "_MDI_RESTORE_")
        return SendActiveDocument(WM_MDIRESTORE);
    if (w == "_DBCHECK_" || w == "_PRINT_") {
        // SendMessageA returns only after the main window has handled the command, so the script
        // waits for it.
        if (HWND main = MainWindow())
            SendMessageA(main, WM_COMMAND, w == "_DBCHECK_" ? CommandDatabaseCheck : CommandPrintWithoutDialog, 0);
        return;
    }
    if (w == "_RESTART_")
        return Restart(false);
    if (w == "_FORCE_RESTART_")
        return Restart(true);
    if (w == "_SAVE_CFG_") {
        if (BuiltinHost.SaveConfiguration)
            BuiltinHost.SaveConfiguration();
        return;
    }
    if (BuiltinHost.RunBatchStep)
        BuiltinHost.RunBatchStep(word);
}

void RedirectRunLogs(const ShortStr& name) {
    if (name.Empty())
        StopDebugLog();
    else
        StartDebugLog(name);
}

// Writes a value by one of three routes: a string directly, other types below 8 through
// ValueToText, and the rest as objects with up to two outputs. The log file is worked out once, so
// both outputs of an object go to the same place.
void PrintValue(TScriptContext* run, std::uint16_t flags, const ShortStr& logName, const ValueBuffer& value,
                ValueType type) {
    const ShortStr file = CallLogFile(flags, logName);
    if (type == TypeString) {
        ScriptOutputText(run, value.Text.Str().c_str(), flags, file);
        return;
    }
    // Types from 8 upwards carry an object pointer in the value, which ValueToText is not given
    // here.
    if (type < 8) {
        ShortStr text;
        ValueToText(value, type, text);
        ScriptOutputText(run, text.Str().c_str(), flags, file);
        return;
    }
    // The type name goes out before the pointer is tested, so a null object still leaves a line
    // showing its type.
    ScriptOutputText(run, ValueTypeName(type).Str().c_str(), flags, file);
    auto* object = static_cast<TObjectVariable*>(value.Object());
    if (!object)
        return;
    // A description made up only of line ends becomes empty here and is then not written at all.
    const std::string description = WithoutTrailingLineFeeds(object->ToText(flags & PrintDetailed));
    if (!description.empty())
        ScriptOutputText(run, description.c_str(), flags, file);
}

std::string ArrayText(TArrayVariable* array) {
    // Settle runs before the count is taken, so the count and the loop below both see the array as
    // it leaves it.
    if (array && array->Elements)
        array->Settle();
    // A null array or one without elements counts as 0, and the result is then just the label
    // line.
    const std::int32_t count = array && array->Elements ? array->Elements->Count : 0;
    std::string text = LoadResString(TextElementCountLabel).Str() + ": " + std::to_string(count);
    for (std::int32_t i = 0; i < count; ++i) {
        TTypedValue* element = array->Elements->At(i);
        ValueBuffer value;
        ValueType type = TypeNone;
        element->GetValue(value, type);
        ShortStr shown;
        // Objects inside an array are shown by type name alone; unlike in PrintValue, their own
        // description is not added.
        if (type == TypeString)
            shown = value.Text;
        else if (type < 8)
            ValueToText(value, type, shown);
        else
            shown = ValueTypeName(type);
        // The break is put before each element, so none follows the last one. An element named A
        // holding the text x adds a line "A -> x".
        text += "\n" + std::string(element->NameView()) + " -> " + shown.Str();
    }
    return text;
}

LV_PROCEDURE(ProcControlCommand) {
    (void)run;
    RunControlWord(TBlock(block, 256).Text(0));
    return true;
}

LV_PROCEDURE(ProcReloadMenus) {
    (void)run;
    (void)block;
    if (BuiltinHost.ReloadMenus)
        BuiltinHost.ReloadMenus();
    return true;
}

// Accepts its argument and does nothing, so a script using it simply carries on.
LV_PROCEDURE(ProcIgnoreText) {
    (void)run;
    (void)block;
    return true;
}

LV_PROCEDURE(ProcHelpLink) {
    (void)run;
    if (BuiltinHost.OpenHelpLink)
        BuiltinHost.OpenHelpLink(TBlock(block, 256).Text(0));
    return true;
}

LV_PROCEDURE(ProcSetFindLog) {
    (void)run;
    if (ScriptHost.SetFindLogName)
        ScriptHost.SetFindLogName(TBlock(block, 256).Text(0));
    return true;
}

LV_PROCEDURE(ProcRedirectLogs) {
    (void)run;
    RedirectRunLogs(TBlock(block, 256).Text(0));
    return true;
}

// Block layout: flags at 0 (low byte first), log name at 2, array mark at 258, value type at 259
// and the value at 260. The two 256-byte areas account for the size: 2 + 256 = 258 and 260 + 256 =
// 516.
LV_PROCEDURE(ProcPrint) {
    const TBlock b(block, 516);
    const std::uint16_t flags = std::uint16_t(b.Byte(0) | (b.Byte(1) << 8));
    const ShortStr logName = b.Text(2);
    if (b.Byte(258) != 0) {
        // The array reference follows in the code in every run mode.
        auto* module = dynamic_cast<TRunModule*>(run);
        // Read before the run mode is tested, so the reference is consumed even when nothing is
        // printed; left unread, it would still be lying in the code for whatever reads next.
        TArrayVariable* array = module ? ReadArrayOperand(module) : nullptr;
        // A missing array or another run mode prints nothing and still counts as success.
        if (array && run->GetRunMode() == RunModeProgram)
            ScriptOutputText(run, WithoutTrailingLineFeeds(ArrayText(array)).c_str(), flags,
                             CallLogFile(flags, logName));
        return true;
    }
    ValueBuffer value;
    b.GetValue(260, value);
    PrintValue(run, flags, logName, value, b.Byte(259));
    return true;
}

// Answers the element count of the array whose reference follows in the code. Outside a running
// program it reports an error and fails, where ProcPrint stays quiet.
LV_FUNCTION(FnElementCount) {
    (void)block;
    auto* module = dynamic_cast<TRunModule*>(run);
    if (!module || run->GetRunMode() != RunModeProgram) {
        ReportRuntimeError(run, LoadResString(TextElementCountNotCompiled));
        return false;
    }
    TArrayVariable* array = ReadArrayOperand(module);
    // Fails without adding a message of its own when no array could be read.
    if (!array)
        return false;
    // An array that has no element list yet answers 0 rather than failing.
    return AnswerNumber(value, type, array->Elements ? array->Elements->Count : 0);
}
