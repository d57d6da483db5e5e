// The folder built-ins, the user's name, making folders and running a
// typical operation by name: the bodies over the host's seams.
#include "builtins_support.h"

#include <windows.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "script/builtins/argument_source.h"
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
        ScriptHost.BlankPath = nullptr;
        ScriptHost.CurrentUserName = nullptr;
        BuiltinHost.RunTypicalOperation = nullptr;
        fs::remove_all(folder_);
        RegistryTest::TearDown();
    }
    std::string Path(const char* name) const { return (folder_ / name).string(); }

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
    CharUpperBuffA(s.data(), DWORD(s.size()));
    return s;
}

}  // namespace

TEST_F(FolderBuiltinsTest, FolderExistsOnlyForFolders)
{
    std::ofstream(Path("file.txt")) << "x";
    struct Case { std::string path; bool answer; };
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
    std::array<std::uint8_t, 10> tooBig{};
    TBlock(tooBig.data(), 10).PutNumber(0, 300);
    ValueBuffer value;
    ValueType type = TypeNone;
    EXPECT_FALSE(FnBlankFolder(Module(), tooBig.data(), value, type));

    EXPECT_EQ(Text(FnCurrentUserName), "");  // nobody logged in
    ScriptHost.CurrentUserName = [](ShortStr& out) { out = ShortStr("Иванов"); };
    EXPECT_EQ(Text(FnCurrentUserName), "Иванов");
    EXPECT_FALSE(Text(FnWindowsFolder).empty());
    EXPECT_NE(Text(FnWindowsFolder).back(), '\\');
}

TEST_F(FolderBuiltinsTest, MakingFoldersMakesEveryLevelOrSaysWhichFailed)
{
    auto block = TextBlock(Path("a\\b\\c"));
    ASSERT_TRUE(ProcMakeFolder(Module(), block.data()));
    EXPECT_TRUE(fs::is_directory(folder_ / "a" / "b" / "c"));
    ASSERT_TRUE(ProcMakeFolder(Module(), block.data()));  // already there

    std::ofstream(Path("file.txt")) << "x";
    ClearScriptMessages();
    auto under = TextBlock(Path("file.txt\\d"));
    EXPECT_FALSE(ProcMakeFolder(Module(), under.data()));
    ASSERT_FALSE(MessageTexts().empty());
    EXPECT_NE(MessageTexts()[0].find(Path("file.txt\\d")), std::string::npos) << MessageTexts()[0];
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
    ClearScriptMessages();
    EXPECT_TRUE(ProcRunTypicalOperation(Module(), good.data()));
    EXPECT_EQ(asked, "Зарплата");
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_FALSE(ProcRunTypicalOperation(Module(), bad.data()));
    ASSERT_TRUE(HasMessageStarting(14886));
    EXPECT_NE(MessageTexts()[0].find("\"Нет такой\""), std::string::npos);
}
