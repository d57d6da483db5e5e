// Environment values by key, process environment variables, registry
// values, the keyed getter, setter and list writer, new GUIDs and the
// edition texts. None of them stops the run: what is missing answers empty
// or false.
#include "script/builtins/environment_builtins.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/clipboard_stream.h"
#include "core/guid_text.h"
#include "core/message_box.h"
#include "core/number_text.h"
#include "core/text_ops.h"
#include "core/res_text.h"
#include "outside/lvplug8/lvplug8.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/builtin_results.h"
#include "script/builtins/process_builtins.h"
#include "script/builtins/xml_api.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/record_scope.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_module.h"
#include "script/runtime/system_variables.h"
#include "script/runtime/text_lines.h"
#include "ui/record_item.h"

bool TypicalOpCompleted = false;

namespace {

// Resource ids of key words. The clipboard word is matched exactly as typed, while the others go
// through TrimmedLower before comparison.
constexpr std::uint16_t TextActiveWindowCaption = 17467;
constexpr std::uint16_t TextClipboardKey = 17517;
constexpr std::uint16_t TextTypicalOpCompletedKey = 17524;
constexpr std::uint16_t TextListToggleKey = 17532;
constexpr std::uint16_t TextDialogConfirmedKey = 17553;
constexpr std::uint16_t TextListChoiceKey = 17561;
// The plug-in's string list used for "kb_layouts". The filling entry takes this number cast to a
// pointer, while the string-list entries take it as a plain number.
constexpr DWORD_PTR KeyboardLayoutsList = 501;

// Calls the Enter hook on construction and Leave on destruction, so a plug-in call stays paired
// with its Leave on whichever way the block is left. The callers open a small scope around the
// call so that Leave runs before the answer is processed. Either hook may be null.
struct TFpuBracket {
    TFpuBracket() { if (PluginFpuHooks.Enter) PluginFpuHooks.Enter(); }
    ~TFpuBracket() { if (PluginFpuHooks.Leave) PluginFpuHooks.Leave(); }
};

// The entry is looked up by name on each use and may come back null, so callers test it before
// calling. The cast is unchecked: Proc must match the signature of the named entry.
template <class Proc>
Proc Entry(const char* name) {
    return reinterpret_cast<Proc>(ScriptPluginEntry(name));
}

std::string TrimmedLower(std::string_view text) { return LowerShort(TrimShort(ShortStr(text))).Str(); }

// A key whose word comes from the locale module, compared as typed keys are.
bool IsLocalizedKey(const std::string& name, std::uint16_t id) {
    // The name must already have been through TrimmedLower, since only the resource word is
    // normalised here. A missing or blank resource matches nothing; without that test an empty key
    // would hit it.
    const std::string key = TrimmedLower(LoadResString(id).View());
    return !key.empty() && name == key;
}

ShortStr YesNo(bool flag) {
    ShortStr word;
    LogicalWord(flag, word);
    return word;
}

// Pads to eight digits, so 0x1A2B gives "00001A2B". The cast keeps the low 32 bits of the handle.
std::string Hex8(std::uintptr_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(n));
    return text;
}

// The plug-in's last HTTP answer: 0 status, 1 response code, 2 error text.
ShortStr HttpLastError(int part) {
    // The plug-in fills all three results in one call and the part picks one of them afterwards. A
    // missing entry or a refused call gives an empty text, which differs from a status of "0".
    auto entry = Entry<EnvHttpGetLastErrorProc>("envHttpGetLastError");
    if (!entry)
        return ShortStr();
    int status = 0, response = 0;
    char error[256] = {};
    BOOL ok;
    {
        TFpuBracket bracket;
        ok = entry(&status, &response, error);
    }
    if (!ok)
        return ShortStr();
    // Guarantees a terminator before the buffer is read as a C string, even if the plug-in filled
    // all 256 bytes.
    error[255] = 0;
    if (part == 2)
        return ShortStr(static_cast<const char*>(error));
    return ShortStr(std::to_string(part == 0 ? status : response));
}

// The name is free but the signature is not: the entry is always called as an EnvGetAuxStrProc,
// with two numbers and a buffer of 256 bytes.
ShortStr PluginText(const char* name, int first, int second) {
    auto entry = Entry<EnvGetAuxStrProc>(name);
    char buffer[256] = {};
    if (!entry)
        return ShortStr();
    BOOL ok;
    {
        TFpuBracket bracket;
        ok = entry(first, second, buffer);
    }
    buffer[255] = 0;
    return ok ? ShortStr(static_cast<const char*>(buffer)) : ShortStr();
}

ShortStr DefaultPrinter() {
    auto entry = Entry<EnvPrnGetSysDefaultPrinterNameProc>("envPrnGetSysDefaultPrinterName");
    char buffer[256] = {};
    if (!entry)
        return ShortStr();
    BOOL ok;
    {
        TFpuBracket bracket;
        ok = entry(buffer);
    }
    buffer[255] = 0;
    return ok ? ShortStr(static_cast<const char*>(buffer)) : ShortStr();
}

// Takes the digits that follow "block" in a key. Text that is no number answers empty without
// calling the plug-in.
ShortStr BlockName(std::string_view number) {
    std::int32_t index = 0;
    auto entry = Entry<EnvGetBlockNameProc>("envGetBlockName");
    if (!entry || !TextToInt(ShortStr(number), index))
        return ShortStr();
    char buffer[256] = {};
    BOOL ok;
    {
        TFpuBracket bracket;
        ok = entry(index, buffer);
    }
    buffer[255] = 0;
    return ok ? ShortStr(static_cast<const char*>(buffer)) : ShortStr();
}

// The hook answers in text, and anything but exactly "true" counts as false, as does a hook that
// is not installed.
bool SysInfoTrue(int code) {
    return BuiltinHost.SysInfo && BuiltinHost.SysInfo(code, ShortStr()).View() == "true";
}

HWND MainWindow() { return BoxWindows.MainWindowHandle ? BoxWindows.MainWindowHandle() : nullptr; }

// Joins without separators: the lines "ab" and "cd" become "abcd". Both the clipboard and the
// editor insertion receive text built this way.
std::string JoinedLines(TTextVariable* lines) {
    std::string text;
    for (const std::string& line : lines->Lines)
        text += line;
    return text;
}

// The window that takes inserted texts: the run owner's.
HWND RunEditorWindow(TScriptContext* run) {
    // Null when there is no run, no owner record or no installed window hook; InsertRunText turns
    // that into false.
    TRootObject* owner = run ? GetRunOwnerRecord(run) : nullptr;
    return owner && ScriptHost.OwnerWindowHandle ? reinterpret_cast<HWND>(ScriptHost.OwnerWindowHandle(owner))
                                                 : nullptr;
}

}  // namespace

// SendMessageA returns after the window has handled the message, so the text needs to live just
// for this call. PutKeyedList relies on that when it passes the buffer of a temporary string; a
// posted message would leave a dangling pointer.
bool InsertRunText(TScriptContext* run, const char* text) {
    HWND editor = RunEditorWindow(run);
    return editor && text && SendMessageA(editor, InsertTextMessage, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

// The order of the tests decides who wins. The run's variables see the key as typed; after that
// the trimmed lower-case name is used. "exe" comes before the ProgramValue hook, so the hook
// cannot replace it, but it can take over any key tested further down. New literals compared with
// name must be in lower case.
ShortStr EnvironmentValue(TScriptContext* run, const ShortStr& key) {
    ShortStr answer;
    if (run && GetSystemVariable(run, key, answer))
        return answer;
    const std::string name = TrimmedLower(key.View());
    if (name == "exe") {
        char path[MAX_PATH + 1] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        // Cuts the path to the 255 characters a ShortStr can hold.
        path[255] = 0;
        return ShortStr(static_cast<const char*>(path));
    }
    if (BuiltinHost.ProgramValue && BuiltinHost.ProgramValue(name, answer))
        return answer;
    if (name == "bde")
        return YesNo(true);
    // The key word comes from the resources, so it is compared at run time. No active document
    // window, or one without a title, answers empty.
    if (const std::string caption = TrimmedLower(LoadResString(TextActiveWindowCaption).View());
        !caption.empty() && name == caption) {
        HWND active = BuiltinHost.ActiveDocumentWindow ? BuiltinHost.ActiveDocumentWindow() : nullptr;
        char text[256] = {};
        if (active)
            GetWindowTextA(active, text, sizeof text);
        return ShortStr(static_cast<const char*>(text));
    }
    if (name == "http_code")
        return HttpLastError(0);
    if (name == "http_response")
        return HttpLastError(1);
    if (name == "http_error")
        return HttpLastError(2);
    if (name == "local_time") {
        LogTimeStamp(answer);
        std::string text = answer.Str();
        // The time stamp is shared with the logs and may end in blanks, which are removed for the
        // script.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return ShortStr(text);
    }
    if (name == "hwnd_main_dec" || name == "hwnd_main_hex" || name == "hwnd_popup_dec" ||
        name == "hwnd_popup_hex") {
        HWND window = MainWindow();
        // GetLastActivePopup hands back the main window itself when it has no active popup, so the
        // popup keys then equal the main ones.
        if (window && name.compare(0, 10, "hwnd_popup") == 0)
            window = GetLastActivePopup(window);
        const auto handle = reinterpret_cast<std::uintptr_t>(window);
        // Of the four names accepted above, those ending in "hex" have 'x' as last letter and
        // those ending in "dec" have 'c'. Without a main window the answers are "00000000" and
        // "0", not empty texts.
        return ShortStr(name.back() == 'x' ? Hex8(handle) : std::to_string(handle));
    }
    if (name == "process_id")
        return ShortStr(std::to_string(GetCurrentProcessId()));
    if (name == "last_child_process_id")
        return ShortStr(std::to_string(LastChildProcessId));
    if (name == "custom_dlg_action")
        return CustomDialogActionWord(GetCustomDialogAction());
    if (name == "cur_kb_layout")
        return PluginText("envGetAuxStr", 1, 0);
    if (name == "def_printer")
        return DefaultPrinter();
    if (name == "process_admin")
        return YesNo(SysInfoTrue(7));
    if (name == "user_admin")
        return YesNo(SysInfoTrue(8));
    if (name == "elevation_required")
        return YesNo(SysInfoTrue(9));
    if (name == "under_wine")
        return YesNo(SysInfoTrue(10));
    // "block12" passes "12" to BlockName. The length test lets a bare "block" fall through, while
    // any longer key with this prefix is answered here, so a new key beginning with "block" must
    // be tested earlier.
    if (name.size() > 5 && name.compare(0, 5, "block") == 0)
        return BlockName(std::string_view(name).substr(5));
    if (name == "cur_printer")
        return BuiltinHost.CurrentPrinter ? BuiltinHost.CurrentPrinter() : ShortStr();
    if (IsLocalizedKey(name, TextTypicalOpCompletedKey))
        return YesNo(TypicalOpCompleted);
    if (IsLocalizedKey(name, TextDialogConfirmedKey))
        return YesNo(LastDialogAnswer() != 0);
    if (IsLocalizedKey(name, TextListToggleKey))
        return YesNo(RememberedToggle());
    if (IsLocalizedKey(name, TextListChoiceKey))
        return ShortStr(RememberedItemText());
    if (name == "next_field")
        return ScopeNextField();
    return ShortStr();
}

// Reads one value and answers empty for every failure, so a caller cannot tell a missing key from
// an empty text.
ShortStr RegistryValueText(const ShortStr& root, const ShortStr& path, const ShortStr& valueName) {
    static const struct {
        const char* Name;
        HKEY Key;
    } kRoots[] = {{"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                  {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
                  {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                  {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                  {"HKEY_USERS", HKEY_USERS}};
    // The default stays in force unless a full root name matches with its exact case; "hkey_users"
    // therefore reads from HKEY_LOCAL_MACHINE.
    HKEY base = HKEY_LOCAL_MACHINE;
    for (const auto& r : kRoots)
        if (root.View() == r.Name)
            base = r.Key;
    char keyPath[256], name[256];
    ShortToCStr(keyPath, path);
    ShortToCStr(name, valueName);
    HKEY key = nullptr;
    if (RegOpenKeyExA(base, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return ShortStr();
    // Values longer than 256 bytes make the query fail with ERROR_MORE_DATA and answer empty
    // instead of being cut.
    BYTE data[256] = {};
    DWORD type = 0, size = sizeof data;
    const LONG read = RegQueryValueExA(key, name, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || size > sizeof data)
        return ShortStr();
    // REG_EXPAND_SZ is returned as stored: a value such as "%TEMP%\x" keeps its percent signs.
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // The stored bytes need not end with a zero.
        const std::size_t length = strnlen(reinterpret_cast<const char*>(data), size);
        // An unterminated value may fill all 256 bytes, one more than a ShortStr holds, hence the
        // limit of 255.
        return ShortStr(std::string_view(reinterpret_cast<const char*>(data), length < 255 ? length : 255));
    }
    // Copied bytewise because the byte buffer has no alignment guarantee. The number is signed, so
    // 0xFFFFFFFF reads as "-1".
    if (type == REG_DWORD && size == 4) {
        std::int32_t number;
        std::memcpy(&number, data, 4);
        return ShortStr(std::to_string(number));
    }
    return ShortStr();
}

bool GetKeyedList(TScriptContext* run, const ShortStr& key, TTextVariable* lines) {
    if (!run || !lines)
        return false;
    // Cleared before the key is examined, so after a failure the script's list is empty and does
    // not keep its former lines.
    TextObjectClearLines(lines);
    // List keys are compared exactly, without the trimming and lower-casing that EnvironmentValue
    // applies.
    if (key.View() == LoadResString(TextClipboardKey).View()) {
        char* text = ClipboardGetText(nullptr);
        if (!text)
            return false;
        TextObjectFromPChar(lines, text);
        // The clipboard text belongs to this function and is released once the lines have been
        // taken from it.
        CStrFree(text);
        return true;
    }
    if (key.View() == "kb_layouts") {
        auto fill = Entry<EnvGetAuxListProc>("envGetAuxList");
        auto clear = Entry<EnvSLClearProc>("envSLClear");
        auto size = Entry<EnvSLGetSizeProc>("envSLGetSize");
        auto item = Entry<EnvSLGetItemProc>("envSLGetItem");
        // All four entries are required before the first is called, so the shared list is not
        // touched by a plug-in that lacks one of them.
        if (!fill || !clear || !size || !item)
            return false;
        // Only the list's filling is bracketed; the string-list entries
        // run in the program's mode.
        clear(KeyboardLayoutsList);
        bool ok = false;
        {
            TFpuBracket bracket;
            ok = fill(1, 0, reinterpret_cast<void*>(KeyboardLayoutsList)) != FALSE;
        }
        // Null items are skipped and longer ones are cut at 255 characters.
        if (ok)
            for (int i = 0, n = size(KeyboardLayoutsList); i < n; ++i)
                if (const char* text = item(KeyboardLayoutsList, i))
                    TextObjectAddLine(lines, std::string_view(text, strnlen(text, 255)));
        // Reached after a failed filling too, so nothing is left in the shared list for the next
        // use.
        clear(KeyboardLayoutsList);
        return ok;
    }
    if (key.View() == "printers") {
        if (!BuiltinHost.PrinterNames)
            return false;
        for (const std::string& printer : BuiltinHost.PrinterNames())
            TextObjectAddLine(lines, printer);
        // True even when no printer was named; false is kept for a hook that is not installed.
        return true;
    }
    // Every other key is a run value list.
    std::vector<std::string> found;
    if (!GetSystemList(run, key, found))
        return false;
    for (const std::string& line : found)
        TextObjectAddLine(lines, line);
    return true;
}

// The run's variables are tried first with the key as typed, and the program's settings afterwards
// with the normalised name. False means an unknown key or a refused value.
bool SetKeyedValue(TScriptContext* run, const ShortStr& key, const ShortStr& value) {
    if (SetSystemVariable(run, key, value))
        return true;
    const std::string name = TrimmedLower(key.View());
    if (name == "custom_dlg_action") {
        std::uint8_t code = 0;
        // A word that does not parse leaves the previous action in force.
        if (!ParseCustomDialogAction(value, code))
            return false;
        SetCustomDialogAction(code);
        return true;
    }
    if (name == "cur_kb_layout") {
        auto entry = Entry<EnvSetAuxStrProc>("envSetAuxStr");
        char text[256];
        ShortToCStr(text, value);
        // The bracket lives to the end of this block, so Leave runs after the return expression
        // has called the entry.
        TFpuBracket bracket;
        return entry && entry(1, 0, text);
    }
    if (name == "cur_printer")
        return BuiltinHost.SetCurrentPrinter && BuiltinHost.SetCurrentPrinter(value);
    if (name == "next_field")
        return SetScopeNextField(value);
    return false;
}

bool PutKeyedList(TScriptContext* run, const ShortStr& key, TTextVariable* lines) {
    if (!run || !lines)
        return false;
    if (key.View() == LoadResString(TextClipboardKey).View())
        return ClipboardPutText(nullptr, JoinedLines(lines).c_str());
    if (key.View() == "insert_text")
        return InsertRunText(run, JoinedLines(lines).c_str());
    // SetSystemList works on a copy, so nothing it does to the vector reaches the script's own
    // lines.
    std::vector<std::string> copy = lines->Lines;
    return SetSystemList(run, key, copy);
}

LV_FUNCTION(FnEnvValue) {
    // An argument block of 256 bytes is one ShortStr: a length byte and up to 255 characters.
    return AnswerText(value, type, EnvironmentValue(run, TBlock(block, 256).Text(0)));
}

LV_FUNCTION(FnEnvironmentVariable) {
    (void)run;
    char name[256];
    ShortToCStr(name, TBlock(block, 256).Text(0));
    char text[256] = {};
    const DWORD n = GetEnvironmentVariableA(name, text, sizeof text);
    // Zero means missing or empty. For a value too long for the buffer Windows returns the size
    // needed, so 255 and above answers empty instead of a cut text.
    return AnswerText(value, type, n == 0 || n > 254 ? ShortStr() : ShortStr(static_cast<const char*>(text)));
}

LV_FUNCTION(FnRegistryValue) {
    (void)run;
    // Three texts of 256 bytes each: root at 0, path at 256, value name at 512.
    const TBlock b(block, 768);
    return AnswerText(value, type, RegistryValueText(b.Text(0), b.Text(256), b.Text(512)));
}

LV_FUNCTION(FnGetList) {
    // The key fills bytes 0 to 255 and the list pointer the four bytes at 256. The offsets must
    // agree with the code that fills the block, here and in FnPutList.
    const TBlock b(block, 260);
    return AnswerLogical(value, type, GetKeyedList(run, b.Text(0), static_cast<TTextVariable*>(b.Pointer(256))));
}

LV_FUNCTION(FnSetValue) {
    const TBlock b(block, 512);
    return AnswerLogical(value, type, SetKeyedValue(run, b.Text(0), b.Text(256)));
}

LV_FUNCTION(FnPutList) {
    const TBlock b(block, 260);
    return AnswerLogical(value, type, PutKeyedList(run, b.Text(0), static_cast<TTextVariable*>(b.Pointer(256))));
}

LV_FUNCTION(FnNewGuid) {
    (void)run;
    (void)block;
    return AnswerText(value, type, NewGuidText());
}

LV_FUNCTION(FnEditionType) {
    (void)run;
    (void)block;
    return AnswerText(value, type, ShortStr("\xCA\xCE\xD0\xC2\xC5\xCB\xC0\xCD\xD2\xC8\xD0\xC0"));
}

LV_FUNCTION(FnEditionFamily) {
    (void)run;
    (void)block;
    ShortStr family("\xC7\xC0\xD0\xC5\xC2\xC8\xCA");
    // "OEM" replaces the fixed word only when the hook is installed and answers true.
    if (BuiltinHost.CustomAccountTerm && BuiltinHost.CustomAccountTerm())
        family = "OEM";
    return AnswerText(value, type, family);
}
