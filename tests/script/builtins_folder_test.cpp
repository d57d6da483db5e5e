// The folder built-ins, the user's name, making folders and running a
// typical operation by name: the bodies over the host's seams.
#include "builtins_support.h"

#include <windows.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/message_box.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/choice_list_forms.h"
#include "script/runtime/text_lines.h"
#include "tests/ui/file_dialog_step.h"
#include "ui/folder_chooser.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_host.h"
#include "script/runtime/script_host.h"

namespace {

namespace fs = std::filesystem;

class FolderBuiltinsTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        folder_ = fs::temp_directory_path() / "lv_folder_builtins";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        // Global seams outlive the fixture, so the ones these tests set are taken out here, even
        // after a test that stopped at a failed ASSERT.
        ScriptHost.BlankPath = nullptr;
        ScriptHost.CurrentUserName = nullptr;
        BuiltinHost.RunTypicalOperation = nullptr;
        BuiltinHost.ChooseFromList = nullptr;
        BuiltinHost.OpenBlank = nullptr;
        fs::remove_all(folder_);
        RegistryTest::TearDown();
    }
    std::string Path(const char* name) const { return (folder_ / name).string(); }

    // Runs a body that answers a text. The default block of zeros serves the bodies without
    // arguments; the copy is there because a body takes a block it may write to, while the
    // parameter is const.
    std::string Text(FunctionBody body, const std::array<std::uint8_t, 256>& block = {})
    {
        auto copy = block;
        ValueBuffer value;
        ValueType type = TypeNone;
        EXPECT_TRUE(body(Module(), copy.data(), value, type));
        EXPECT_EQ(type, TypeString);
        return value.Text.Str();
    }
    static std::array<std::uint8_t, 256> TextBlock(const std::string& text)
    {
        std::array<std::uint8_t, 256> block{};
        TBlock(block.data(), 256).PutText(0, ShortStr(text));
        return block;
    }
    fs::path folder_;
};

std::string Upper(std::string s)
{
    // Raises the letters in place by the Windows rules for the ANSI code page, so a temporary
    // folder with letters beyond A to Z is raised too.
    CharUpperBuffA(s.data(), DWORD(s.size()));
    return s;
}

}  // namespace

TEST_F(FolderBuiltinsTest, FolderExistsOnlyForFolders)
{
    std::ofstream(Path("file.txt")) << "x";
    struct Case { std::string path; bool answer; };
    // A closing backslash does not matter, while an existing file is not a folder, though
    // FnFileExists accepts both.
    const Case cases[] = {
        {folder_.string(), true}, {folder_.string() + "\\", true}, {Path("file.txt"), false}, {Path("none"), false}};
    for (const Case& c : cases) {
        auto block = TextBlock(c.path);
        ValueBuffer value;
        ValueType type = TypeNone;
        ASSERT_TRUE(FnFolderExists(Module(), block.data(), value, type));
        EXPECT_EQ(value.Logical(), c.answer) << c.path;
    }
}

TEST_F(FolderBuiltinsTest, FoldersComeFullInCapitalsWithoutTheBackslash)
{
    // The current folder belongs to the whole process. It is put back below before TearDown, since
    // Windows does not remove a folder that is still current.
    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    const std::string current = Upper(fs::current_path().string());
    EXPECT_EQ(Text(FnCurrentFolder), current);
    fs::current_path(before);

    // The blank folders by number, from 1; an empty one stays empty.
    ScriptHost.BlankPath = [](int index, ShortStr& out) {
        out = ShortStr(index == 0 ? "c:\\data\\blanks\\" : index == 1 ? "" : "c:\\other");
    };
    auto blank = [&](long double number) {
        std::array<std::uint8_t, 10> block{};
        TBlock(block.data(), 10).PutNumber(0, number);
        ValueBuffer value;
        ValueType type = TypeNone;
        EXPECT_TRUE(FnBlankFolder(Module(), block.data(), value, type));
        return value.Text.Str();
    };
    EXPECT_EQ(blank(1), "C:\\DATA\\BLANKS");
    EXPECT_EQ(blank(2), "");
    EXPECT_EQ(blank(3), "C:\\OTHER");
    // The seam would answer index 299 with "c:\other", so the failure must come from the body's
    // own check of the number. An empty folder, as for number 2, is a successful call instead.
    std::array<std::uint8_t, 10> tooBig{};
    TBlock(tooBig.data(), 10).PutNumber(0, 300);
    ValueBuffer value;
    ValueType type = TypeNone;
    EXPECT_FALSE(FnBlankFolder(Module(), tooBig.data(), value, type));

    EXPECT_EQ(Text(FnCurrentUserName), "");  // nobody logged in
    ScriptHost.CurrentUserName = [](ShortStr& out) { out = ShortStr("Иванов"); };
    EXPECT_EQ(Text(FnCurrentUserName), "Иванов");
    // The Windows folder differs between machines, so only its form is checked: some text, with no
    // backslash at its end.
    EXPECT_FALSE(Text(FnWindowsFolder).empty());
    EXPECT_NE(Text(FnWindowsFolder).back(), '\\');
}

TEST_F(FolderBuiltinsTest, MakingFoldersMakesEveryLevelOrSaysWhichFailed)
{
    // None of the three levels exists yet, so one call has to make a, then b, then c.
    auto block = TextBlock(Path("a\\b\\c"));
    ASSERT_TRUE(ProcMakeFolder(Module(), block.data()));
    EXPECT_TRUE(fs::is_directory(folder_ / "a" / "b" / "c"));
    ASSERT_TRUE(ProcMakeFolder(Module(), block.data()));  // already there

    // A file stands where a folder is needed, so no folder can be made below it, and the message
    // must name the full path asked for.
    std::ofstream(Path("file.txt")) << "x";
    ClearScriptMessages();
    auto under = TextBlock(Path("file.txt\\d"));
    EXPECT_FALSE(ProcMakeFolder(Module(), under.data()));
    ASSERT_FALSE(MessageTexts().empty());
    EXPECT_NE(MessageTexts()[0].find(Path("file.txt\\d")), std::string::npos) << MessageTexts()[0];
    // The leading :: reaches the message text by number; a plain Text would find the fixture's
    // member, which runs a body. Ten characters of the message are enough to recognise it within a
    // longer line.
    EXPECT_TRUE(HasMessageStarting(15330) || MessageTexts()[0].find(::Text(15330).substr(0, 10)) != std::string::npos);
}

TEST_F(FolderBuiltinsTest, TypicalOperationByNameFailsWithItsName)
{
    static std::string asked;
    BuiltinHost.RunTypicalOperation = [](TRootObject*, const ShortStr& name) {
        asked = name.Str();
        return name.Str() == "Зарплата";
    };
    auto good = TextBlock("Зарплата"), bad = TextBlock("Нет такой");
    // Emptied first, so that the check for no messages after the good name speaks of this call
    // alone.
    ClearScriptMessages();
    EXPECT_TRUE(ProcRunTypicalOperation(Module(), good.data()));
    EXPECT_EQ(asked, "Зарплата");
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_FALSE(ProcRunTypicalOperation(Module(), bad.data()));
    ASSERT_TRUE(HasMessageStarting(14886));
    EXPECT_NE(MessageTexts()[0].find("\"Нет такой\""), std::string::npos);
}

namespace {

// The seam's lambda has no captures, so the choice it was given and the answer it is to give pass
// through these two globals.
TListChoice g_asked;
bool g_confirm = true;

// A block of the choice from a list with the options in the order written.
std::array<std::uint8_t, 544> ChoiceBlock(TTextVariable* lines, long double firstNumber, long double initialLine,
                                          const std::vector<std::pair<std::uint8_t, std::string>>& options)
{
    // The layout without gaps: lines pointer at 0, two texts of 256 bytes at 4 and 260, two
    // numbers of ten bytes at 516 and 526, flags at 536 and the options pointer at 540, 544 bytes
    // in all.
    std::array<std::uint8_t, 544> block{};
    const TBlock b(block.data(), block.size());
    b.PutPointer(0, lines);
    b.PutText(4, ShortStr("Title"));
    b.PutText(260, ShortStr("Header"));
    b.PutNumber(516, firstNumber);
    b.PutNumber(526, initialLine);
    // These flags must come through unchanged; the rights options only add bits to them.
    b.PutInt(536, 0x5);
    // Without options the pointer stays null; no empty list is made.
    if (!options.empty()) {
        // The list passes to the block and the called body frees it, so the test must not dispose
        // of it.
        auto* list = new TItemCollection(5, 5);
        for (const auto& [kind, text] : options) {
            auto* option = new TChoiceOption;
            option->Kind = kind;
            // Only the number of rows is held as a number; the other kinds carry text.
            option->Type = kind == ChoiceOptionRows ? TypeNumber : TypeString;
            if (option->Type == TypeNumber)
                option->Number = std::stold(text);
            else
                option->Text = ShortStr(text);
            list->AddItem(option);
        }
        b.PutPointer(540, list);
    }
    return block;
}

}  // namespace

// The choice hands the dialog its texts, start row, rows (5..50, default
// 10), first label and text, and the rights; the answer is the line's
// number, 0 when cancelled; a first number that is no byte or a dialog that
// cannot be made fail the call.
TEST_F(FolderBuiltinsTest, ChoiceFromListAnswersTheLineNumber)
{
    // Confirming hands back the start line as received, so the script's answer must equal its
    // initial line, with 2.4 rounded to 2. The -1 of a cancelled dialog must come out as 0.
    BuiltinHost.ChooseFromList = [](TRootObject*, TListChoice& choice) {
        g_asked = choice;
        choice.Confirmed = g_confirm;
        choice.Chosen = g_confirm ? choice.Initial : -1;
        return true;
    };
    TTextVariable lines;
    // Rows of 100 are cut to 50 and 2 is raised to 5. Of the rows 7.6 and 12 the later one counts,
    // but of two labels the first. Rights are matched in either case, and the unknown "all" adds
    // no bit.
    struct Case {
        bool Confirm;
        long double Initial;
        std::vector<std::pair<std::uint8_t, std::string>> Options;
        int Answer, Rows;
        std::uint32_t Flags;
        std::string Label, Text;
    } const cases[] = {
        {true, 3, {}, 3, 10, 0x5, "", ""},
        {false, 3, {}, 0, 10, 0x5, "", ""},
        {true, 1, {{ChoiceOptionRows, "100"}}, 1, 50, 0x5, "", ""},
        {true, 2.4L, {{ChoiceOptionRows, "2"}}, 2, 5, 0x5, "", ""},
        {true, 1, {{ChoiceOptionRows, "7.6"}, {ChoiceOptionRows, "12"}}, 1, 12, 0x5, "", ""},
        {true, 1,
         {{ChoiceOptionLabel, "first"}, {ChoiceOptionLabel, "second"}, {ChoiceOptionText, "t"},
          {ChoiceOptionRights, "add"}, {ChoiceOptionRights, "Delete"}, {ChoiceOptionRights, "all"}},
         1, 10, 0x5 | ListChoiceMayAdd | ListChoiceMayDelete, "first", "t"},
        {true, 1, {{ChoiceOptionRights, "EDIT"}}, 1, 10, 0x5 | ListChoiceMayEdit, "", ""},
    };
    for (const Case& c : cases) {
        g_confirm = c.Confirm;
        auto block = ChoiceBlock(&lines, 7, c.Initial, c.Options);
        ValueBuffer value;
        ValueType type = TypeNone;
        ASSERT_TRUE(FnChooseFromList(Module(), block.data(), value, type));
        EXPECT_EQ(type, TypeNumber);
        EXPECT_EQ(int(value.Number()), c.Answer);
        EXPECT_EQ(g_asked.VisibleRows, c.Rows);
        EXPECT_EQ(g_asked.Flags, c.Flags);
        EXPECT_EQ(g_asked.Label.Str(), c.Label);
        EXPECT_EQ(g_asked.DialogText.Str(), c.Text);
        EXPECT_EQ(g_asked.Lines, &lines);
        EXPECT_EQ(g_asked.Title.Str(), "Title");
        EXPECT_EQ(g_asked.SecondText.Str(), "Header");
        EXPECT_EQ(g_asked.FirstNumber, 7);
        EXPECT_EQ(TBlock(block.data(), block.size()).Pointer(540), nullptr);  // the options are freed
    }

    // 300 does not fit a byte. The options must be freed on this failing path as well, or the list
    // would leak.
    auto noByte = ChoiceBlock(&lines, 300, 1, {{ChoiceOptionLabel, "x"}});
    ValueBuffer value;
    ValueType type = TypeNone;
    EXPECT_FALSE(FnChooseFromList(Module(), noByte.data(), value, type));
    EXPECT_EQ(TBlock(noByte.data(), noByte.size()).Pointer(540), nullptr);

    // With no dialog to call, the body fails and leaves message 22155, rather than answering 0 as
    // for a cancelled choice.
    BuiltinHost.ChooseFromList = nullptr;
    ClearScriptMessages();
    auto block = ChoiceBlock(&lines, 0, 1, {});
    EXPECT_FALSE(FnChooseFromList(Module(), block.data(), value, type));
    EXPECT_TRUE(HasMessageStarting(22155));
}

// A blank the program could not open without telling why is named in a
// box; the call succeeds either way.
TEST_F(FolderBuiltinsTest, OpenBlankTellsAFailureWithTheName)
{
    static std::vector<std::string> asked;
    static std::vector<std::string> boxes;
    // Statics keep their contents when the test is repeated in one process, so both lists start
    // empty.
    asked.clear();
    boxes.clear();
    BuiltinHost.OpenBlank = [](TRootObject*, const ShortStr& name, bool recalculate) {
        // The suffix records the recalculate flag, so one comparison at the end checks names,
        // flags and order together.
        asked.push_back(name.Str() + (recalculate ? " at once" : ""));
        return name.Str() == "GOOD";
    };
    // A real box would wait for a user. The replacement notes the text and answers at once; the
    // saved function must be put back, as other tests share this pointer.
    const MessageBoxFunction saved = BoxFunction;
    BoxFunction = [](HWND, LPCSTR text, LPCSTR, UINT) WINAPI -> int {
        boxes.push_back(text);
        return IDOK;
    };
    for (const auto& [name, option] : {std::pair{"GOOD", 1}, std::pair{"BAD", 0}}) {
        // The name takes 256 bytes and the option is the single byte after it: 1 arrives as
        // recalculate, 0 as not.
        std::array<std::uint8_t, 257> block{};
        TBlock(block.data(), 257).PutText(0, ShortStr(name));
        block[256] = std::uint8_t(option);
        EXPECT_TRUE(ProcOpenBlank(Module(), block.data()));
    }
    BoxFunction = saved;
    BuiltinHost.OpenBlank = nullptr;
    EXPECT_EQ(asked, (std::vector<std::string>{"GOOD at once", "BAD"}));
    // One box for two calls: GOOD opened and stays silent, BAD is named in quotes after message
    // 14849.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], ::Text(14849) + " \"BAD\"");
}

// The folder chooser starts in the given folder, or the current one, under
// the default title when none is given; the answer is the full name in
// capitals, empty when cancelled.
TEST_F(FolderBuiltinsTest, BrowseFolderAnswersTheChosenFolderInCapitals)
{
    using namespace file_dialog_step;
    char current[MAX_PATH] = {};
    // Read before the dialog opens, as the folder expected when the script gives none.
    GetCurrentDirectoryA(MAX_PATH, current);
    struct Case {
        std::string Initial;
        bool Choose;
        std::string Answer;
    } const cases[] = {
        {folder_.string(), true, Upper(folder_.string())},
        {"", true, Upper(current)},
        {folder_.string(), false, ""},
    };
    for (const Case& c : cases) {
        // The title at 0 stays empty in every case, which calls for the default one; the start
        // folder goes to 256.
        std::array<std::uint8_t, 512> block{};
        TBlock(block.data(), 512).PutText(256, ShortStr(c.Initial));
        std::string title;
        // Set up before the call, because the body does not return until its dialog is closed. The
        // title is read in the step, while the window still exists.
        DialogStep step([&](HWND dialog) {
            char text[256] = {};
            GetWindowTextA(dialog, text, sizeof text);
            title = text;
            if (c.Choose)
                SendMessageA(GetDlgItem(dialog, kFolderChooseButtonId), BM_CLICK, 0, 0);
            else
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        ValueBuffer value;
        ValueType type = TypeNone;
        // Cancelling is no failure: the body returns true in all three cases and the empty text
        // alone tells it.
        ASSERT_TRUE(FnBrowseFolder(Module(), block.data(), value, type));
        EXPECT_EQ(value.Text.Str(), c.Answer) << c.Initial;
        EXPECT_EQ(title, ::Text(15095));
    }
}
