// Application hooks: the [AppFunctions] table, the routine text's parts and
// the four call forms with their error boxes.
#include "script_test_support.h"

#include <windows.h>

#include "core/app_ini.h"
#include "core/message_box.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/constants.h"
#include "script/compiler/script_library_scan.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/app_hooks.h"
#include "script/runtime/direct_execution.h"

namespace {

// Texts of the boxes shown, in order. Tests clear it before a step and then check the count, so an
// unexpected extra box fails too.
std::vector<std::string> Boxes;

int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    Boxes.emplace_back(text);
    return IDOK;
}

std::string IniPath()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "lv_hooks_test.ini";
}

// Hands the program the scratch file as its private ini, so the hook table is read from and
// written to a file the fixture can delete.
void PrivateIni(ShortStr& name) { name = ShortStr(IniPath()); }

long double Argument = 0;
// The block holds the 10 bytes of an extended-precision number as ParseNumber left them. Copying
// exactly 10 matters, since a long double may take more room in memory than the BlockSize of 10
// registered for this form. POSITIVE(5) gives true and POSITIVE(-1) gives false.
bool Positive(TScriptContext*, void* block, ValueBuffer& value, ValueType& type)
{
    std::memcpy(&Argument, block, 10);
    value.SetLogical(Argument > 0);
    type = TypeLogical;
    return true;
}
// Ignores its arguments, so it can serve both NUMBER, which has none, and CODENUMBER, which takes
// an account code. Its numeric result is what sets off the type box.
bool Number(TScriptContext*, void*, ValueBuffer& value, ValueType& type)
{
    value.SetNumber(3);
    type = TypeNumber;
    return true;
}
// Reads the parenthesised number and stores it for Positive. If the text does not parse, the block
// is left unwritten and the false result stops the call.
bool ParseNumber(TScriptContext* module, void* block)
{
    long double x = 0;
    if (!ExpectParenNumber(module, x))
        return false;
    std::memcpy(block, &x, 10);
    return true;
}

// The account code argument of an account hook: true for "50".
bool CashCode = false;
// Leaves the block alone and passes the result to IsCash through CashCode. The three checks run in
// order and stop at the first mismatch, in which case CashCode keeps its earlier value.
bool ParseCode(TScriptContext* module, void*)
{
    ValueBuffer code;
    if (!ExpectChar(module, '(') || !ExpectToken(module, code, TypeString) || !ExpectChar(module, ')'))
        return false;
    CashCode = code.Text.View() == "50";
    return true;
}
bool IsCash(TScriptContext*, void*, ValueBuffer& value, ValueType& type)
{
    value.SetLogical(CashCode);
    type = TypeLogical;
    return true;
}

}  // namespace

class AppHooksTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        InstallScriptRunServices();
        DeleteFileA(IniPath().c_str());
        AppPrivateIniNameQuery = PrivateIni;
        BoxFunction = AnswerBox;
        Boxes.clear();
        table_ = new TBuiltinList;
        TArgumentForm form;
        form.ParseConstants = ParseNumber;
        form.BlockSize = 10;
        // A form has to be registered before FormById is asked for it in the descriptors below;
        // the same goes for form 10.
        ASSERT_TRUE(RegisterArgumentForm(9, form));
        table_->AddItem(TBuiltinDescriptor::Create("POSITIVE", nullptr, Positive, FormById(9), TypeLogical, 90, 0));
        table_->AddItem(TBuiltinDescriptor::Create("NUMBER", nullptr, Number, nullptr, TypeNumber, 91, 0));
        TArgumentForm code;
        code.ParseConstants = ParseCode;
        code.BlockSize = 1;
        ASSERT_TRUE(RegisterArgumentForm(10, code));
        table_->AddItem(TBuiltinDescriptor::Create("ISCASH", nullptr, IsCash, FormById(10), TypeLogical, 92, 0));
        // Takes a code like ISCASH but returns a number, so an account hook can parse and run it
        // and fail only on the type of the result.
        table_->AddItem(TBuiltinDescriptor::Create("CODENUMBER", nullptr, Number, FormById(10), TypeNumber, 93, 0));
        BuiltinFunctions = table_;
    }
    void TearDown() override
    {
        UnloadAppHooks();
        // The global pointer is cleared before the table is disposed, so it never points at freed
        // memory, and the argument forms go only after the descriptors that refer to them.
        BuiltinFunctions = nullptr;
        DisposeObject(table_);
        FreeArgumentForms();
        AppPrivateIniNameQuery = nullptr;
        BoxFunction = &MessageBoxA;
        DeleteFileA(IniPath().c_str());
        ScriptTest::TearDown();
    }
    // Binds a routine the way the program would find it: written to the ini, then loaded. The
    // table is loaded anew each time, so callers use the returned entry and not one from an
    // earlier call. GetAppHookEntry gives null for a hook without a routine.
    TAppHookEntry* Bind(int number, const char* text)
    {
        IniWriteString(ShortStr(IniPath()), "AppFunctions", FindAppHookKey(number), ShortStr(text));
        LoadAppHookTable();
        return GetAppHookEntry(number);
    }
    // Loads the table first, because Bind may be called when none is loaded yet and the key name
    // is taken from it.
    static ShortStr FindAppHookKey(int number)
    {
        LoadAppHookTable();
        return FindAppHook(number)->Key;
    }
    TBuiltinList* table_ = nullptr;
};

TEST_F(AppHooksTest, TableLoadsAndSavesTheSection)
{
    // SetUp deleted the ini, so the hooks are known but have no routines: FindAppHook finds them
    // while GetAppHookEntry answers null.
    LoadAppHookTable();
    ASSERT_NE(FindAppHook(HookDelOstDlg), nullptr);
    EXPECT_EQ(FindAppHook(HookAddOper)->Key.Str(), "AddOper");
    EXPECT_EQ(FindAppHook(HookLaunchFilter)->ResultType, 4);
    EXPECT_EQ(FindAppHook(19), nullptr);
    EXPECT_EQ(GetAppHookEntry(HookInit), nullptr);  // no routine: inactive

    SetAppHookParts(FindAppHook(HookAddOper), "lib", "OnAdd");
    EXPECT_EQ(FindAppHook(HookAddOper)->RoutineView(), "[\"lib\"].OnAdd");
    ASSERT_TRUE(SaveAppHooks());
    // Loading again replaces what is in memory, so the text checked next must have come from the
    // saved file.
    LoadAppHookTable();
    ASSERT_NE(GetAppHookEntry(HookAddOper), nullptr);
    EXPECT_EQ(GetAppHookEntry(HookAddOper)->RoutineView(), "[\"lib\"].OnAdd");
    // Without a library name no routine text is built, and the old one is dropped rather than
    // kept.
    SetAppHookParts(FindAppHook(HookAddOper), "", "OnAdd");
    EXPECT_EQ(FindAppHook(HookAddOper)->Routine, nullptr);
    UnloadAppHooks();
    // With the table unloaded there is nothing to write, and saving reports failure.
    EXPECT_FALSE(SaveAppHooks());
}

TEST_F(AppHooksTest, RoutineTextParts)
{
    struct Case {
        const char* text;
        bool ok;
        const char* library;
        const char* routine;
    };
    // Spaces around the brackets and the dot are skipped, but those inside the quotation marks
    // belong to the name, as in "my lib". A malformed text gives "?" for the parts it cannot tell.
    const Case cases[] = {
        {"[\"lib\"].Run", true, "lib", "Run"},
        {"  [ \"my lib\" ] . Run ", true, "my lib", "Run"},
        {"[lib].Run", false, "?", "Run"},  // no quotation marks: "?" and the routine
        {"Run", false, "?", "?"},
        {"][\"lib\"].Run", false, "?", "?"},
        {"[\"lib\"]Run", false, "?", "?"},
    };
    LoadAppHookTable();
    TAppHookEntry* entry = FindAppHook(HookInit);
    ShortStr library, routine;
    // For a hook with no routine the last argument picks the library text: "-" when false, empty
    // when true. Both count as success.
    EXPECT_TRUE(AppHookParts(entry, library, routine, false));
    EXPECT_EQ(library.Str(), "-");
    EXPECT_TRUE(AppHookParts(entry, library, routine, true));
    EXPECT_EQ(library.Str(), "");
    for (const Case& c : cases) {
        // Written straight into the entry, because SetAppHookParts composes the text itself and
        // could not produce the malformed cases.
        AssignHeapStr(entry->Routine, c.text);
        EXPECT_EQ(AppHookParts(entry, library, routine, false), c.ok) << c.text;
        EXPECT_EQ(library.Str(), c.library) << c.text;
        EXPECT_EQ(routine.Str(), c.routine) << c.text;
    }
}

TEST_F(AppHooksTest, CallFormsAndTheirResults)
{
    EXPECT_FALSE(CallAppHookProc(nullptr, nullptr));
    TAppHookEntry* entry = Bind(HookEditOperDlg, "POSITIVE");
    ASSERT_NE(entry, nullptr);
    // The text becomes the argument in parentheses, so this runs POSITIVE(5), and the hook's
    // answer is the routine's logical value.
    EXPECT_TRUE(CallAppHookWithText(nullptr, entry, "5"));
    EXPECT_EQ(Argument, 5);
    EXPECT_FALSE(CallAppHookWithText(nullptr, entry, "-1"));
    // A false answer is an ordinary result and not an error, so no box may appear.
    EXPECT_TRUE(Boxes.empty());

    // A routine giving a number: the type box, then false.
    entry = Bind(HookAddOperDlg, "NUMBER");
    EXPECT_FALSE(CallAppHookFunc(nullptr, entry));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].rfind(Text(TextUnexpectedTypeBox), 0), 0u) << Boxes[0];

    // A text that cannot be run: the library is not found, and the error
    // box names the text.
    Boxes.clear();
    ClearScriptMessages();
    entry = Bind(HookAddOper, "[\"nolib\"].Missing");
    EXPECT_FALSE(CallAppHook(nullptr, entry, "12"));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].rfind(Text(TextHookFailed) + " ", 0), 0u) << Boxes[0];
    EXPECT_NE(Boxes[0].find("[\"nolib\"].Missing(12)"), std::string::npos) << Boxes[0];
    EXPECT_TRUE(HasMessageStarting(TextLibraryNotOpened));
    // The abort flag is global, so it is lowered here to keep the failed call from affecting the
    // next one.
    ScriptAbortFlag = false;

    // A procedure hook runs its text as a statement.
    Boxes.clear();
    entry = Bind(HookInit, "x = NUMBER");
    EXPECT_TRUE(CallAppHookProc(nullptr, entry));
    EXPECT_TRUE(Boxes.empty());
}

// The account dialog hooks answer their routine's logical value: only true
// skips the program's own step; a number shows the type box and skips
// nothing. The other account hooks answer whether they ran.
TEST_F(AppHooksTest, AccountHooksAnswerByTheirKind)
{
    for (int hook : {HookAddScetDlg, HookEditScetDlg, HookDelScetDlg, HookEditOstDlg, HookDelOstDlg}) {
        Bind(hook, "ISCASH");
        // The quotation marks are part of the argument text, since ParseCode expects a string
        // token: the call reads ISCASH("50").
        EXPECT_TRUE(CallAccountHook(nullptr, hook, "\"50\"")) << hook;
        EXPECT_FALSE(CallAccountHook(nullptr, hook, "\"60\"")) << hook;
        Boxes.clear();
        Bind(hook, "CODENUMBER");
        EXPECT_FALSE(CallAccountHook(nullptr, hook, "\"50\"")) << hook;
        ASSERT_EQ(Boxes.size(), 1u) << hook;
        EXPECT_EQ(Boxes[0].rfind(Text(TextUnexpectedTypeBox), 0), 0u) << Boxes[0];
    }
    Boxes.clear();
    for (int hook : {HookAddScet, HookModScet, HookDelScet}) {
        Bind(hook, "ISCASH");
        // ISCASH answers false for "60", yet the call gives true because these hooks report only
        // that the routine ran. CashCode being false shows that the code did reach it.
        EXPECT_TRUE(CallAccountHook(nullptr, hook, "\"60\"")) << hook;
        EXPECT_FALSE(CashCode);
    }
    EXPECT_TRUE(Boxes.empty());
    // No routine bound: nothing runs and nothing is skipped.
    UnloadAppHooks();
    EXPECT_FALSE(CallAccountHook(nullptr, HookDelScetDlg, "\"50\""));
}
