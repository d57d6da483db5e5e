// Environment values by key, environment variables, registry values, the
// keyed getter, setter and list writer (clipboard, inserted text, run
// values), new GUIDs and the edition texts.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builtins_support.h"
#include "core/clipboard_stream.h"
#include "core/guid_text.h"
#include "core/message_box.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/environment_builtins.h"
#include "script/builtins/process_builtins.h"
#include "script/runtime/record_scope.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_host.h"
#include "script/runtime/system_variables.h"
#include "script/runtime/text_lines.h"
#include "ui/record_item.h"

namespace {

// The tests here call the keyed getter, setter and list functions directly on module_, or run a
// one-line script through String(). BuiltinHost is a global table of hooks that single tests
// overwrite, so the fixture copies it whole in SetUp and writes the copy back in TearDown. lines_
// is the text object that the list calls fill or read.
class EnvironmentCalls : public RunStateTest {
protected:
    void SetUp() override
    {
        RunStateTest::SetUp();
        host_ = BuiltinHost;
        lines_ = CreateTextVariable("lines");
    }
    void TearDown() override
    {
        DisposeObject(lines_);
        BuiltinHost = host_;
        RunStateTest::TearDown();
    }
    // Calls EnvironmentValue itself, with no script text between, so blanks and letter case in the
    // key arrive just as the test wrote them.
    std::string Value(const std::string& key) { return EnvironmentValue(module_, ShortStr(key)).Str(); }
    TBuiltinHost host_;
    TTextVariable* lines_ = nullptr;
};

TEST_F(EnvironmentCalls, KeysAreTrimmedAndAnyCase)
{
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    LastChildProcessId = 77;
    // Code 10 answers "true" and all other codes "false". The expected answers in the table are
    // still the localised texts 17042 and 17043, not these words.
    BuiltinHost.SysInfo = [](int code, const ShortStr&) { return ShortStr(code == 10 ? "true" : "false"); };
    // Returning false says that the key is not known here, and out is left alone. The comparison
    // is exact, so a key typed in another case would miss it.
    BuiltinHost.ProgramValue = [](const std::string& key, ShortStr& out) {
        if (key != "batch_success")
            return false;
        out = "3";
        return true;
    };
    const std::string yes = Text(17042), no = Text(17043);
    // The first two keys carry blanks or capitals and must still match. The last five, one of them
    // a name nothing knows, must give an empty text.
    const struct {
        const char* key;
        std::string value;
    } cases[] = {
        {"  EXE ", exe},
        {"Process_ID", std::to_string(GetCurrentProcessId())},
        {"last_child_process_id", "77"},
        {"bde", yes},
        {"under_wine", yes},
        {"elevation_required", no},
        {"batch_success", "3"},
        {"no such key", ""},
        {"block", ""},
        {"block x", ""},
        {"next_field", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value(c.key), c.value) << c.key;
    // The date, a blank, then hh:mm:ss.mmm.
    const std::string time = Value("local_time");
    // "hh:mm:ss.mmm" takes 12 characters, so the blank stands 13 from the end and the separators
    // 10, 7 and 4 from the end. The length is asserted first because the subtractions are unsigned
    // and would wrap on a shorter text.
    ASSERT_GT(time.size(), 13u) << time;
    EXPECT_EQ(time[time.size() - 13], ' ') << time;
    EXPECT_EQ(time.substr(time.size() - 10, 1) + time.substr(time.size() - 7, 1) + time.substr(time.size() - 4, 1),
              "::.")
        << time;
    // The run's own values come first.
    SetTextVar(RunVariableStore(module_), "exe", "mine");
    // The store holds the name without "$". With the "$" the key reads the store, so the answer is
    // "mine" and not the program path that plain "exe" gives above.
    EXPECT_EQ(Value("$exe"), "mine");
}

// The states other parts of the program keep, under their localised keys
// (typed in any case).
TEST_F(EnvironmentCalls, ProgramStatesUnderLocalisedKeys)
{
    const std::string yes = Text(17042), no = Text(17043);
    // Puts a blank in front and raises the case in place by the ANSI code page, so one key tests
    // both trimming and case folding on Cyrillic letters.
    const auto upper = [](std::string text) {
        CharUpperBuffA(text.data(), DWORD(text.size()));
        return " " + text;
    };
    // Each state is set both ways, so an answer that is fixed at yes or no fails in one of the two
    // rounds.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        TypicalOpCompleted = on;
        SetLastDialogAnswer(on ? 1 : 0);
        SetRememberedToggle(on);
        RememberItemText(ShortStr(on ? Cp("Касса") : ""));
        EXPECT_EQ(Value(upper(Text(17524))), on ? yes : no);
        EXPECT_EQ(Value(Text(17553)), on ? yes : no);
        EXPECT_EQ(Value(Text(17532) + " "), on ? yes : no);
        EXPECT_EQ(Value(upper(Text(17561))), on ? Cp("Касса") : "");
    }
}

// The current printer and the printer list come from the program's printer
// settings; without them the answers are empty or false.
TEST_F(EnvironmentCalls, PrintersFromTheProgramsSettings)
{
    // Static, so that the lambdas below can use it without a capture.
    static std::string current;
    EXPECT_EQ(Value("cur_printer"), "");
    EXPECT_FALSE(SetKeyedValue(module_, "cur_printer", "Office"));
    EXPECT_FALSE(GetKeyedList(module_, "printers", lines_));
    BuiltinHost.CurrentPrinter = [] { return ShortStr(current); };
    // Accepts just the two names that PrinterNames lists. A refusal leaves current unchanged,
    // which is why "Nowhere" makes the setter answer false and the next read still gives the
    // printer set before.
    BuiltinHost.SetCurrentPrinter = [](const ShortStr& name) {
        if (name.View() != "Office" && name.View() != Cp("Бухгалтерия"))
            return false;
        current = name.Str();
        return true;
    };
    BuiltinHost.PrinterNames = [] { return std::vector<std::string>{"Office", Cp("Бухгалтерия")}; };
    EXPECT_TRUE(SetKeyedValue(module_, " CUR_PRINTER ", ShortStr(Cp("Бухгалтерия"))));
    EXPECT_FALSE(SetKeyedValue(module_, "cur_printer", "Nowhere"));
    EXPECT_EQ(Value("cur_printer"), Cp("Бухгалтерия"));
    // The old line must be gone afterwards: the list replaces what the object held and is not
    // added to it.
    lines_->Lines = {"stale"};
    EXPECT_TRUE(GetKeyedList(module_, "printers", lines_));
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{"Office", Cp("Бухгалтерия")}));
    BuiltinHost.CurrentPrinter = nullptr;
    BuiltinHost.SetCurrentPrinter = nullptr;
    BuiltinHost.PrinterNames = nullptr;
}

TEST_F(EnvironmentCalls, WindowHandlesInDecimalAndHex)
{
    static HWND main;
    main = CreateWindowA("STATIC", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    auto saved = BoxWindows.MainWindowHandle;
    BoxWindows.MainWindowHandle = [] { return main; };
    const auto handle = reinterpret_cast<std::uintptr_t>(main);
    char hex[16];
    // Padded to eight digits with capitals: a handle of 107188 is "0001A2B4" here and "107188"
    // under the decimal key.
    std::snprintf(hex, sizeof hex, "%08X", unsigned(handle));
    EXPECT_EQ(Value("hwnd_main_dec"), std::to_string(handle));
    EXPECT_EQ(Value("HWND_MAIN_HEX"), hex);
    EXPECT_EQ(Value("hwnd_popup_hex"), hex);  // no popup: the window itself
    // BoxWindows is not part of what the fixture restores, so it is put back by hand, and before
    // the window is destroyed, so that the hook never hands out a dead handle.
    BoxWindows.MainWindowHandle = saved;
    DestroyWindow(main);
}

TEST_F(EnvironmentCalls, ActiveDocumentCaption)
{
    static HWND document;
    document = CreateWindowA("STATIC", Cp("Журнал операций").c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    BuiltinHost.ActiveDocumentWindow = [] { return document; };
    EXPECT_EQ(Value(" " + Text(17467) + " "), Cp("Журнал операций"));
    // An empty key stays empty even while a document window is there to be asked.
    EXPECT_EQ(Value(""), "");
    // The hook is present but has no window to give, which must read as an empty caption. It also
    // lets go of the handle before DestroyWindow.
    BuiltinHost.ActiveDocumentWindow = [] { return static_cast<HWND>(nullptr); };
    EXPECT_EQ(Value(Text(17467)), "");
    DestroyWindow(document);
}

TEST_F(EnvironmentCalls, CustomDialogActionIsSetByWord)
{
    // The action is kept as a number and spoken of as a word: "Next" in any case is stored as 2
    // and read back in small letters. An unknown word is refused and leaves the 2 standing, while
    // an empty word is accepted and sets 0.
    SetCustomDialogAction(0);
    EXPECT_TRUE(SetKeyedValue(module_, " Custom_Dlg_Action ", "Next"));
    EXPECT_EQ(GetCustomDialogAction(), 2);
    EXPECT_EQ(Value("custom_dlg_action"), "next");
    EXPECT_FALSE(SetKeyedValue(module_, "custom_dlg_action", "stop"));
    EXPECT_EQ(GetCustomDialogAction(), 2);
    EXPECT_TRUE(SetKeyedValue(module_, "custom_dlg_action", ""));
    EXPECT_EQ(GetCustomDialogAction(), 0);
    // A key that can be read need not be settable: "next_field" reads as an empty text in the
    // first test and is refused here, just like an unknown key.
    EXPECT_FALSE(SetKeyedValue(module_, "next_field", "a"));
    EXPECT_FALSE(SetKeyedValue(module_, "unknown", "a"));
    // Run values take their keys first.
    EXPECT_TRUE(SetKeyedValue(module_, "$x", "1"));
    EXPECT_EQ(Value("$x"), "1");
}

TEST_F(EnvironmentCalls, EnvironmentVariablesUpTo254Characters)
{
    // The limit does not cut: 254 characters come back whole, and from 255 on the answer is empty,
    // the same as for a variable that does not exist.
    const struct {
        const char* name;
        std::string value, read;
    } cases[] = {
        {"LV_ENV_SHORT", "abc", "abc"},
        {"LV_ENV_254", std::string(254, 'x'), std::string(254, 'x')},
        {"LV_ENV_255", std::string(255, 'y'), ""},
        {"LV_ENV_LONG", std::string(3000, 'z'), ""},
    };
    for (const auto& c : cases) {
        SetEnvironmentVariableA(c.name, c.value.c_str());
        EXPECT_EQ(String(Text(17354) + "(\"" + c.name + "\")"), c.read) << c.name;
        // A null value deletes the variable from the test process, so nothing is left for later
        // tests.
        SetEnvironmentVariableA(c.name, nullptr);
    }
    EXPECT_EQ(String(Text(17354) + "(\"LV_ENV_MISSING\")"), "");
}

TEST_F(EnvironmentCalls, RegistryValuesStayWithinTheirBuffer)
{
    const char* path = "Software\\LvEnvironmentTest";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD all = 0xFFFFFFFF;
    // 255 characters are the longest text that is read; 300 give an empty answer, not a shortened
    // one.
    const std::string text255(255, 'a'), text300(300, 'b'), unended(100, 'c');
    const std::string cyrillic = Cp("Путь %TEMP%\\файл");
    // All 32 bits set must read as the signed number -1, not 4294967295.
    RegSetValueExA(key, "dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&all), 4);
    // The type says four bytes but only two are stored, so the value must be refused rather than
    // filled up from whatever the buffer held.
    RegSetValueExA(key, "short dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&all), 2);
    RegSetValueExA(key, "s255", 0, REG_SZ, reinterpret_cast<const BYTE*>(text255.c_str()), 256);
    RegSetValueExA(key, "s300", 0, REG_SZ, reinterpret_cast<const BYTE*>(text300.c_str()), 301);
    // Stored without a terminating zero: the reader has to end the text by the size of 100 bytes
    // that the registry reports.
    RegSetValueExA(key, "unended", 0, REG_SZ, reinterpret_cast<const BYTE*>(unended.data()), 100);
    // %TEMP% is expected back as written, since the reader does not expand it. The size counts
    // bytes with the closing zero.
    RegSetValueExA(key, "expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(cyrillic.c_str()),
                   DWORD(cyrillic.size() + 1));
    RegSetValueExA(key, "binary", 0, REG_BINARY, reinterpret_cast<const BYTE*>("ab"), 2);
    RegCloseKey(key);
    const struct {
        const char* root;
        const char* name;
        std::string read;
    } cases[] = {
        {"HKEY_CURRENT_USER", "dword", "-1"},
        {"HKEY_CURRENT_USER", "short dword", ""},
        {"HKEY_CURRENT_USER", "s255", text255},
        {"HKEY_CURRENT_USER", "s300", ""},
        {"HKEY_CURRENT_USER", "unended", unended},
        {"HKEY_CURRENT_USER", "expand", cyrillic},
        {"HKEY_CURRENT_USER", "binary", ""},
        {"HKEY_CURRENT_USER", "missing", ""},
        {"hkey_current_user", "dword", ""},  // other case: HKEY_LOCAL_MACHINE
    };
    for (const auto& c : cases)
        EXPECT_EQ(String(Text(17355) + "(\"" + c.root + "\", \"" + path + "\", \"" + c.name + "\")"), c.read)
            << c.root << " " << c.name;
    RegDeleteKeyA(HKEY_CURRENT_USER, path);
}

TEST_F(EnvironmentCalls, ClipboardTextGoesIntoLinesOf255AndBack)
{
    std::string text;
    // No line breaks anywhere, so the text can be split by length alone: 600 characters make lines
    // of 255, 255 and 90.
    for (int i = 0; i < 600; ++i)
        text += char(i % 3 == 0 ? '\xC0' + i % 32 : 'a' + i % 26);  // Cyrillic and Latin letters
    ASSERT_TRUE(ClipboardPutText(nullptr, text.c_str()));
    // Through the body: the key at 0, the object at 256.
    std::uint8_t block[260] = {};
    const ShortStr key(Text(17517));
    // A short string starts with its length byte, hence one byte more than the length.
    std::memcpy(block, key.Raw(), std::size_t(key.Length()) + 1);
    std::memcpy(block + 256, &lines_, sizeof lines_);
    ValueBuffer value;
    ValueType type = 0;
    // Two results are checked: the returned bool says the call went through, and the logical value
    // is the answer the script sees.
    ASSERT_TRUE(FnGetList(module_, block, value, type));
    EXPECT_TRUE(value.Logical());
    ASSERT_EQ(lines_->Lines.size(), 3u);
    EXPECT_EQ(lines_->Lines[0].size(), 255u);
    EXPECT_EQ(lines_->Lines[1].size(), 255u);
    EXPECT_EQ(lines_->Lines[2].size(), 90u);
    // Overwrites the clipboard, so the text found afterwards can only come from FnPutList. That
    // call uses the same block, with the same key and object.
    ASSERT_TRUE(ClipboardPutText(nullptr, "other"));
    ASSERT_TRUE(FnPutList(module_, block, value, type));
    EXPECT_TRUE(value.Logical());
    char* back = ClipboardGetText(nullptr);
    ASSERT_NE(back, nullptr);
    // Equal to the first text, so the three lines were joined with nothing between them.
    EXPECT_EQ(std::string(back), text);
    // The text from ClipboardGetText belongs to the caller and is released with CStrFree.
    CStrFree(back);
    // No run, no object: false.
    EXPECT_FALSE(GetKeyedList(nullptr, key, lines_));
    EXPECT_FALSE(PutKeyedList(module_, key, nullptr));
}

// Plays the editor window. WM_USER + 1 tells it which string to write to, and each
// InsertTextMessage then replaces that string with the text in lParam. Until a string is given,
// the message goes to the default procedure. The pointer is static, so the string must live as
// long as messages can arrive.
LRESULT CALLBACK EditorProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    static std::string* inserted = nullptr;
    if (message == WM_USER + 1)
        inserted = reinterpret_cast<std::string*>(l);
    if (message == InsertTextMessage && inserted) {
        *inserted = reinterpret_cast<const char*>(l);
        return 1;
    }
    return DefWindowProcA(window, message, w, l);
}

TEST_F(EnvironmentCalls, InsertTextGoesToTheRunsEditorWindow)
{
    static HWND editor;
    editor = CreateTestWindow("LvTestInsertEditor", EditorProc);
    std::string inserted;
    SendMessageA(editor, WM_USER + 1, 0, reinterpret_cast<LPARAM>(&inserted));
    auto saved = ScriptHost.OwnerWindowHandle;
    ScriptHost.OwnerWindowHandle = [](TRootObject*) { return reinterpret_cast<std::uintptr_t>(editor); };
    lines_->Lines = {"one ", "two"};
    // The hook would return the editor for any owner, but the run has none yet, so the writer
    // answers false.
    EXPECT_FALSE(PutKeyedList(module_, "insert_text", lines_));  // no owner, no editor
    TRootObject owner;
    SetRunOwner(module_, &owner);
    EXPECT_TRUE(PutKeyedList(module_, "insert_text", lines_));
    EXPECT_EQ(inserted, "one two");
    // A plain text set as the value goes the same way.
    ASSERT_TRUE(BuiltinsRegistered() || BuiltinsInit());
    EXPECT_TRUE(SetKeyedValue(module_, "insert_text", "three"));
    EXPECT_EQ(inserted, "three");
    // The owner is a local object, so the run must forget it before the test returns.
    SetRunOwner(module_, nullptr);
    ScriptHost.OwnerWindowHandle = saved;
    DestroyWindow(editor);
}

TEST_F(EnvironmentCalls, RunValueListsGoAndComeBack)
{
    // The empty line in the middle must survive the round trip as a line of its own.
    lines_->Lines = {"a", "", Cp("строка")};
    EXPECT_TRUE(PutKeyedList(module_, "$list", lines_));
    lines_->Lines = {"stale"};
    EXPECT_TRUE(GetKeyedList(module_, "$list", lines_));
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{"a", "", Cp("строка")}));
    // "$$" lists the names of the run values, without their "$".
    EXPECT_TRUE(GetKeyedList(module_, "$$", lines_));
    EXPECT_EQ(lines_->Lines, std::vector<std::string>{"list"});
    // With no printer hook the call fails, yet it still empties the object, so a caller cannot
    // mistake old lines for an answer.
    EXPECT_FALSE(GetKeyedList(module_, "printers", lines_));
    EXPECT_TRUE(lines_->Lines.empty());
}

TEST_F(EnvironmentCalls, GuidsAndEditionTexts)
{
    const std::string first = String(Text(17319)), second = String(Text(17319));
    // 32 hexadecimal digits and four hyphens. The builtin leaves out the braces that TextToGuid
    // expects, so they are added below.
    EXPECT_EQ(first.size(), 36u);
    GUID guid;
    EXPECT_TRUE(TextToGuid(ShortStr("{" + first + "}"), guid)) << first;
    EXPECT_NE(first, second);
    EXPECT_EQ(String(Text(17352)), Cp("КОРВЕЛАНТИРА"));
    BuiltinHost.CustomAccountTerm = nullptr;
    EXPECT_EQ(String(Text(17353)), Cp("ЗАРЕВИК"));
    BuiltinHost.CustomAccountTerm = [] { return true; };
    EXPECT_EQ(String(Text(17353)), "OEM");
}

}  // namespace
