// The text-lines object: its methods through their own indexes with the
// argument blocks the forms fill, sorting with the options U, I and D, the
// line operations other parts use, and loading and saving through a text
// file object.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "builtins_support.h"
#include "script/builtins/object_classes.h"
#include "script/builtins/text_file.h"
#include "script/builtins/text_lines_access.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/text_lines.h"

namespace {

// Checks a list of text lines from three sides: methods called by number with a hand-filled
// argument block, the same methods reading their arguments from script source, and free functions
// that join, split, search and hand over lines. The fixture owns one list and one result value per
// test; Call maps a common number to the object's own index and runs it, and Result reads what it
// left. Tests usually put lines in with Set, act, and then compare the Lines vector directly.
class TextLinesTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        lines_ = CreateTextVariable("L");
        ASSERT_NE(lines_, nullptr);
        result_ = TTypedValue::Create("R", TypeNone);
        run_ = Module();
    }
    void TearDown() override
    {
        // Both objects go before the base fixture is torn down, the reverse of the order in SetUp.
        DisposeObject(lines_);
        DisposeObject(result_);
        RegistryTest::TearDown();
    }
    void Set(std::vector<std::string> lines) { lines_->Lines = std::move(lines); }
    // A block: a number at 0 and/or a string at the offset.
    struct Block {
        std::uint8_t Bytes[600] = {};
        Block& Number(long double x, std::size_t at = 0)
        {
            // An x87 extended value has 10 meaningful bytes, while sizeof(long double) may include
            // padding. Copying exactly 10 keeps a string placed at offset 10 intact, whichever of
            // the two is written first.
            std::memcpy(Bytes + at, &x, 10);
            return *this;
        }
        Block& Text(const std::string& s, std::size_t at = 0)
        {
            reinterpret_cast<ShortStr*>(Bytes + at)->Assign(s);
            return *this;
        }
    };
    bool Call(std::uint16_t common) { return Call(common, Block()); }
    // The block is passed by value, so a method that writes into it changes only this call's copy.
    // A common number the object doesn't map yields index 0 and false, without CallMethod being
    // reached.
    bool Call(std::uint16_t common, Block block)
    {
        const std::uint16_t index = lines_->MapMethodNumber(common);
        return index != 0 && lines_->CallMethod(run_, block.Bytes, result_, index);
    }
    // Reads the value held by the shared result_, so it has to be taken before another Call
    // replaces it.
    ValueBuffer Result()
    {
        ValueBuffer v;
        ValueType t = 0;
        result_->GetValue(v, t);
        return v;
    }
    TTextVariable* lines_ = nullptr;
    TTypedValue* result_ = nullptr;
    TScriptModule* run_ = nullptr;
};

}  // namespace

TEST_F(TextLinesTest, SortOptions)
{
    struct Case {
        const char* Options;
        std::vector<std::string> Expected;
    } cases[] = {
        {"", {"A", "a", "b"}},
        {"I", {"a", "A", "b"}},
        {"iu", {"A", "b"}},
        {"D", {"b", "a", "A"}},
        {"UD", {"b", "a", "A"}},
    };
    for (const auto& c : cases) {
        Set({"b", "A", "a"});
        ASSERT_TRUE(Call(20, Block().Text(c.Options)));
        EXPECT_EQ(lines_->Lines, c.Expected) << c.Options;
    }
    // U drops repeats that weren't neighbours in the input as well: three x and one y leave x, y.
    Set({"x", "x", "y", "x"});
    ASSERT_TRUE(Call(20, Block().Text("U")));
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{"x", "y"}));
    // Sorting an empty list succeeds.
    Set({});
    EXPECT_TRUE(Call(20, Block().Text("D")));
}

// Runs one list through a chain of calls, so each step depends on the lines left by the one
// before. Line numbers given to and returned by these methods count from 1, and a search that
// finds nothing returns 0.
TEST_F(TextLinesTest, MethodsByCommonNumber)
{
    ASSERT_TRUE(Call(9, Block().Text("one")));
    ASSERT_TRUE(Call(9, Block().Text("two")));
    ASSERT_TRUE(Call(9, Block().Text("three")));
    ASSERT_TRUE(Call(21));
    EXPECT_EQ(Result().Number(), 3);
    ASSERT_TRUE(Call(44, Block().Number(2)));
    EXPECT_EQ(Result().Text.Str(), "two");
    // Form 57: the number at 0, the string at 10; halves round to even.
    ASSERT_TRUE(Call(18, Block().Number(2.5).Text("TWO", 10)));
    EXPECT_EQ(lines_->Lines[1], "TWO");
    ASSERT_TRUE(Call(54, Block().Text("three")));
    EXPECT_EQ(Result().Number(), 3);
    ASSERT_TRUE(Call(54, Block().Text("none")));
    EXPECT_EQ(Result().Number(), 0);
    // The search minds case: the list holds "three", so "THREE" is not found.
    ASSERT_TRUE(Call(49, Block().Text("THREE")));
    EXPECT_FALSE(Result().Logical());
    ASSERT_TRUE(Call(49, Block().Text("one")));
    EXPECT_TRUE(Result().Logical());
    ASSERT_TRUE(Call(26, Block().Number(1)));
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{"TWO", "three"}));
    // Line numbers outside 1..count are refused with their message.
    for (long double bad : {0.0L, 3.0L, -1.0L, 1e30L}) {
        // Messages of the previous round are cleared, or an old one would satisfy the check for
        // this number.
        ClearScriptMessages();
        EXPECT_FALSE(Call(44, Block().Number(bad))) << double(bad);
        EXPECT_TRUE(HasMessageStarting(TextBadLineNumber));
    }
    // A refused delete or replace must leave the list as it was, which the count of 2 confirms.
    EXPECT_FALSE(Call(26, Block().Number(5)));
    EXPECT_FALSE(Call(18, Block().Number(0).Text("x", 10)));
    EXPECT_EQ(lines_->Lines.size(), 2u);
    ASSERT_TRUE(Call(43));
    EXPECT_TRUE(lines_->Lines.empty());
    // Common number 3 has no method on this object, so the call fails at the mapping step.
    EXPECT_EQ(lines_->MapMethodNumber(3), 0);
    EXPECT_FALSE(Call(3));
}

// The lexer text has to be set anew before each call, since the parenthesised arguments are read
// from there instead of from a block. The final descending sort goes by character code: t (116), o
// (111), T (84).
TEST_F(TextLinesTest, DirectCallsReadTheirArgumentsFromTheSource)
{
    Set({"one", "two"});
    SetLexerText(ShortStr("(2, \"TWO\")"));
    ASSERT_TRUE(CallObjectMethodDirect(lines_, run_, 18, result_));
    EXPECT_EQ(lines_->Lines[1], "TWO");
    SetLexerText(ShortStr("(\"three\")"));
    ASSERT_TRUE(CallObjectMethodDirect(lines_, run_, 9, result_));
    SetLexerText(ShortStr("(3)"));
    ASSERT_TRUE(CallObjectMethodDirect(lines_, run_, 44, result_));
    EXPECT_EQ(Result().Text.Str(), "three");
    SetLexerText(ShortStr("(\"D\")"));
    ASSERT_TRUE(CallObjectMethodDirect(lines_, run_, 20, result_));
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{"three", "one", "TWO"}));
}

TEST_F(TextLinesTest, EqualityCopyAndText)
{
    Set({"a", "", "b"});
    TTextVariable* other = CreateTextVariable("M");
    ASSERT_TRUE(other->Assign(lines_));
    EXPECT_TRUE(lines_->Equals(other));
    // The same lines in another order, and later one trailing space, are enough to make two lists
    // unequal.
    other->Lines = {"b", "", "a"};
    EXPECT_FALSE(lines_->Equals(other));
    other->Lines = {"a", "", "b "};
    EXPECT_FALSE(lines_->Equals(other));
    // Mode 0 ends every line with a line feed, so the empty one stays visible; mode 1 runs the
    // lines together. The unchanged a, empty, b also shows that editing the copy didn't touch the
    // source.
    EXPECT_EQ(lines_->ToTextMode(0), Text(TextLinesCountLabel) + ": 3\ra\n\nb\n");
    EXPECT_EQ(lines_->ToTextMode(1), Text(TextLinesCountLabel) + ": 3\rab");
    DisposeObject(other);
}

TEST_F(TextLinesTest, LineOperations)
{
    Set({"a", "", "b"});
    // The All form keeps the empty middle line as two separators in a row; the other form leaves
    // empty lines out.
    EXPECT_EQ(TextObjectToPCharAll(lines_, "\r\n"), "a\r\n\r\nb");
    EXPECT_EQ(TextObjectToPChar(lines_, "\r\n"), "a\r\nb");
    Set({"a", "b", ""});
    EXPECT_EQ(TextObjectToPChar(lines_, ","), "a,b,");  // the separator follows every line but the list's last

    // A separator at the very end adds no empty line here, unlike TextObjectFromPCharLines below.
    // An empty separator leaves the list empty.
    TextObjectSplit(lines_, "x\r\ny\r\n", "\r\n");
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{"x", "y"}));
    TextObjectSplit(lines_, "x", "");
    EXPECT_TRUE(lines_->Lines.empty());
    TextObjectFromPCharLines(lines_, "x\r\ny\r\n", false);
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{"x", "y", ""}));
    // With true the line ends stay inside the lines, and the last piece has none to keep.
    TextObjectFromPCharLines(lines_, "x\r\ny", true);
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{"x\r\n", "y"}));
    // A line holds at most 255 characters, so 300 are stored as 255 and 45.
    TextObjectFromPChar(lines_, std::string(300, 'q'));
    ASSERT_EQ(lines_->Lines.size(), 2u);
    EXPECT_EQ(lines_->Lines[0].size(), 255u);
    EXPECT_EQ(lines_->Lines[1].size(), 45u);
    TextObjectFromPCharLines(lines_, std::string(300, 'r') + "\n", false);
    EXPECT_EQ(lines_->Lines.size(), 3u);  // 255, 45 and the empty rest
    TextObjectAddBytes(lines_, "z\r\n", 3, true);
    EXPECT_EQ(lines_->Lines.back(), "z");
    // These functions count from 0, unlike the numbered methods: z is the fourth line and has
    // index 3. Past the end, TextObjectLine gives an empty string and TextObjectLineRef a null
    // pointer.
    EXPECT_EQ(TextObjectFindLine(lines_, "z"), 3);
    ShortStr line;
    TextObjectLine(lines_, 9, line);
    EXPECT_TRUE(line.Empty());
    ASSERT_NE(TextObjectLineRef(lines_, 3), nullptr);
    EXPECT_EQ(*TextObjectLineRef(lines_, 3), "z");
    EXPECT_EQ(TextObjectLineRef(lines_, 4), nullptr);
    EXPECT_EQ(TextObjectLineRef(lines_, -1), nullptr);
    // Lines handed to a string list of the plug-in come back as they were.
    const std::vector<std::string> handed = lines_->Lines;
    TextObjectToStringList(lines_, 4242);
    EXPECT_EQ(lines_->Lines.size(), 4u);
    TextObjectFromStringList(lines_, 4242);
    EXPECT_EQ(lines_->Lines, handed);

    // The built-ins reach the object through their line access.
    Set({"p", "", "q"});
    char* joined = TextLinesToCStr(lines_, ";");
    ASSERT_NE(joined, nullptr);
    EXPECT_STREQ(joined, "p;q");
    CStrFree(joined);
}

TEST_F(TextLinesTest, LoadAndSaveThroughATextFile)
{
    const std::string path = (std::filesystem::temp_directory_path() / "lv_text_lines.txt").string();
    std::ofstream(path, std::ios::binary) << std::string(300, 'w') << "\r\nend\r\n";
    auto* file = dynamic_cast<TTextFileVariable*>(CreateVariableForType("F", TypeTextFile));
    ASSERT_NE(file, nullptr);
    // The block carries the file object's pointer at 0 and the flag at 4, a layout that fits
    // 4-byte pointers.
    auto block = [&](bool whole) {
        Block b;
        TObjectVariable* object = file;
        std::memcpy(b.Bytes, &object, sizeof object);
        b.Bytes[4] = whole;
        return b;
    };
    // No open file: 22224.
    EXPECT_FALSE(Call(1, block(false)));
    EXPECT_TRUE(HasMessageStarting(TextFileNotOpen));

    ASSERT_TRUE(file->File.Open(Module(), ShortStr(path), EncodingWindows, TextFileRead));
    ASSERT_TRUE(Call(1, block(true)));
    ASSERT_EQ(lines_->Lines.size(), 2u);
    // The file has 300 + 2 + 3 + 2 = 307 bytes. Read whole, line ends count as text, so the second
    // line takes the 52 bytes left after 255.
    EXPECT_EQ(lines_->Lines[1].size(), 300u + 7 - 255);
    file->File.Close();
    // Reopened so that reading starts at the beginning again. Line by line, the 45 characters
    // beyond 255 are dropped instead of becoming a line of their own.
    ASSERT_TRUE(file->File.Open(Module(), ShortStr(path), EncodingWindows, TextFileRead));
    ASSERT_TRUE(Call(1, block(false)));
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{std::string(255, 'w'), "end"}));
    file->File.Close();

    Set({"first", "", "last"});
    ASSERT_TRUE(file->File.Open(Module(), ShortStr(path), EncodingWindows, TextFileCreate));
    ASSERT_TRUE(Call(2, block(false)));
    file->File.Close();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first\r\n\r\nlast\r\n");
    in.close();
    // With the flag set, saving writes the lines with nothing between them, so the empty one
    // leaves no trace.
    ASSERT_TRUE(file->File.Open(Module(), ShortStr(path), EncodingWindows, TextFileCreate));
    ASSERT_TRUE(Call(2, block(true)));
    file->File.Close();
    in.open(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "firstlast");
    in.close();
    DisposeObject(file);
    std::filesystem::remove(path);
}

// Number 56 stores the lines under a name and 55 fetches them; the name "$$" fetches the list of
// stored names, without their dollar sign. A missing name is not a failed call: Call returns true
// and the result value says false.
TEST_F(TextLinesTest, NamedCollections)
{
    Set({"x", "y"});
    ASSERT_TRUE(Call(56, Block().Text("$rows")));
    EXPECT_TRUE(Result().Logical());
    Set({});
    ASSERT_TRUE(Call(55, Block().Text("$rows")));
    EXPECT_TRUE(Result().Logical());
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{"x", "y"}));
    ASSERT_TRUE(Call(55, Block().Text("$$")));
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{"rows"}));
    // A missing collection answers false and leaves the lines.
    ASSERT_TRUE(Call(55, Block().Text("$none")));
    EXPECT_FALSE(Result().Logical());
    EXPECT_EQ(lines_->Lines, (std::vector<std::string>{"rows"}));
}
