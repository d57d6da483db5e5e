// Interpreter-mode system variables: the run and global stores, the
// logical words, named switches, "mode" and the office queries.
#include "builtins_support.h"

#include <memory>

#include "accounting/user_table.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/script_host.h"
#include "script/runtime/system_variables.h"

namespace {

// Get checks the success flag itself and returns the text, so a call with false as its last
// argument is a complete check that the name is not answered. Put hands its result back for the
// test to judge.
class LibrarySystemVariablesTest : public RegistryTest {
protected:
    std::string Get(TScriptContext* context, const std::string& name, bool expected = true)
    {
        ShortStr out;
        EXPECT_EQ(GetSystemVariable(context, ShortStr(name), out), expected) << name;
        return out.Str();
    }
    bool Put(TScriptContext* context, const std::string& name, const std::string& value)
    {
        return SetSystemVariable(context, ShortStr(name), ShortStr(value));
    }
};

}  // namespace

TEST_F(LibrarySystemVariablesTest, RunAndGlobalStores)
{
    TScriptModule* module = Module();
    // The first character of the name picks the store: "$" is the store of the run and "&" the
    // global one.
    ASSERT_TRUE(Put(module, "$Total", "12"));
    EXPECT_EQ(Get(module, "$Total"), "12");
    Get(module, "$total", false);  // case counts
    ASSERT_TRUE(Put(module, "&Total", "7"));
    EXPECT_EQ(Get(module, "&Total"), "7");
    // Another run has its own run store; the global store is shared.
    TScriptModule* other = Module();
    Get(other, "$Total", false);
    EXPECT_EQ(Get(other, "&Total"), "7");
    // An empty value deletes.
    ASSERT_TRUE(Put(module, "$Total", ""));
    Get(module, "$Total", false);
    // The global store is not tied to a module, so the value is removed here and does not stay for
    // later tests.
    ASSERT_TRUE(Put(module, "&Total", ""));

    std::vector<std::string> lines = {"a", "b"};
    ASSERT_TRUE(SetSystemList(module, ShortStr("$list"), lines));
    // The lines are taken over by the store, and the caller's vector is left empty.
    EXPECT_TRUE(lines.empty());
    std::vector<std::string> back;
    ASSERT_TRUE(GetSystemList(module, ShortStr("$list"), back));
    EXPECT_EQ(back, (std::vector<std::string>{"a", "b"}));
    back.clear();
    ASSERT_TRUE(Put(module, "$name", "v"));
    ASSERT_TRUE(GetSystemList(module, ShortStr("$"), back));
    // A bare "$" lists the names in the run store without their prefix. "$Total" was deleted
    // above, and the list "$list" does not appear among the values.
    EXPECT_EQ(back, (std::vector<std::string>{"name"}));
    EXPECT_FALSE(GetSystemList(module, ShortStr("$missing"), back));
    std::vector<std::string> none;
    EXPECT_FALSE(SetSystemList(module, ShortStr("unknown"), none));
}

TEST_F(LibrarySystemVariablesTest, NamedValues)
{
    TScriptModule* module = Module();
    // A built-in name is found without regard to case or surrounding spaces, unlike the names in
    // the stores.
    EXPECT_EQ(Get(module, " MODE "), "INTERPRETER");
    // The prefix sends the name to the run store, where nothing called MODE was put, so the
    // built-in value is not found.
    Get(module, "$MODE", false);
    Get(module, "no such name", false);

    // A switch reads and takes the logical words only.
    const std::string trace = Text(SysTrace);
    // The flags are shared by the whole program, so they are saved here and put back after the
    // switch has been tried.
    const std::uint16_t flags = ProgramFlags();
    ASSERT_TRUE(Put(module, trace, Text(TextLogicalTrue)));
    EXPECT_NE(ProgramFlags() & ProgramFlagTrace, 0);
    EXPECT_EQ(Get(module, trace), Text(TextLogicalTrue));
    // "yes" is not one of the two logical words. The call fails and must leave the bit set by the
    // earlier Put alone.
    EXPECT_FALSE(Put(module, trace, "yes"));
    EXPECT_NE(ProgramFlags() & ProgramFlagTrace, 0);
    ASSERT_TRUE(Put(module, trace, Text(TextLogicalFalse)));
    EXPECT_EQ(ProgramFlags() & ProgramFlagTrace, 0);
    ProgramFlags() = flags;

    // The same kind of switch, but its bit lives in the compiler's settings, which are restored in
    // the same way.
    const std::uint16_t options = CompilerConfig.Settings.CodeOptions;
    ASSERT_TRUE(Put(module, Text(SysDigitSuffixArrays), Text(TextLogicalTrue)));
    EXPECT_NE(CompilerConfig.Settings.CodeOptions & CodeDigitSuffixArrays, 0);
    CompilerConfig.Settings.CodeOptions = options;

    ASSERT_TRUE(Put(module, Text(SysModuleName), "REPORT"));
    EXPECT_EQ(Get(module, Text(SysModuleName)), "REPORT");
    ASSERT_TRUE(Put(module, "last_error", "bad"));
    EXPECT_EQ(Get(module, "LAST_ERROR"), "bad");

    bool flag = false;
    EXPECT_TRUE(ParseLogicalWord(Text(TextLogicalTrue), flag));
    EXPECT_TRUE(flag);
    // The word is compared exactly: a leading space makes it invalid, although spaces around a
    // variable's name are ignored.
    EXPECT_FALSE(ParseLogicalWord(" " + Text(TextLogicalTrue), flag));
}

TEST_F(LibrarySystemVariablesTest, OfficeQueries)
{
    ShortStr result("kept");
    // The result tells whether the query was understood. Case, spaces and an empty application
    // name do not spoil "default", but "detect" needs an application to look for.
    EXPECT_TRUE(OfficeQuery("DEFAULT, exporttable, ", result));
    EXPECT_FALSE(OfficeQuery("detect,", result));
    EXPECT_FALSE(OfficeQuery("other", result));
    ASSERT_TRUE(OfficeQuery(" detect , NoSuchOffice", result));
    // An office that is not there is still a valid answer, the word for false, and not a failed
    // query.
    EXPECT_EQ(result.Str(), Text(TextLogicalFalse));
    // The "^" prefix passes the rest of the name to the office query, so scripts reach it as a
    // variable.
    EXPECT_EQ(Get(Module(), "^DETECT,NoSuchOffice"), Text(TextLogicalFalse));

    // Through the application's export library binding.
    OfficeLibrary.DetectApp = [](const char* app) { return std::string_view(app) == "Calc" ? 0 : 2; };
    OfficeLibrary.RevealDefaultApp = [](int kind, const char* application, std::string& app) {
        // The answer is built from both arguments, so the text shows what was passed: "4:Calc"
        // means that FillChartTemplate was turned into kind 4.
        app = std::to_string(kind) + ":" + application;
        return kind == 0 ? 2 : 0;
    };
    EXPECT_EQ(Get(Module(), "^DETECT, Calc"), Text(TextLogicalTrue));
    EXPECT_EQ(Get(Module(), "^DETECT,Writer"), Text(TextLogicalFalse));
    result = "kept";
    ASSERT_TRUE(OfficeQuery("default, FillChartTemplate,Calc", result));
    EXPECT_EQ(result.Str(), "4:Calc");
    result = "kept";
    ASSERT_TRUE(OfficeQuery("default,unknown,Calc", result));
    // An unknown operation counts as answered, but the caller's text is left as it was.
    EXPECT_EQ(result.Str(), "kept");
    // The binding is global, so it is reset here to keep the callbacks out of other tests.
    OfficeLibrary = TOfficeLibrary();
}

TEST_F(LibrarySystemVariablesTest, ListsOfTheApplication)
{
    std::vector<std::string> lines;
    // Without the application's services the names are not answered.
    EXPECT_FALSE(GetSystemList(Module(), ShortStr(Text(SysRequisiteNames)), lines));
    EXPECT_FALSE(GetSystemList(Module(), ShortStr(Text(SysCommandArguments)), lines));

    SystemListServices.StoredTexts = [](int store, int what, std::vector<std::string>& out) {
        // Writes both arguments into the line, so the expected text names the pair behind each id.
        // Store 0 holds requisites and 1 definitions; the second number selects names, comments or
        // values, so definition values are "1/2".
        out.push_back(std::to_string(store) + "/" + std::to_string(what));
    };
    SystemListServices.CommandArguments = [](std::vector<std::string>& out) { out = {"first", "/s"}; };
    const std::pair<std::uint16_t, const char*> cases[] = {
        {SysRequisiteNames, "0/0"},     {SysDefinitionNames, "1/0"},  {SysRequisiteComments, "0/1"},
        {SysDefinitionComments, "1/1"}, {SysRequisiteValues, "0/2"}, {SysDefinitionValues, "1/2"},
    };
    for (const auto& [id, expected] : cases) {
        // The callback appends, so leftovers of the previous case would spoil the comparison.
        lines.clear();
        ASSERT_TRUE(GetSystemList(Module(), ShortStr(Text(id)), lines)) << id;
        EXPECT_EQ(lines, std::vector<std::string>{expected}) << id;
    }
    lines.clear();
    ASSERT_TRUE(GetSystemList(Module(), ShortStr(Text(SysCommandArguments)), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "/s"}));
    SystemListServices = TSystemListServices();
}

TEST_F(LibrarySystemVariablesTest, WorkingDateOnlyWithTheUsersRight)
{
    TScriptModule* module = Module();
    // Static, so the lambda can write to it without a capture.
    static DayNumber stored = 0;
    SystemValueServices.StoreWorkingDate = [](DayNumber day) { stored = day; };
    const std::string name = Text(SysWorkingDate);
    // Nobody logged in, then a user without the right.
    EXPECT_FALSE(Put(module, name, "15.03.2024"));
    auto users = std::make_unique<TUserTable>(0, 0);
    users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
    // The global is a plain pointer into an object owned by this test, so it must be set back to
    // null before the table is destroyed.
    UsersTable = users.get();
    EXPECT_FALSE(Put(module, name, "15.03.2024"));
    // Every other right but user flag 4.
    users->CurrentUser->UserFlags = ~std::int32_t(4);
    EXPECT_FALSE(Put(module, name, "15.03.2024"));
    EXPECT_EQ(stored, 0);

    users->CurrentUser->UserFlags = 4;
    const std::uint16_t options = GeneralOptions();
    // Spaces around the name are ignored here too. Success both stores the day and marks the
    // working date as fixed.
    ASSERT_TRUE(Put(module, " " + name + " ", "15.03.2024"));
    EXPECT_EQ(stored, EncodeDayNumber(15, 3, 2024));
    EXPECT_TRUE(ScriptHost.WorkingDateFixed);
    EXPECT_EQ(GeneralOptions(), options) << "the closed period's bit stays as it was";
    // The first text has the right form but names a day that does not exist, the second is no date
    // at all. Neither may reach the store, so the day stored before remains.
    for (const char* bad : {"31.02.2024", "вчера"}) {
        EXPECT_FALSE(Put(module, name, bad)) << bad;
        EXPECT_EQ(stored, EncodeDayNumber(15, 3, 2024)) << bad;
    }
    // An empty date lets the working date follow the calendar again.
    ASSERT_TRUE(Put(module, name, ""));
    // Only the fixed mark is dropped; the general options are again left untouched.
    EXPECT_FALSE(ScriptHost.WorkingDateFixed);
    EXPECT_EQ(GeneralOptions(), options);
    UsersTable = nullptr;
    SystemValueServices = TSystemValueServices();
}

TEST_F(LibrarySystemVariablesTest, NamesServedByOtherParts)
{
    TScriptModule* module = Module();
    std::vector<std::string> lines;
    // Without their services the names are not answered.
    for (std::uint16_t id : {SysBlankFile, SysBlankHeader, SysCaptionSuffix, SysBlankListOption4})
        Get(module, Text(id), false);
    Get(module, "continue_export", false);
    EXPECT_FALSE(Put(module, "insert_text", "x"));
    EXPECT_FALSE(Put(module, Text(SysCaptionSuffix), "x"));
    for (std::uint16_t id : {SysTableCounts, SysPageSettings, SysHandlerScopeNames})
        EXPECT_FALSE(GetSystemList(module, ShortStr(Text(id)), lines)) << id;

    // These are static so that the callbacks below can use them without captures, and so that the
    // pointer to blankOptions stays valid while the services hold it.
    static std::string suffix;
    static std::uint8_t blankOptions = 0;
    static int refreshed = 0;
    SystemValueServices.GetCaptionSuffix = [](ShortStr& out) { out.Assign(suffix); };
    SystemValueServices.SetCaptionSuffix = [](const ShortStr& text) { suffix = text.Str(); };
    SystemValueServices.BlankFile = [](TScriptContext*, ShortStr& out) {
        // The service gives a full path, while the variable yields the file name alone,
        // "ORDER.LVB".
        out = "C:\\BLANKS\\ORDER.LVB";
        return true;
    };
    SystemValueServices.BlankListOptions = &blankOptions;
    SystemValueServices.RefreshBlankLists = [] { ++refreshed; };
    SystemListServices.TableCounts = [](std::int64_t& chart, std::int64_t& journal, std::int64_t& postings) {
        chart = 3, journal = 20, postings = 41;
        return true;
    };
    ASSERT_TRUE(Put(module, Text(SysCaptionSuffix), Cp("[тест]")));
    EXPECT_EQ(Get(module, Text(SysCaptionSuffix)), Cp("[тест]"));
    EXPECT_EQ(Get(module, Text(SysBlankFile)), "ORDER.LVB");
    // A blank-list option: the lists are refreshed only when it changes.
    ASSERT_TRUE(Put(module, Text(SysBlankListOption8), Text(TextLogicalTrue)));
    // The bit is already set, so this call succeeds but changes nothing, and the refresh count
    // stays at 1.
    ASSERT_TRUE(Put(module, Text(SysBlankListOption8), Text(TextLogicalTrue)));
    EXPECT_EQ(blankOptions, 8);
    EXPECT_EQ(refreshed, 1);
    // The options hold 8, in which the bit 4 is clear, so this option reads as false: each option
    // sees only its own bit.
    EXPECT_EQ(Get(module, Text(SysBlankListOption4)), Text(TextLogicalFalse));
    EXPECT_FALSE(Put(module, Text(SysBlankListOption4), "yes"));
    ASSERT_TRUE(GetSystemList(module, ShortStr(Text(SysTableCounts)), lines));
    // The three counts come back as lines of the form name=number, in the fixed order chart,
    // journal, postings.
    EXPECT_EQ(lines, (std::vector<std::string>{Text(TextChartCount) + "=3", Text(TextJournalCount) + "=20",
                                               Text(TextPostingsCount) + "=41"}));
    // Both service tables are global and hold pointers to this test's variables, so they are
    // emptied before it ends.
    SystemValueServices = TSystemValueServices();
    SystemListServices = TSystemListServices();
}
