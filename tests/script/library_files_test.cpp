// Script library names and paths, the value-type keywords of declarations,
// compiled library files (".LVC") and the source readers.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/buf_file_stream.h"
#include "script/compiler/compiled_library.h"
#include "script/compiler/script_library.h"
#include "script/runtime/name_items.h"
#include "script/runtime/script_host.h"
#include "script_test_support.h"
#include "tests/failing_writes.h"

namespace {

// Deletes whatever an earlier run left under the same name before it creates the folder, so a test
// starts empty. The name is fixed, so two tests that pass the same name must not run at the same
// time.
std::string TempFolder(const char* name)
{
    const auto folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

// Replaces the whole file. Binary mode keeps "\n" from turning into "\r\n", so the byte offsets
// the tests rely on hold. The temporary stream is flushed and closed at the end of the statement,
// so the file can be opened again at once.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string and no error, so check the size before
// reading bytes by index.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of folder_ outside the fixture, because TestLibraryFolder is a free function and cannot
// reach the member. SetUp fills it before a test asks for a path.
std::string LibraryFolderForTests;
void TestLibraryFolder(ShortStr& out) { out.Assign(LibraryFolderForTests); }

// Gives each test an empty library folder and points the host's global path hook at it. The
// options hook is set only by the test that needs it, but TearDown clears both for every test, so
// no later test inherits them. The base class is set up first and torn down last.
class LibraryTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        folder_ = TempFolder("lv_library_files");
        LibraryFolderForTests = folder_;
        ScriptHost.LibraryPath = TestLibraryFolder;
    }
    void TearDown() override
    {
        ScriptHost.LibraryPath = nullptr;
        LibraryFileOptionsQuery = nullptr;
        std::filesystem::remove_all(folder_);
        ScriptTest::TearDown();
    }
    std::string Upper(std::string text) { return UpperShort(ShortStr(text)).Str(); }
    std::string folder_;
};

std::unique_ptr<TNameList> Lines(const std::vector<std::string>& texts)
{
    auto list = std::make_unique<TNameList>(10, 10);
    for (const auto& t : texts)
        list->AddItem(CreateNameItem(t));
    return list;
}

std::vector<std::string> Texts(TNameList* list)
{
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < list->Count; ++i)
        out.emplace_back(list->At(i)->View());
    return out;
}

// Sends the bytes through a real file, because the reader works on a stream. The result is false
// both when the file cannot be opened and when the reader refuses it; only in the first case does
// lines keep its old content. The file lies outside the fixture's folder, so it has to be deleted
// here.
bool ReadLibraryBytes(const std::string& bytes, std::vector<std::string>& lines)
{
    const std::string path = (std::filesystem::temp_directory_path() / "lv_library_read.lvc").string();
    WriteBytes(path, bytes);
    TBufFileStream* stream = TBufFileStream::Init(ShortStr(path), FileModeRead | FileFlagNoRetry);
    if (stream == nullptr)
        return false;
    TNameList list(10, 10);
    const bool ok = ReadCompiledLibrary(*stream, &list);
    // Closed before the delete, since Windows does not remove a file while a handle to it is still
    // open.
    CloseStream(stream);
    DeleteFileA(path.c_str());
    // Copied after a refusal too, so the caller sees the lines read before the reader gave up.
    lines = Texts(&list);
    return ok;
}

}  // namespace

TEST_F(LibraryTest, SourcePathsAndNames)
{
    // Upper-cased because the whole resulting path comes back in capitals, folder included.
    const std::string lib = Upper(folder_) + "\\";
    struct Case {
        std::string Name, Path;
    } cases[] = {
        {"bank", lib + "BANK.LVL"},
        {"bank.lvc", lib + "BANK.LVC"},
        {"C:\\Other\\Tax", "C:\\OTHER\\TAX.LVL"},
        {"\\Shared\\tax.lvl", "\\SHARED\\TAX.LVL"},
    };
    for (const auto& c : cases) {
        ShortStr path;
        // A bare name gets the library folder and ".LVL", so "bank" ends in BANK.LVL. An extension
        // already given is kept, and a name starting with a drive or a backslash gets no folder in
        // front.
        GetLibrarySourcePath(ShortStr(c.Name), path);
        EXPECT_EQ(path.Str(), c.Path) << c.Name;
    }
    ShortStr source;
    LibrarySourceName(ShortStr("C:\\A\\BANK.LVC"), source);
    EXPECT_EQ(source.Str(), "C:\\A\\BANK.LVL");
    LibrarySourceName(ShortStr("C:\\A\\BANK.LVL"), source);
    EXPECT_EQ(source.Str(), "C:\\A\\BANK.LVL");

    // A compiled library counts as having a source only when the .LVL is there.
    EXPECT_TRUE(LibrarySourceAvailable(ShortStr("bank")));
    // "bank" passed just above although no such file exists yet, so the disk decides only for the
    // compiled name. The one change before the next check is the new BANK.LVL, found through the
    // library folder.
    EXPECT_FALSE(LibrarySourceAvailable(ShortStr("bank.lvc")));
    WriteBytes(folder_ + "\\BANK.LVL", "x");
    EXPECT_TRUE(LibrarySourceAvailable(ShortStr("bank.lvc")));
    EXPECT_FALSE(HasLibrarySource(ShortStr("")));
    EXPECT_TRUE(HasLibrarySource(ShortStr("bank.lvc")));
}

TEST_F(LibraryTest, RelativeNamesAndFileOptions)
{
    ShortStr relative;
    // Only a path under the library folder loses that prefix. The second name lies elsewhere and
    // stays whole, though it is still put in capitals.
    GetLibraryRelativeName(ShortStr(folder_ + "\\sub\\bank.lvl"), relative);
    EXPECT_EQ(relative.Str(), "SUB\\BANK.LVL");
    GetLibraryRelativeName(ShortStr("C:\\elsewhere\\bank.lvl"), relative);
    EXPECT_EQ(relative.Str(), "C:\\ELSEWHERE\\BANK.LVL");

    // With no query installed the options are 0. This check has to come before the hook is set
    // below.
    EXPECT_EQ(GetLibraryFileOptions(ShortStr(folder_ + "\\bank.lvl")), 0u);
    // Static, so the lambda can write to it without a capture.
    static std::string asked;
    LibraryFileOptionsQuery = [](const ShortStr& name) -> std::uint32_t {
        asked = name.Str();
        return LibraryOptionCp1251 | LibraryOptionRefused;
    };
    EXPECT_EQ(GetLibraryFileOptions(ShortStr(folder_ + "\\bank.lvl")), LibraryOptionCp1251 | LibraryOptionRefused);
    // The query is given the name relative to the library folder, in capitals, and not the full
    // path that was passed in.
    EXPECT_EQ(asked, "BANK.LVL");
}

TEST_F(LibraryTest, TypeKeywords)
{
    const std::pair<std::uint16_t, ValueType> keywords[] = {
        {KeywordTypeString, TypeString}, {KeywordTypeNumber, TypeNumber}, {KeywordTypeDate, TypeDate},
        {KeywordTypeTime, TypeTime},     {KeywordTypeLogical, TypeLogical},
    };
    for (const auto& [keyword, expected] : keywords) {
        SetLexerText(ShortStr(Text(keyword) + ": x"));
        ValueType type = TypeNone;
        EXPECT_TRUE(ReadTypeKeyword(Module(), type)) << keyword;
        EXPECT_EQ(type, expected);
        // Shows that the keyword reader stops right after the keyword and leaves the colon for the
        // next read.
        EXPECT_TRUE(AcceptChar(Module(), ':'));
    }
    SetLexerText(ShortStr("x: y"));
    ValueType type = TypeNone;
    // An ordinary name in the type's place is an answer of false, which lets a declaration go
    // without a type.
    EXPECT_FALSE(ReadTypeKeyword(Module(), type));
}

TEST(LibraryComments, StrippedLineByLine)
{
    struct Case {
        std::string Line, Expected;
        bool InBefore, InAfter;
    } cases[] = {
        {"// all comment", "", false, false},
        {"a = 1 // note", "a = 1 ", false, false},
        {"s = \"/* no\" + t", "s = \"/* no\" + t", false, false},
        {"s = \"a // b", "s = \"a // b", false, false},  // odd quotes: inside a string
        {"x /* open", "x        ", false, true},
        {"middle", "      ", true, true},
        {"end */ y", "       y", true, false},
        {"a /* b */ c", "a         c", false, false},
    };
    for (const auto& c : cases) {
        ShortStr line(c.Line);
        // A copy, because StripComments both reads and updates the flag. That flag is the only
        // thing carried from one line to the next.
        bool inComment = c.InBefore;
        StripComments(line, inComment);
        EXPECT_EQ(line.Str(), c.Expected) << c.Line;
        EXPECT_EQ(inComment, c.InAfter) << c.Line;
    }
}

TEST_F(LibraryTest, CompiledLibraryRoundTrip)
{
    const std::vector<std::string> source = {
        "// header comment", "ПРОЦЕДУРА Проверка   ", "", "  a = \"/* text */\" // tail",
        "x /* one", "two", "three */ y", std::string(255, 'z'), "\xFF\x01\x80"};
    auto lines = Lines(source);
    // Given without an extension; the writer adds ".LVC" itself, as the read below shows.
    const std::string path = folder_ + "\\bank";
    ASSERT_TRUE(WriteCompiledLibrary(ShortStr(path), lines.get()));
    const std::string bytes = ReadBytes(path + ".LVC");
    ASSERT_GE(bytes.size(), 18u);
    EXPECT_EQ(bytes.substr(0, 3), "LVC");
    // Bytes 3 to 6 are fixed and byte 7 is the format version, 2 here. The refusal test changes
    // these bytes by their offsets, so a new header layout has to be followed there too.
    EXPECT_EQ(bytes.substr(3, 5), std::string("\xD1\x9E\x17\xA5\x02", 5));
    // The line count is stored low byte first at offsets 16 and 17, the last two of the 18 header
    // bytes. The nine source lines give 9 + 256 * 0.
    EXPECT_EQ(std::uint8_t(bytes[16]) + 256 * std::uint8_t(bytes[17]), int(source.size()));
    EXPECT_EQ(std::uint8_t(bytes[18]), 0xFF);  // the comment line is an empty record
    // The text is not readable in the file.
    EXPECT_EQ(bytes.find("ПРОЦЕДУРА"), std::string::npos);

    std::vector<std::string> back;
    ASSERT_TRUE(ReadLibraryBytes(bytes, back));
    const std::vector<std::string> expected = {"",      "ПРОЦЕДУРА Проверка", "", "  a = \"/* text */\"",
                                               "x",     "",                   "         y",
                                               std::string(255, 'z'), "\xFF\x01\x80"};
    EXPECT_EQ(back, expected);

    // The same file through the general reader, which has to recognise the compiled form and give
    // the same lines as the direct read.
    auto reader = OpenSourceReader(ShortStr(path + ".lvc"), FileModeRead | FileFlagNoRetry, false);
    ASSERT_TRUE(reader);
    std::vector<std::string> read;
    ShortStr line;
    while (!reader->AtEnd() && reader->ReadLine(line))
        read.push_back(line.Str());
    EXPECT_EQ(read, expected);
    // Reading past the last line fails rather than repeating it or giving an empty one.
    EXPECT_FALSE(reader->ReadLine(line));
}

// A library compiled over an older one with each file step failing in turn
// keeps the older one whole, or holds the new one whole.
TEST_F(LibraryTest, ACompiledLibraryThatCannotBeWrittenLeavesTheOldOneWhole)
{
    const std::string path = folder_ + "\\kept.lvc";
    auto oldLines = Lines({"a = 1"});
    auto newLines = Lines({"a = 2", "b = 3"});
    // Written once undisturbed to learn the exact bytes of a complete new file. The old library
    // then goes over it, and its bytes are what each failing round starts from.
    ASSERT_TRUE(WriteCompiledLibrary(ShortStr(path), newLines.get()));
    const std::string whole = ReadBytes(path);
    ASSERT_TRUE(WriteCompiledLibrary(ShortStr(path), oldLines.get()));
    const std::string old = ReadBytes(path);
    // The first function puts the old file back before a round, the second tries the write, and
    // the third checks what is left. Without the restore, a round that succeeded would hide the
    // damage of the next one.
    const int steps = failing_writes::EachStepFailingInTurn(
        [&] { WriteBytes(path, old); }, [&] { return WriteCompiledLibrary(ShortStr(path), newLines.get()); },
        [&](bool succeeded, bool) {
            EXPECT_EQ(ReadBytes(path), succeeded ? whole : old) << failing_writes::failed;
            // The "~" file beside the target must not remain, whether the write succeeded or
            // failed.
            EXPECT_FALSE(std::filesystem::exists(path + "~"));
        });
    // Pins the number of file steps tried. A writer that gains or loses a step needs a new number
    // here.
    EXPECT_EQ(steps, 2);
}

TEST_F(LibraryTest, CompiledLibraryRefusals)
{
    auto lines = Lines({"a = 1", "b = 2"});
    const std::string path = folder_ + "\\lib.lvc";
    ASSERT_TRUE(WriteCompiledLibrary(ShortStr(path), lines.get()));
    const std::string good = ReadBytes(path);
    std::vector<std::string> back;
    // The untouched bytes must be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(ReadLibraryBytes(good, back));

    // Starts from the good bytes on each call, so exactly one byte differs and damage does not add
    // up.
    auto changed = [&](std::size_t at, char value) {
        std::string b = good;
        b[at] = value;
        return b;
    };
    EXPECT_FALSE(ReadLibraryBytes(changed(0, 'X'), back));            // letters
    EXPECT_FALSE(ReadLibraryBytes(changed(5, 0), back));              // magic
    EXPECT_FALSE(ReadLibraryBytes(changed(7, 3), back));              // version 3
    // Adding one makes the byte differ whatever it holds. Offset 20 lies past the 18-byte header,
    // in the body.
    EXPECT_FALSE(ReadLibraryBytes(changed(20, char(good[20] + 1)), back));  // a body byte: checksum
    EXPECT_FALSE(ReadLibraryBytes(good.substr(0, good.size() - 1), back));  // truncated
    // Cut inside the header, before the line count.
    EXPECT_FALSE(ReadLibraryBytes(good.substr(0, 10), back));
    // Older versions are read with their own key: same layout, other text.
    EXPECT_TRUE(ReadLibraryBytes(changed(7, 1), back));
    // The read succeeds, so only the text can show that another key was used.
    EXPECT_NE(back, (std::vector<std::string>{"a = 1", "b = 2"}));

    // No lines: written with an empty body, which no reader accepts.
    auto none = Lines({});
    ASSERT_TRUE(WriteCompiledLibrary(ShortStr(folder_ + "\\empty.lvc"), none.get()));
    // Just the header, with no line records after it.
    EXPECT_EQ(ReadBytes(folder_ + "\\empty.lvc").size(), 18u);
    EXPECT_FALSE(ReadLibraryBytes(ReadBytes(folder_ + "\\empty.lvc"), back));
    // The refusal comes from opening, so a caller gets no reader at all and not one that is
    // already at its end.
    EXPECT_FALSE(OpenSourceReader(ShortStr(folder_ + "\\empty.lvc"), FileModeRead | FileFlagNoRetry, false));
    EXPECT_FALSE(OpenSourceReader(ShortStr(folder_ + "\\missing.lvc"), FileModeRead | FileFlagNoRetry, false));
}

TEST_F(LibraryTest, CompiledLibraryFuzz)
{
    auto lines = Lines({"ПРОЦЕДУРА Итог(ЧИСЛО: a)", "  Итог = a * 2", "КОНЕЦ", "", "ПЕРЕМЕННАЯ x = 5"});
    const std::string path = folder_ + "\\fuzz.lvc";
    ASSERT_TRUE(WriteCompiledLibrary(ShortStr(path), lines.get()));
    const std::string good = ReadBytes(path);
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(2026);
    std::vector<std::string> back;
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        MutateBytes(bytes, random, 4);
        if (ReadLibraryBytes(bytes, back))
            ++accepted;
        // Checked after refused rounds as well, since the lines read before the refusal are handed
        // back too.
        for (const auto& l : back)
            EXPECT_LE(l.size(), 255u);
    }
    // Some damage is accepted by design, such as a version byte that turns into 1, so the test
    // allows fewer than one round in ten and not zero.
    EXPECT_LT(accepted, 300);
}

TEST_F(LibraryTest, TextSourcesInBothCodePages)
{
    const std::string path = folder_ + "\\prog.lvl";
    WriteBytes(path, "first\r\n\x8F\xE0\xA8\xA2\xA5\xE2\r\n");  // "Привет" in code page 866
    // The last argument asks for conversion from code page 866; the second reader below passes
    // false and gets the bytes as stored.
    auto reader = OpenSourceReader(ShortStr(path), FileModeRead | FileFlagNoRetry, true);
    ASSERT_TRUE(reader);
    ShortStr line;
    ASSERT_TRUE(reader->ReadLine(line));
    EXPECT_EQ(line.Str(), "first");
    ASSERT_TRUE(reader->ReadLine(line));
    EXPECT_EQ(line.Str(), Cp("Привет"));
    // The line end after the second line does not count as the start of an empty third one.
    EXPECT_TRUE(reader->AtEnd());
    EXPECT_FALSE(reader->ReadLine(line));

    auto plain = OpenSourceReader(ShortStr(path), FileModeRead | FileFlagNoRetry, false);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(plain->ReadLine(line));
    ASSERT_TRUE(plain->ReadLine(line));
    // The same six bytes, untouched.
    EXPECT_EQ(line.Str(), "\x8F\xE0\xA8\xA2\xA5\xE2");
    EXPECT_FALSE(OpenSourceReader(ShortStr(folder_ + "\\missing.lvl"), FileModeRead | FileFlagNoRetry, false));
}
