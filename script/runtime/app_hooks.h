// Application hooks: script routines an installation attaches to fixed
// moments of the application (start, end, idle, launching a blank, a
// dropped file, before and after adding, changing and deleting
// transactions, accounts and opening balances). Each hook has a fixed key
// in section [AppFunctions] of the private settings INI whose value names a
// library routine as ["library"].routine. Not the settings page on which
// the user binds routines (that belongs to the settings dialog).
#pragma once

#include <cstdint>
#include <string>

#include "core/root_object.h"
#include "core/short_str.h"

constexpr int AppHookCount = 19;
constexpr std::uint16_t TextHookFailed = 14852;
// The type error box of a hook whose routine gives no logical value.
constexpr std::uint16_t TextUnexpectedTypeBox = 14632;

enum : std::uint8_t {
    HookInit = 0,
    HookDone = 1,
    HookIdle = 2,
    HookLaunchFilter = 3,
    HookAcceptFile = 4,
    HookAddOper = 5,
    HookModOper = 6,
    HookDelOper = 7,
    HookAddScet = 8,
    HookModScet = 9,
    HookDelScet = 10,
    HookAddOperDlg = 11,
    HookEditOperDlg = 12,
    HookDelOperDlg = 13,
    HookAddScetDlg = 14,
    HookEditScetDlg = 15,
    HookDelScetDlg = 16,
    HookEditOstDlg = 17,
    HookDelOstDlg = 18,
};

class TAppHookEntry : public TRootObject {
public:
    std::uint8_t Number = 0;
    ShortStr Key;                 // at most 15 characters
    HeapStr Routine = nullptr;    // none when no routine is bound
    std::uint16_t DescriptionId = 0;
    HeapStr ArgumentKind = nullptr;  // "", "s" or "v"
    std::uint8_t ResultType = 0;     // 0 procedure, 4 logical
    ~TAppHookEntry() noexcept(false) override;
    std::string_view RoutineView() const { return HeapStrView(Routine); }
};

// Builds the 19 entries and reads their routines from [AppFunctions].
void LoadAppHookTable();
void UnloadAppHooks();
// Writes every key (empty for none); false without a table.
bool SaveAppHooks();
TAppHookEntry* FindAppHook(int number);
// The entry only when it has a routine.
TAppHookEntry* GetAppHookEntry(int number);
// Splits the routine text into library and routine; forEditing gives empty
// texts where display gives "-" (none) or "?" (unreadable).
bool AppHookParts(const TAppHookEntry* entry, ShortStr& library, ShortStr& routine, bool forEditing);
void SetAppHookParts(TAppHookEntry* entry, const ShortStr& library, const ShortStr& routine);

// Runs the text (a routine or program call) as a statement; when it cannot
// run, the error box shows text 14852 and the text.
bool RunScriptText(TRootObject* owner, const ShortStr& text, bool keepMessages);

// The four call forms; false when the entry is none or has no routine, or
// the run failed (the runner has shown its error box).
bool CallAppHookProc(TRootObject* owner, TAppHookEntry* entry);
bool CallAppHook(TRootObject* owner, TAppHookEntry* entry, const ShortStr& arguments);
bool CallAppHookFunc(TRootObject* owner, TAppHookEntry* entry);
bool CallAppHookWithText(TRootObject* owner, TAppHookEntry* entry, const ShortStr& arguments);
// An account hook by its number: the dialog hooks (AddScetDlg to DelOstDlg)
// answer their routine's logical value (true: the program's own step is
// skipped); the others run as a statement and answer whether they ran.
bool CallAccountHook(TRootObject* owner, int hook, const ShortStr& arguments);
// Runs a hook without arguments and owner (start and end).
void RunAppHookByNumber(int number);
// The idle hook, with the keep-messages flag; never while it runs.
void RunIdleHook();
