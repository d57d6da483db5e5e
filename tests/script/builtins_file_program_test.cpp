// Files, another program, a library's text function and the version text:
// the bodies called with their argument blocks as the loaders fill them.
#include "builtins_support.h"

#include <windows.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "accounting/typed_value.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/file_program_builtins.h"
#include "script/runtime/script_host.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& name)
{
    // Binary mode keeps the bytes as written, with no line end translation. A name that cannot be
    // opened gives an empty text, so the tests compare against contents that are not empty.
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the file is complete and no longer
// held open when a built-in moves, copies or deletes it.
void Write(const fs::path& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

// The library is looked for beside the running test program, so the current folder does not
// matter.
std::string TestLibrary()
{
    char file[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, file, MAX_PATH);
    return (fs::path(file).parent_path() / "lvtextfn.dll").string();
}

class FileProgramTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        folder_ = fs::temp_directory_path() / "lv_file_builtins";
        // A run that broke off may have left files here, and c.txt for one must be missing when
        // the test begins.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        // The seams are global: a function set by one test would otherwise still be there for the
        // next.
        BuiltinHost.RunProgramFile = nullptr;
        ScriptHost.OwnerWindowHandle = nullptr;
        fs::remove_all(folder_);
        RegistryTest::TearDown();
    }
    std::string Path(const char* name) const { return (folder_ / name).string(); }

    // A two-text body's logical answer.
    bool Call(FunctionBody body, const std::string& first, const std::string& second = {})
    {
        // Each text has 256 bytes, so the second starts at 256. For a body of one text it stays
        // empty.
        std::array<std::uint8_t, 512> block{};
        TBlock(block.data(), 512).PutText(0, ShortStr(first));
        TBlock(block.data(), 512).PutText(256, ShortStr(second));
        ValueBuffer value;
        ValueType type = TypeNone;
        // The return value tells that the call itself ran; the file operation's own result is the
        // logical value. A refused move therefore still returns true here.
        EXPECT_TRUE(body(Module(), block.data(), value, type));
        EXPECT_EQ(type, TypeLogical);
        return value.Logical();
    }
    fs::path folder_;
};

}  // namespace

TEST_F(FileProgramTest, FileOperationsAnswerTheirResults)
{
    const std::string a = Path("a.txt"), b = Path("b.txt"), c = Path("c.txt");
    Write(a, "first");
    Write(b, "second");
    EXPECT_TRUE(Call(FnFileExists, a));
    EXPECT_TRUE(Call(FnFileExists, folder_.string()));  // a folder exists too
    EXPECT_FALSE(Call(FnFileExists, c));

    // A move onto an existing file is refused and changes nothing.
    EXPECT_FALSE(Call(FnMoveFile, a, b));
    EXPECT_EQ(Read(a), "first");
    EXPECT_EQ(Read(b), "second");
    // A copy onto it replaces it.
    EXPECT_TRUE(Call(FnCopyFile, a, b));
    EXPECT_EQ(Read(b), "first");
    EXPECT_FALSE(Call(FnCopyFile, c, b));

    EXPECT_TRUE(Call(FnMoveFile, a, c));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(Read(c), "first");

    EXPECT_TRUE(Call(FnDeleteFile, c));
    EXPECT_FALSE(Call(FnDeleteFile, c));
    EXPECT_FALSE(fs::exists(c));
}

TEST_F(FileProgramTest, LibraryTextFunctionsAnswerOrLeaveTheTextAlone)
{
    const std::string library = TestLibrary();
    ASSERT_TRUE(fs::exists(library)) << library;
    // 255 characters, the digits over and over and ending in "4" (254 % 10), are what is left of
    // the long answer.
    std::string digits;
    for (int i = 0; i < 255; ++i)
        digits += char('0' + i % 10);
    // The same text goes in and comes out, so the cases with a false answer expect the "abc d"
    // they were given.
    struct Case { std::string library; const char* function; bool answer; std::string text; };
    const Case cases[] = {
        {library, "BracketUpper", true, "[ABC D]"},
        {library, "LongText", true, digits},         // 300 characters cut to 255
        {library, "Faulting", false, "abc d"},       // the call faults
        {library, "BadAnswer", false, "abc d"},      // the copy of its answer faults
        {library, "NoSuchFunction", false, "abc d"},
        {Path("none.dll"), "BracketUpper", false, "abc d"},
    };
    for (const Case& c : cases) {
        ShortStr text("abc d");
        EXPECT_EQ(CallLibraryTextFunction(ShortStr(c.library), ShortStr(c.function), 0, text), c.answer)
            << c.function;
        EXPECT_EQ(text.Str(), c.text) << c.function;
        // Loaded for the call only.
        EXPECT_EQ(GetModuleHandleA(c.library.c_str()), nullptr) << c.function;
    }
}

TEST_F(FileProgramTest, CallingALibraryFunctionStoresIntoTheVariable)
{
    // The run's window reaches the function.
    ScriptHost.OwnerWindowHandle = [](TRootObject*) { return std::uintptr_t(0x1234); };
    TTypedValue* variable = TTypedValue::Create("V", TypeString);
    auto call = [&](const char* function) {
        // The library at 0, the function at 256 and a pointer of four bytes at 512 make 516. The
        // variable behind the pointer stays the test's, which frees it at the end.
        std::array<std::uint8_t, 516> block{};
        const TBlock b(block.data(), 516);
        b.PutText(0, ShortStr(TestLibrary()));
        b.PutText(256, ShortStr(function));
        b.PutPointer(512, variable);
        ValueBuffer value;
        ValueType type = TypeNone;
        EXPECT_TRUE(FnCallDllFunction(Module(), block.data(), value, type)) << function;
        EXPECT_EQ(type, TypeLogical);
        return value.Logical();
    };
    ValueBuffer start;
    start.Text = ShortStr("xy");
    variable->SetValue(start, TypeString);

    EXPECT_TRUE(call("BracketUpper"));
    ValueBuffer now;
    ValueType type = TypeNone;
    variable->GetValue(now, type);
    // Given the window 0 in the test before, the same function opened its answer with "["; the "+"
    // here shows that 0x1234 arrived.
    EXPECT_EQ(now.Text.Str(), "+XY]");

    EXPECT_FALSE(call("Faulting"));
    variable->GetValue(now, type);
    EXPECT_EQ(now.Text.Str(), "+XY]");  // kept on a false answer
    DisposeObject(variable);
}

TEST_F(FileProgramTest, ProgramFileRunsUnderTheModuleNameByDefault)
{
    // Static, so that the lambda below reaches them without a capture.
    static std::string file, module;
    BuiltinHost.RunProgramFile = [](TRootObject*, const ShortStr& f, const ShortStr& m) {
        file = f.Str();
        module = m.Str();
        return f.Str() == "good.prg";
    };
    auto run = [](const char* f, const char* m, TScriptContext* context) {
        std::array<std::uint8_t, 512> block{};
        TBlock(block.data(), 512).PutText(0, ShortStr(f));
        TBlock(block.data(), 512).PutText(256, ShortStr(m));
        ValueBuffer value;
        ValueType type = TypeNone;
        EXPECT_TRUE(FnRunProgramFile(context, block.data(), value, type));
        return value.Logical();
    };
    EXPECT_TRUE(run("good.prg", "", Module()));
    EXPECT_EQ(file, "good.prg");
    // The empty module name was replaced by the name of the calling script's module.
    EXPECT_EQ(module, "TEST");
    EXPECT_FALSE(run("bad.prg", "OTHER", Module()));
    EXPECT_EQ(module, "OTHER");
    // Without the seam the call still succeeds, as run checks; only its answer is false.
    BuiltinHost.RunProgramFile = nullptr;
    EXPECT_FALSE(run("good.prg", "", Module()));  // no program around the script
}

TEST(VersionText, HighWordDotLowWordOfThreeDigits)
{
    // (12 << 16) | 34 has 12 in the high word and 34 in the low one, which is padded to "034".
    // Three digits are the least width, not a limit: 1234 stays whole.
    struct Case { std::uint32_t version; const char* text; };
    const Case cases[] = {{(12u << 16) | 34, "12.034"}, {(1u << 16) | 123, "1.123"}, {(8u << 16) | 5, "8.005"},
                          {(2u << 16) | 1234, "2.1234"}};
    for (const Case& c : cases)
        EXPECT_EQ(VersionTextOf(c.version).Str(), c.text);
}
