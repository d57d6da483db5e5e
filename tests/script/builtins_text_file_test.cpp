// The text file object's streams: each encoding written and read back, the
// options of reading and writing, the extended open and the errors.
#include "builtins_support.h"

#include <fstream>
#include <sstream>

#include "script/builtins/argument_source.h"
#include "script/builtins/text_file.h"
#include "script/builtins/text_file_methods.h"
#include "script/builtins/argument_forms.h"
#include "script/builtins/text_lines_access.h"
#include "script/builtins/word_text.h"
#include "accounting/typed_value.h"

namespace {

// Binary mode keeps the byte order mark and the "\r\n" pairs as they are on disk, which the
// comparisons depend on.
std::string FileBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A minimal text-lines object. The TextLinesOps functions receive its address as void* and cast it
// back, so a variable of TypeTextLines in these tests must hold a Lines.
struct Lines {
    std::vector<std::string> Items;
};

void InstallLines()
{
    TextLinesOps.Valid = [](void* o) { return o != nullptr; };
    TextLinesOps.Clear = [](void* o) { static_cast<Lines*>(o)->Items.clear(); };
    TextLinesOps.AddLine = [](void* o, std::string_view l) {
        // Keeps at most 255 characters of a line. A longer line that the reader doesn't split
        // beforehand would lose its tail here, which the ALL;WRAP check would notice.
        static_cast<Lines*>(o)->Items.emplace_back(l.substr(0, 255));
        return true;
    };
    TextLinesOps.Count = [](void* o) { return int(static_cast<Lines*>(o)->Items.size()); };
    TextLinesOps.Line = [](void* o, int n, ShortStr& out) { out = ShortStr(static_cast<Lines*>(o)->Items[n - 1]); };
}

class TextFileTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        InstallLines();
    }
    void TearDown() override
    {
        // A default table replaces the functions installed above, so that later tests don't have
        // their objects cast to Lines.
        TextLinesOps = TTextLinesOps();
        RegistryTest::TearDown();
    }
    // Without an object the variable is left as created. The fixture owns the result and disposes
    // of it in its destructor, so tests must not free it.
    TTypedValue* Variable(ValueType type, void* object = nullptr)
    {
        TTypedValue* v = TTypedValue::Create("V", type);
        if (object != nullptr) {
            ValueBuffer value;
            value.SetObject(object);
            v->SetValue(value, type);
        }
        variables_.emplace_back(v);
        return v;
    }
    std::vector<TTypedValue*> variables_;
    // The test framework destroys the fixture after TearDown, so the variables outlive the
    // registry and stay usable throughout the test body.
    ~TextFileTest() override
    {
        for (TTypedValue* v : variables_)
            DisposeObject(v);
    }
};

}  // namespace

TEST_F(TextFileTest, EachEncodingWrittenAndReadBack)
{
    // The head holds the expected first bytes of the file. For "utf-8" that is the mark EF BB BF
    // and then two bytes for each Cyrillic letter; the ".nobom" name gives the same letters
    // without the mark.
    struct Case { const char* name; std::string head; };
    const Case cases[] = {
        {"dos", std::string("\x80\xA1", 2)},              // А б in code page 866
        {"WIN", Cp("Аб")},
        {"utf-8", "\xEF\xBB\xBF\xD0\x90\xD0\xB1"},
        {"65001.nobom", "\xD0\x90\xD0\xB1"},
    };
    for (const Case& c : cases) {
        const std::uint8_t encoding = EncodingCodeFromName(c.name);
        ASSERT_NE(encoding, EncodingUnknown) << c.name;
        TTextFile file;
        ASSERT_TRUE(file.Open(nullptr, "enc.txt", encoding, TextFileCreate)) << c.name;
        ASSERT_TRUE(file.WriteLine(nullptr, ShortStr(Cp("Аб 1"))));
        ASSERT_TRUE(file.WriteLine(nullptr, ShortStr(Cp("вторая"))));
        file.Close();
        EXPECT_EQ(FileBytes("enc.txt").substr(0, c.head.size()), c.head) << c.name;

        // Appending must start right after the second line's end. The new line is read back as
        // exactly "3", with nothing in front of it.
        ASSERT_TRUE(file.Open(nullptr, "enc.txt", encoding, TextFileAppend));
        ASSERT_TRUE(file.WriteLine(nullptr, ShortStr("3")));
        file.Close();
        ASSERT_TRUE(file.Open(nullptr, "enc.txt", encoding, TextFileRead));
        ShortStr line;
        // Preset to the opposite of the expected answer, so an AtEnd that succeeds without storing
        // anything would be caught.
        bool atEnd = true;
        ASSERT_TRUE(file.AtEnd(nullptr, atEnd));
        EXPECT_FALSE(atEnd);
        ASSERT_TRUE(file.ReadLine(nullptr, line));
        // An exact match also shows that the byte order mark is consumed on opening and isn't part
        // of the first line.
        EXPECT_EQ(line.Str(), Cp("Аб 1")) << c.name;
        ASSERT_TRUE(file.ReadLine(nullptr, line));
        EXPECT_EQ(line.Str(), Cp("вторая")) << c.name;
        ASSERT_TRUE(file.ReadLine(nullptr, line));
        EXPECT_EQ(line.Str(), "3") << c.name;
        ASSERT_TRUE(file.AtEnd(nullptr, atEnd));
        EXPECT_TRUE(atEnd);
        // Cleared so that the message found below belongs to the read past the end.
        ClearScriptMessages();
        EXPECT_FALSE(file.ReadLine(nullptr, line));
        EXPECT_TRUE(HasMessageStarting(TextFileReadFailed));
        ShortStr name;
        file.FileName(name);
        // The name is upper-cased and searched, not compared, so neither its case nor a folder in
        // front of it matters.
        EXPECT_NE(UpperShort(name).Str().find("ENC.TXT"), std::string::npos);
    }
}

TEST_F(TextFileTest, EncodingsByNameAndByLogical)
{
    struct Case { const char* name; std::uint8_t code; };
    // Several spellings lead to one code: "ansi" and "1251" both give 2, "oem" and "cp866" both
    // give 1. A name that isn't known, such as "koi8", gives 0.
    for (const Case& c : {Case{"utf8", 3}, Case{"CP65001", 3}, Case{"utf-8.nobom", 4}, Case{"ansi", 2},
                          Case{"1251", 2}, Case{"oem", 1}, Case{"cp866", 1}, Case{"koi8", 0}, Case{"", 0}})
        EXPECT_EQ(EncodingCodeFromName(c.name), c.code) << c.name;
    ValueBuffer value;
    std::uint8_t code = 0;
    // Logical arguments select between two encodings, true for DOS and false for Windows. A number
    // is refused.
    value.SetLogical(true);
    ASSERT_TRUE(EncodingFromArgument(nullptr, value, TypeLogical, code));
    EXPECT_EQ(code, EncodingDos);
    value.SetLogical(false);
    ASSERT_TRUE(EncodingFromArgument(nullptr, value, TypeLogical, code));
    EXPECT_EQ(code, EncodingWindows);
    EXPECT_FALSE(EncodingFromArgument(nullptr, value, TypeNumber, code));
    TTextFile file;
    ClearScriptMessages();
    // The unknown encoding is rejected with its own message, and the object must stay closed
    // afterwards.
    EXPECT_FALSE(file.Open(nullptr, "x.txt", EncodingUnknown, TextFileCreate));
    EXPECT_TRUE(HasMessageStarting(TextUnknownEncoding));
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(TextFileTest, ClosedFileAnswersEmptyNameAndNotOpen)
{
    TTextFile file;
    // Starts non-empty, so the check below proves that FileName clears it when no file is open.
    ShortStr name("x");
    file.FileName(name);
    EXPECT_TRUE(name.Empty());
    ShortStr line;
    EXPECT_FALSE(file.ReadLine(nullptr, line));
    EXPECT_TRUE(HasMessageStarting(TextFileNotOpen));
    EXPECT_FALSE(file.WriteLine(nullptr, "a"));
    EXPECT_FALSE(file.Write(nullptr, "", NewPCharFromString("a")));
}

TEST_F(TextFileTest, OptionsOfReadingAndWriting)
{
    // Options are separated by ";", trimmed and matched without regard to case. The text after
    // "DELIM:" is taken as it stands up to the next ";", so the separator here keeps its trailing
    // space.
    const TTextFileOptions o = ParseTextFileOptions(" eol ;Part;DELIM:, ;noeol");
    EXPECT_TRUE(o.Eol);
    EXPECT_TRUE(o.Part);
    EXPECT_TRUE(o.NoEol);
    EXPECT_FALSE(o.All);
    EXPECT_EQ(o.Delimiter.Str(), ", ");
    // The word before the colon is upper-cased, not trimmed.
    EXPECT_TRUE(ParseTextFileOptions(" DELIM:x").Delimiter.Empty());
    EXPECT_EQ(ParseTextFileOptions("delim:x").Delimiter.Str(), "x");
}

TEST_F(TextFileTest, PartialLinesWholeFilesAndJoinedLines)
{
    TTextFile file;
    ASSERT_TRUE(file.Open(nullptr, "part.txt", EncodingWindows, TextFileCreate));
    ASSERT_TRUE(file.WriteLine(nullptr, ShortStr(std::string(255, 'a'))));
    // 600 characters and room for the terminator. The buffer goes to Write and is not freed by the
    // test.
    char* longLine = CStrAlloc(601);
    std::memset(longLine, 'b', 600);
    ASSERT_TRUE(file.Write(nullptr, "", longLine));
    // A text-lines value joined by the DELIM separator, without a line end.
    Lines lines;
    // The empty item adds neither text nor a separator: the join gives "x, y" and not "x, , y".
    // With NOEOL the next WriteLine continues the same line, which becomes "x, y!".
    lines.Items = {"x", "", "y"};
    ASSERT_TRUE(file.Write(nullptr, "NOEOL", TextLinesToCStr(&lines, ", ")));
    ASSERT_TRUE(file.WriteLine(nullptr, ShortStr("!")));
    file.Close();

    ASSERT_TRUE(file.Open(nullptr, "part.txt", EncodingWindows, TextFileRead));
    TTypedValue* s = Variable(TypeString);
    ShortStr first;
    // Takes the 255 letters and their line end, so the PART reads below begin exactly at the
    // 600-character line.
    ASSERT_TRUE(file.ReadLine(nullptr, first));
    // PART hands out a long line in pieces that fit a short string: 255 + 255 + 90 = 600. The last
    // piece also finishes the line, since the next read returns the one after it.
    for (int size : {255, 255, 90}) {
        ASSERT_TRUE(file.Read(nullptr, "PART", s));
        ValueBuffer value;
        ValueType type = 0;
        s->GetValue(value, type);
        EXPECT_EQ(value.Text.Length(), size);
    }
    // EOL leaves the line end in the value; the reads above returned text without it.
    ASSERT_TRUE(file.Read(nullptr, "EOL", s));
    ValueBuffer value;
    ValueType type = 0;
    s->GetValue(value, type);
    EXPECT_EQ(value.Text.Str(), "x, y!\r\n");
    EXPECT_FALSE(file.Read(nullptr, "", s));  // the end
    file.Close();

    // The whole file into text lines, long lines split into pieces.
    Lines read;
    TTypedValue* l = Variable(TypeTextLines, &read);
    ASSERT_TRUE(file.Open(nullptr, "part.txt", EncodingWindows, TextFileRead));
    ASSERT_TRUE(file.Read(nullptr, "ALL;WRAP", l));
    // The first line is exactly 255 characters long and gives one item, with no empty piece after
    // it. Index 3 is therefore the 90-character remainder of the second line.
    ASSERT_EQ(read.Items.size(), 5u);  // 255 | 255 255 90 | x, y!
    EXPECT_EQ(read.Items[3].size(), 90u);
    EXPECT_EQ(read.Items[4], "x, y!");
    // The file is already at its end here, so the message id matters: it shows that the number
    // variable was refused as a target.
    EXPECT_FALSE(file.Read(nullptr, "", Variable(TypeNumber)));
    EXPECT_TRUE(HasMessageStarting(14621));
}

TEST_F(TextFileTest, ExtendedOpenByLetters)
{
    // The first open demands an existing file, so a leftover from an earlier run would make it
    // succeed.
    DeleteFileA("ex.txt");
    TTextFile file;
    EXPECT_FALSE(file.OpenEx(nullptr, "ex.txt", "R", "", "E", "", EncodingWindows));  // must exist
    // "A" as the third group of letters creates the missing file, where "E" in that place just
    // failed. "E" in the second place keeps others out while the file is open.
    ASSERT_TRUE(file.OpenEx(nullptr, "ex.txt", "RW", "E", "A", "", EncodingWindows));
    TTextFile second;
    // The file exists by now and reading would be allowed, so the refusal comes from the first
    // object's sharing mode.
    EXPECT_FALSE(second.OpenEx(nullptr, "ex.txt", "R", "R", "E", "", EncodingWindows));  // no sharing
    ASSERT_TRUE(file.WriteLine(nullptr, "one"));
    file.Close();
    // "AW" writes at the end: "one" survives and "two" follows it.
    ASSERT_TRUE(file.OpenEx(nullptr, "ex.txt", "AW", "R", "E", "", EncodingWindows));
    ASSERT_TRUE(file.WriteLine(nullptr, "two"));
    file.Close();
    EXPECT_EQ(FileBytes("ex.txt"), "one\r\ntwo\r\n");
    // These letters would open the existing file, so it is the encoding that makes the call fail.
    EXPECT_FALSE(file.OpenEx(nullptr, "ex.txt", "R", "R", "E", "", EncodingUnknown));
}

TEST_F(TextFileTest, FormsReadTheirConstants)
{
    TScriptModule* module = Module();
    SetModuleSourceFile(module, "C:\\WORK\\REPORT.PRG");
    // A 256-byte short string for the file name, then the encoding code in byte 256.
    std::vector<std::uint8_t> block(257, 0);
    SetLexerText("");
    ASSERT_TRUE(FormById(21)->ParseConstants(module, block.data()));
    // With no arguments the form supplies defaults: the module's source name without its folder
    // and with the extension changed to .TXT, and the DOS encoding.
    EXPECT_EQ(TBlock(block.data(), 257).Text(0).Str(), "REPORT.TXT");
    EXPECT_EQ(TBlock(block.data(), 257).Byte(256), EncodingDos);
    SetLexerText(ShortStr(Cp("(\"a.txt\", \"utf8\")")));
    ASSERT_TRUE(FormById(21)->ParseConstants(module, block.data()));
    EXPECT_EQ(TBlock(block.data(), 257).Byte(256), EncodingUtf8);
    // The encoding may also be a logical constant here; false stores the Windows code, as
    // EncodingFromArgument does.
    SetLexerText(ShortStr(Cp("(\"a.txt\", ЛОЖЬ)")));
    ASSERT_TRUE(FormById(21)->ParseConstants(module, block.data()));
    EXPECT_EQ(TBlock(block.data(), 257).Byte(256), EncodingWindows);
    // Five short strings of 256 bytes at 0, 256, 512, 768 and 1024, then the encoding code at
    // 1280. The access letters are the second string and are stored as written, without
    // upper-casing.
    std::vector<std::uint8_t> ex(1281, 0);
    SetLexerText("(\"a\", \"rw\", \"e\", \"a\", \"\", \"Utf-8.NoBom\")");
    ASSERT_TRUE(FormById(157)->ParseConstants(module, ex.data()));
    EXPECT_EQ(TBlock(ex.data(), 1281).Byte(1280), EncodingUtf8NoMark);
    EXPECT_EQ(TBlock(ex.data(), 1281).Text(256).Str(), "rw");
    std::vector<std::uint8_t> write(260, 0);
    SetLexerText("(\"NOEOL;DELIM:, \", \"abc\")");
    ASSERT_TRUE(FormById(159)->ParseConstants(module, write.data()));
    char* text = static_cast<char*>(TBlock(write.data(), 260).Pointer(0));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    // The form stores a pointer to an allocated string in the block. Freeing the block doesn't
    // free it, so whoever parsed the constants must.
    CStrFree(text);
    SetLexerText("(\"\", 12)");
    // The second argument must be text; a number isn't converted, and parsing fails with the same
    // message as reading into a number variable.
    EXPECT_FALSE(FormById(159)->ParseConstants(module, write.data()));
    EXPECT_TRUE(HasMessageStarting(14621));
}

TEST_F(TextFileTest, MethodsThroughTheirForms)
{
    EXPECT_EQ(TextFileMethodNumber(1), 1);
    // The number in the script differs from the one used internally: 9 becomes 8 and 59 becomes
    // 11, while 3 belongs to no method and gives 0.
    EXPECT_EQ(TextFileMethodNumber(9), 8);
    EXPECT_EQ(TextFileMethodNumber(59), 11);
    EXPECT_EQ(TextFileMethodNumber(3), 0);
    TScriptModule* module = Module();
    TTextFile file;
    TTypedValue* result = Variable(TypeString);
    // Does what a script call does: finds the method's form, parses the constants into a block of
    // its size and calls the method. A method without a form skips parsing and gets a one-byte
    // block. The result variable is captured by reference, so reassigning it below redirects later
    // calls.
    auto call = [&](int method, const std::string& arguments) {
        const TArgumentForm* form = MethodForm(TypeTextFile, method);
        std::vector<std::uint8_t> block(form ? form->BlockSize : 1, 0);
        SetLexerText(ShortStr(arguments));
        if (form != nullptr && !form->ParseConstants(module, block.data()))
            return false;
        return CallTextFileMethod(file, module, block.data(), result, method);
    };
    ASSERT_TRUE(call(4, "(\"m.txt\", \"utf8\")"));
    ASSERT_TRUE(call(2, Cp("(\"строка\")")));
    ASSERT_TRUE(call(2, ""));  // an empty line
    ASSERT_TRUE(call(11, "(\"NOEOL\", \"end\")"));
    ASSERT_TRUE(call(5, ""));
    // The mark, the first line with its end, the empty line's own end, and then "end" without one
    // because of NOEOL.
    EXPECT_EQ(FileBytes("m.txt"), "\xEF\xBB\xBF\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xBA\xD0\xB0\r\n\r\nend");
    ASSERT_TRUE(call(3, "(\"m.txt\", \"UTF8\")"));
    ASSERT_TRUE(call(1, ""));
    ValueBuffer value;
    ValueType type = 0;
    result->GetValue(value, type);
    EXPECT_EQ(value.Text.Str(), Cp("строка"));
    ASSERT_TRUE(call(6, ""));
    result->GetValue(value, type);
    EXPECT_NE(value.Text.Str().find("m.txt"), std::string::npos);
    TTypedValue* flag = Variable(TypeLogical);
    // The methods called from here on answer with a logical, so they need a result variable of
    // that type.
    result = flag;
    ASSERT_TRUE(call(7, ""));
    flag->GetValue(value, type);
    // False with two lines of m.txt, the empty one and "end", still unread.
    EXPECT_FALSE(value.Logical());
    ASSERT_TRUE(call(9, "(\"m2.txt\", \"RW\", \"E\", \"A\", \"\", \"DOS\")"));
    flag->GetValue(value, type);
    EXPECT_TRUE(value.Logical());
    ASSERT_TRUE(call(5, ""));
    ClearScriptMessages();
    EXPECT_FALSE(call(1, ""));
    EXPECT_TRUE(HasMessageStarting(TextFileNotOpen));
}
