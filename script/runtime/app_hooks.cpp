// Application hooks.
#include "script/runtime/app_hooks.h"

#include <memory>
#include <vector>

#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/value_types.h"

namespace {

// Keeps the table of hooks in memory, loads and saves their routine texts in the private INI, and
// runs them through the script interpreter. LoadAppHookTable makes one entry per row of HookRows;
// until it has run, look-ups find nothing and the call functions answer false. The call functions
// differ in whether they add arguments and whether they want a logical value, and they meet in
// RunHookText, which reports failures to the user. Edits made with SetAppHookParts stay in memory
// until SaveAppHooks writes them.
struct HookRow {
    const char* Key;
    const char* Argument;
    std::uint8_t Result;
    std::uint16_t Description;
};

// A row's position becomes the entry's Number, so the order must match the Hook constants: row 3,
// "LaunchFilter", is HookLaunchFilter. A row inserted in the middle would shift every later hook
// to another number.
constexpr HookRow HookRows[AppHookCount] = {
    {"InitFunc", "", 0, 22241},     {"DoneFunc", "", 0, 22242},    {"IdleFunc", "", 0, 22304},
    {"LaunchFilter", "s", 4, 22312}, {"AcceptFile", "s", 4, 22324}, {"AddOper", "v", 0, 22243},
    {"ModOper", "v", 0, 22244},     {"DelOper", "v", 0, 22245},    {"AddScet", "s", 0, 22246},
    {"ModScet", "s", 0, 22247},     {"DelScet", "s", 0, 22248},    {"AddOperDlg", "", 4, 22249},
    {"EditOperDlg", "v", 4, 22250}, {"DelOperDlg", "v", 4, 22251}, {"AddScetDlg", "s", 4, 22252},
    {"EditScetDlg", "s", 4, 22253}, {"DelScetDlg", "s", 4, 22254}, {"EditOstDlg", "s", 4, 22263},
    {"DelOstDlg", "s", 4, 22264},
};

const char* const Section = "AppFunctions";

// Null means not loaded, and the functions below test for it. The entries are released through
// FreeEntry, so that DisposeObject destroys them instead of a plain delete.
std::vector<std::unique_ptr<TAppHookEntry, void (*)(TAppHookEntry*)>>* Table = nullptr;

void FreeEntry(TAppHookEntry* entry) { DisposeObject(entry); }

bool IdleRunning = false;

void ShowRunFailure(TRootObject* owner, const ShortStr& text)
{
    ShortStr message = LoadResString(TextHookFailed);
    message.Append(' ');
    message.Append(text.View());
    ReportProgramFailure(owner, message);
}

// Runs the text as a statement, or evaluates it as a logical expression.
bool RunHookText(TRootObject* owner, const ShortStr& text, bool logical, bool keepMessages, bool& result)
{
    // Set before anything can fail, so a caller that reads result after a failed run sees false.
    result = false;
    // As a statement the text has no value to hand back: result stays false, and the return value
    // alone tells whether it ran.
    if (!logical)
        return RunScriptText(owner, text, keepMessages);
    ValueBuffer value;
    ValueType type = TypeLogical;
    if (!RunInterpreterText(owner, text, value, keepMessages, type)) {
        ShowRunFailure(owner, text);
        return false;
    }
    // The text ran but gave another type, so its value must not be read as logical; the box names
    // the expected and the actual type, and the hook counts as failed.
    if (type != TypeLogical) {
        ShortStr message = LoadResString(TextUnexpectedTypeBox);
        message.Append(' ');
        ShortStr pair;
        TypePairText(TypeLogical, type, pair);
        message.Append(pair.View());
        ShowErrorBox(owner, message.View());
        return false;
    }
    result = value.Logical();
    return true;
}

// The arguments must already be written as script source, because they are pasted between the
// brackets unchanged: routine ["Lib"].Run with arguments 5 becomes ["Lib"].Run(5).
ShortStr WithArguments(const TAppHookEntry* entry, const ShortStr& arguments)
{
    ShortStr text(entry->RoutineView());
    text.Append('(');
    text.Append(arguments.View());
    text.Append(')');
    return text;
}

// Accepts a null entry, which lets callers pass the answer of GetAppHookEntry straight on without
// a test of their own.
bool Active(const TAppHookEntry* entry) { return entry != nullptr && entry->Routine != nullptr; }

}  // namespace

bool RunScriptText(TRootObject* owner, const ShortStr& text, bool keepMessages)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    if (RunInterpreterText(owner, text, value, keepMessages, type))
        return true;
    ShowRunFailure(owner, text);
    return false;
}

TAppHookEntry::~TAppHookEntry() noexcept(false)
{
    DisposeHeapStr(Routine);
    DisposeHeapStr(ArgumentKind);
}

void LoadAppHookTable()
{
    // Dropping the old table first makes a second call a reload. It also destroys the old entries,
    // so pointers from FindAppHook or GetAppHookEntry must not be kept across it.
    UnloadAppHooks();
    Table = new (std::nothrow) std::vector<std::unique_ptr<TAppHookEntry, void (*)(TAppHookEntry*)>>;
    if (Table == nullptr)
        return;
    const ShortStr ini = GetAppPrivateIniName();
    for (int i = 0; i < AppHookCount; ++i) {
        auto* entry = new (std::nothrow) TAppHookEntry;
        if (entry == nullptr)
            return;
        entry->Number = std::uint8_t(i);
        entry->Key = ShortStr(HookRows[i].Key);
        entry->DescriptionId = HookRows[i].Description;
        entry->ArgumentKind = NewHeapStr(HookRows[i].Argument);
        entry->ResultType = HookRows[i].Result;
        const ShortStr routine = IniReadString(ini, ShortStr(Section), entry->Key, ShortStr());
        // An absent or empty key leaves Routine null, which is what marks the hook as unbound for
        // Active.
        if (!routine.Empty())
            entry->Routine = NewHeapStr(routine.View());
        Table->emplace_back(entry, FreeEntry);
    }
}

void UnloadAppHooks()
{
    delete Table;
    Table = nullptr;
}

bool SaveAppHooks()
{
    if (Table == nullptr)
        return false;
    const ShortStr ini = GetAppPrivateIniName();
    // Unbound hooks are written too, with an empty value, so a binding removed in memory does not
    // come back from the INI at the next load.
    for (const auto& entry : *Table)
        IniWriteString(ini, ShortStr(Section), entry->Key, ShortStr(entry->RoutineView()));
    return true;
}

TAppHookEntry* FindAppHook(int number)
{
    if (Table == nullptr)
        return nullptr;
    for (const auto& entry : *Table)
        if (entry->Number == number)
            return entry.get();
    return nullptr;
}

TAppHookEntry* GetAppHookEntry(int number)
{
    TAppHookEntry* entry = FindAppHook(number);
    return Active(entry) ? entry : nullptr;
}

bool AppHookParts(const TAppHookEntry* entry, ShortStr& library, ShortStr& routine, bool forEditing)
{
    if (!Active(entry)) {
        library = routine = ShortStr(forEditing ? "" : "-");
        return true;
    }
    // The placeholders are set before parsing, so each early return below leaves them in place.
    // For ["Lib"].Run the brackets enclose "Lib" with its quotes, the rest is .Run, and the answer
    // is Lib and Run.
    library = routine = ShortStr(forEditing ? "" : "?");
    const std::string text(TrimShort(ShortStr(entry->RoutineView())).View());
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    const std::string part(TrimShort(ShortStr(text.substr(open + 1, close - open - 1))).View());
    const std::string rest = text.substr(close + 1);
    const std::string restTrimmed(TrimShort(ShortStr(rest)).View());
    if (restTrimmed.empty() || restTrimmed[0] != '.')
        return false;
    routine = TrimShort(ShortStr(restTrimmed.substr(1)));
    // The length test keeps a single quote character from serving as both the opening and the
    // closing one. For [Lib].Run, without quotes, the answer is false with the routine already set
    // to Run and the library still at its placeholder.
    if (part.size() > 1 && part.front() == '"' && part.back() == '"') {
        library = TrimShort(ShortStr(part.substr(1, part.size() - 2)));
        return true;
    }
    return false;
}

void SetAppHookParts(TAppHookEntry* entry, const ShortStr& library, const ShortStr& routine)
{
    if (entry == nullptr)
        return;
    // A library without a routine, or the reverse, cannot be called, so the old text is released
    // and no new one is stored.
    if (library.Empty() || routine.Empty()) {
        DisposeHeapStr(entry->Routine);
        return;
    }
    // This is the form AppHookParts takes apart again. The text is limited to ShortStr::MaxLength
    // because the hook is later run from a ShortStr.
    const std::string text = "[\"" + library.Str() + "\"]." + routine.Str();
    AssignHeapStr(entry->Routine, std::string_view(text).substr(0, ShortStr::MaxLength));
}

bool CallAppHookProc(TRootObject* owner, TAppHookEntry* entry)
{
    bool result = false;
    // Active must come first, since RoutineView is read through the entry; result is only there to
    // satisfy RunHookText.
    return Active(entry) && RunHookText(owner, ShortStr(entry->RoutineView()), false, false, result);
}

bool CallAppHook(TRootObject* owner, TAppHookEntry* entry, const ShortStr& arguments)
{
    bool result = false;
    return Active(entry) && RunHookText(owner, WithArguments(entry, arguments), false, false, result);
}

bool CallAppHookFunc(TRootObject* owner, TAppHookEntry* entry)
{
    bool result = false;
    // True needs both a finished run and a logical true from the routine. False can therefore mean
    // unbound, failed or a plain false, and the caller cannot tell these apart.
    return Active(entry) && RunHookText(owner, ShortStr(entry->RoutineView()), true, false, result) && result;
}

bool CallAppHookWithText(TRootObject* owner, TAppHookEntry* entry, const ShortStr& arguments)
{
    bool result = false;
    return Active(entry) && RunHookText(owner, WithArguments(entry, arguments), true, false, result) && result;
}

bool CallAccountHook(TRootObject* owner, int hook, const ShortStr& arguments)
{
    TAppHookEntry* entry = GetAppHookEntry(hook);
    // The range test relies on the five dialog hooks of accounts and opening balances being
    // numbered 14 to 18 without a gap. Hook 8, HookAddScet, falls outside and runs as a statement.
    if (hook >= HookAddScetDlg && hook <= HookDelOstDlg)
        return CallAppHookWithText(owner, entry, arguments);
    return CallAppHook(owner, entry, arguments);
}

void RunAppHookByNumber(int number) { CallAppHookProc(nullptr, GetAppHookEntry(number)); }

void RunIdleHook()
{
    TAppHookEntry* entry = GetAppHookEntry(HookIdle);
    if (entry == nullptr || IdleRunning)
        return;
    // A call that arrives while the routine is still running returns at the test above, so the
    // idle routine cannot nest within itself.
    IdleRunning = true;
    bool result = false;
    RunHookText(nullptr, ShortStr(entry->RoutineView()), false, true, result);
    IdleRunning = false;
}
