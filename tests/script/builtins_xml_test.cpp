// XML documents: built, saved, loaded and walked by the built-ins; every
// error kind reported with its text; the plug-in's reader fuzzed with
// mutated files, deep nesting and a huge file.
#include "builtins_support.h"

#include <windows.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "outside/lvplug8/lvplug8_xml.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/text_lines_access.h"
#include "script/builtins/xml_api.h"
#include "script/compiler/constants.h"
#include "script/runtime/run_context.h"

namespace {

// Takes the place of the program's text-lines object, which the built-ins see only as an untyped
// pointer. The installed callbacks cast that pointer back, so while they are active each non-null
// object passed must be a FakeLines.
struct FakeLines {
    std::vector<std::string> Lines;
};

// Replaces entries of the global TextLinesOps table; TearDown resets the whole table, so the fakes
// do not outlive a test.
void InstallFakeLines()
{
    TextLinesOps.Valid = [](void* o) { return o != nullptr; };
    TextLinesOps.Clear = [](void* o) { static_cast<FakeLines*>(o)->Lines.clear(); };
    TextLinesOps.AddLine = [](void* o, std::string_view line) {
        // Keeps at most 255 characters of a line, as much as a short string can give back through
        // the Line callback; a longer tail is dropped.
        static_cast<FakeLines*>(o)->Lines.emplace_back(line.substr(0, 255));
        return true;
    };
    TextLinesOps.Count = [](void* o) { return int(static_cast<FakeLines*>(o)->Lines.size()); };
    // Line numbers start at 1, hence the shift to the vector's index. The callback does no range
    // check, so n must lie between 1 and Count.
    TextLinesOps.Line = [](void* o, int n, ShortStr& out) { out = ShortStr(static_cast<FakeLines*>(o)->Lines[n - 1]); };
}

std::string ReadFile(const std::string& name)
{
    // Binary mode keeps the bytes as they are on disk, which the code page check on the saved
    // document relies on.
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& name, const std::string& data)
{
    // The temporary stream is closed at the end of the statement, so the data is complete on disk
    // before the next call opens the file.
    std::ofstream(name, std::ios::binary) << data;
}

}  // namespace

class XmlBuiltinsTest : public RunStateTest {
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the callbacks are installed and
        // removed while the run state exists.
        RunStateTest::SetUp();
        InstallFakeLines();
    }
    void TearDown() override
    {
        TextLinesOps = TTextLinesOps();
        RunStateTest::TearDown();
    }

    // A function call evaluated with the module (and its run state).
    bool Call(const std::string& text, ValueBuffer& value, ValueType& type)
    {
        // Old messages, value and type are dropped first, so whatever a test checks afterwards
        // comes from this call alone.
        ClearScriptMessages();
        value.Clear();
        type = TypeNone;
        return ParseConstantText(module_, ShortStr(text), value, type);
    }
    // Returns the text of a call that must succeed; on failure the first message is added to the
    // output to show the reason. The type is not checked here, unlike in Num and Flag.
    std::string Str(const std::string& text)
    {
        ValueBuffer value;
        ValueType type = 0;
        EXPECT_TRUE(Call(text, value, type)) << text << " " << (MessageTexts().empty() ? "" : MessageTexts()[0]);
        return value.Text.Str();
    }
    long double Num(const std::string& text)
    {
        ValueBuffer value;
        ValueType type = 0;
        EXPECT_TRUE(Call(text, value, type)) << text;
        EXPECT_EQ(type, TypeNumber) << text;
        return value.Number();
    }
    bool Flag(const std::string& text)
    {
        ValueBuffer value;
        ValueType type = 0;
        EXPECT_TRUE(Call(text, value, type)) << text;
        EXPECT_EQ(type, TypeLogical) << text;
        return value.Logical();
    }
    // A procedure with its argument list as constants.
    bool Proc(std::uint16_t nameText, const std::string& arguments)
    {
        // The procedure is looked up by its name from the program's texts, and the arguments reach
        // it through the lexer. The argument string must therefore carry its own parentheses, and
        // strings inside it their quotes.
        ClearScriptMessages();
        TBuiltinDescriptor* d = FindBuiltinByName(BuiltinProcedures, Text(nameText));
        EXPECT_NE(d, nullptr) << nameText;
        SetLexerText(ShortStr(arguments));
        return CallBuiltinProcedureDirect(module_, d);
    }
    bool MessageContains(const std::string& part)
    {
        // Searches for a part because messages have cursor names and other values filled in around
        // their fixed wording.
        for (const std::string& text : MessageTexts())
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Gives null when the binding is missing or of another class, so the tests that need it assert
    // the pointer before use.
    TXmlApi* Api() { return dynamic_cast<TXmlApi*>(GetXmlApi(state_)); }
};

TEST_F(XmlBuiltinsTest, DocumentBuiltSavedLoadedAndWalked)
{
    const std::string q = "\"";
    // Removes a file left by an earlier run, so what is read back later can only come from this
    // save.
    DeleteFileA("doc.xml");
    // Creating a document returns the name of a cursor standing on the root node. Later calls take
    // that name as a string argument, which is why it is wrapped in quotes below.
    const std::string c = Str(Cp("XML_СОЗДАТЬ(\"doc.xml\", \"version='1.0' encoding='windows-1251'\", \"blank\")"));
    ASSERT_FALSE(c.empty());
    const std::string cur = q + c + q;
    ASSERT_TRUE(Proc(17364, "(" + cur + Cp(", \"name\", \"Тест\")")));
    ASSERT_TRUE(Proc(17364, "(" + cur + ", \"flag\", " + Text(17042) + ")"));
    ASSERT_TRUE(Proc(17364, "(" + cur + ", \"sum\", 12.5)"));
    ASSERT_TRUE(Proc(17369, "(" + cur + ", \"row\")"));         // the cursor goes to the new node
    ASSERT_TRUE(Proc(17367, "(" + cur + Cp(", \"первая\")")));
    // Text 17377 names the move to the parent. It brings the cursor from row back to blank;
    // otherwise head would be inserted inside row.
    ASSERT_TRUE(Flag(Cp("XML_ПЕРЕЙТИ(") + cur + ", " + Text(17377) + ")"));
    ASSERT_TRUE(Proc(17369, "(" + cur + ", \"head\", 1)"));     // before the first child
    ASSERT_TRUE(Flag(Cp("XML_ПЕРЕЙТИ(") + cur + ", " + Text(17377) + ")"));
    EXPECT_TRUE(Flag(Cp("XML_СОХРАНИТЬ(") + cur + ")"));
    EXPECT_TRUE(Proc(17362, "(" + cur + ")"));
    const std::string saved = ReadFile("doc.xml");
    EXPECT_NE(saved.find(Cp("Тест")), std::string::npos) << saved;   // code page 1251 on disk
    EXPECT_NE(saved.find("windows-1251"), std::string::npos);

    // The reopened document gets a new cursor, again on the root. From here on the checks read
    // what was saved, not what was built in memory.
    const std::string d = q + Str(Cp("XML_ОТКРЫТЬ(\"doc.xml\")")) + q;
    EXPECT_EQ(Str(Cp("XML_ИМЯ_УЗЛА(") + d + ")"), "blank");
    EXPECT_EQ(double(Num(Cp("XML_ЧИСЛО_УЗЛОВ(") + d + ")")), 2.0);
    // Children and attributes are numbered from 1. The first child is head, although it was added
    // after row, because it was inserted before it.
    EXPECT_EQ(Str(Cp("XML_ИМЯ_УЗЛА(") + d + ", 1)"), "head");
    EXPECT_EQ(double(Num(Cp("XML_ЧИСЛО_АТРИБУТОВ(") + d + ")")), 3.0);
    EXPECT_EQ(Str(Cp("XML_ИМЯ_АТРИБУТА(") + d + ", 1)"), "name");
    EXPECT_EQ(Str(Cp("XML_АТРИБУТ(") + d + ", \"name\")"), Cp("Тест"));
    // Attribute values come back as text: the logical constant as the same word it was written
    // with, the number as 12.5 with a point.
    EXPECT_EQ(Str(Cp("XML_АТРИБУТ(") + d + ", \"flag\")"), Text(17042));
    EXPECT_EQ(Str(Cp("XML_АТРИБУТ(") + d + ", \"sum\")"), "12.5");
    EXPECT_TRUE(Flag(Cp("XML_ЕСТЬ_АТРИБУТ(") + d + ", \"sum\")"));
    ASSERT_TRUE(Proc(17450, "(" + d + ", \"sum\")"));
    EXPECT_FALSE(Flag(Cp("XML_ЕСТЬ_АТРИБУТ(") + d + ", \"sum\")"));
    // A copied cursor has its own position in the same document: e walks through the children
    // while d stays on the root.
    const std::string e = q + Str(Cp("XML_КОПИЯ_КУРСОРА(") + d + ")") + q;
    EXPECT_TRUE(Flag(Cp("XML_ПЕРЕЙТИ(") + e + ", \"row\")"));
    EXPECT_EQ(Str(Cp("XML_ТЕКСТ(") + e + ")"), Cp("первая"));
    EXPECT_TRUE(Flag(Cp("XML_ПЕРЕЙТИ(") + e + ", " + Text(17380) + ")"));
    EXPECT_EQ(Str(Cp("XML_ИМЯ_УЗЛА(") + e + ")"), "head");
    EXPECT_FALSE(Flag(Cp("XML_ПЕРЕЙТИ(") + e + ", " + Text(17378) + ")"));  // nothing before the first
    EXPECT_TRUE(Flag(Cp("XML_ПЕРЕЙТИ(") + e + ", " + Text(17379) + ")"));
    // A false answer means there was nowhere to go. The call itself succeeds, which Flag checks,
    // so a failed move is not an error.
    EXPECT_TRUE(Flag(Cp("XML_ПЕРЕЙТИ(") + e + ", 1)") == false);  // row has no children
    // Copy the row into head, then remove the row: the copy stays.
    const std::string h = q + Str(Cp("XML_КОПИЯ_КУРСОРА(") + d + ")") + q;
    ASSERT_TRUE(Flag(Cp("XML_ПЕРЕЙТИ(") + h + ", \"head\")"));
    // The first cursor is the target and the second the source, with 2 choosing a child of the
    // source: d stands on blank, so its second child, row, is copied into head.
    ASSERT_TRUE(Proc(17455, "(" + h + ", " + d + ", 2)"));
    ASSERT_TRUE(Proc(17370, "(" + e + ")"));  // e goes to the parent
    EXPECT_EQ(Str(Cp("XML_ИМЯ_УЗЛА(") + e + ")"), "blank");
    // One child is left under blank after the removal, and head holds the copied row.
    EXPECT_EQ(double(Num(Cp("XML_ЧИСЛО_УЗЛОВ(") + d + ")")), 1.0);
    EXPECT_EQ(double(Num(Cp("XML_ЧИСЛО_УЗЛОВ(") + h + ")")), 1.0);
    ASSERT_TRUE(Proc(17362, "(" + d + ")"));
    // Closing ends every cursor of the document.
    ValueBuffer value;
    // Only d was named in the close, yet h has become invalid too.
    ValueType type = 0;
    EXPECT_FALSE(Call(Cp("XML_ТЕКСТ(") + h + ")", value, type));
}

TEST_F(XmlBuiltinsTest, DocumentsThroughTextLines)
{
    FakeLines in;
    // The root element is spread over three lines with an empty one between, so the reader has to
    // join the lines before it parses them.
    in.Lines = {"<list a=\"1\">", "", Cp("<item>значение</item></list>")};
    // The functions are called directly with a hand-laid argument block, because a pointer to an
    // object cannot be written as constant text. Offsets must match what the function reads: the
    // pointer is at 0 and the remaining bytes stay zero.
    std::vector<std::uint8_t> block(260, 0);
    TBlock(block.data(), 260).PutPointer(0, &in);
    ValueBuffer value;
    ValueType type = 0;
    TBuiltinDescriptor* open = BuiltinById(BuiltinFunctionIds, 229);
    ASSERT_TRUE(open->Function(module_, block.data(), value, type));
    const std::string cursor = value.Text.Str();
    ASSERT_FALSE(cursor.empty());
    EXPECT_EQ(Str(Cp("XML_АТРИБУТ(\"") + cursor + "\", \"a\")"), "1");

    FakeLines out;
    // Here the cursor text is at 0 and the pointer at 512, so 516 bytes leave exactly four for the
    // pointer.
    std::vector<std::uint8_t> saveBlock(516, 0);
    TBlock(saveBlock.data(), 516).PutText(0, ShortStr(cursor));
    TBlock(saveBlock.data(), 516).PutPointer(512, &out);
    TBuiltinDescriptor* save = BuiltinById(BuiltinFunctionIds, 230);
    ASSERT_TRUE(save->Function(module_, saveBlock.data(), value, type));
    EXPECT_TRUE(value.Logical());
    // The writer may break the text into lines where it likes, so the lines are joined before the
    // search.
    std::string joined;
    for (const std::string& line : out.Lines)
        joined += line;
    EXPECT_NE(joined.find(Cp("<item>значение</item>")), std::string::npos) << joined;

    // An empty text fails the call.
    FakeLines empty;
    TBlock(block.data(), 260).PutPointer(0, &empty);
    EXPECT_FALSE(open->Function(module_, block.data(), value, type));
}

TEST_F(XmlBuiltinsTest, EveryErrorKindHasItsText)
{
    WriteFile("bad.xml", "<a><b></a>");
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<n>";
    WriteFile("deep.xml", deep);
    // An empty file name gives a document that lives only in memory; the last table row needs that
    // to make saving fail.
    const std::string c = "\"" + Str(Cp("XML_СОЗДАТЬ(\"\", \"version='1.0'\", \"r\")")) + "\"";
    ValueBuffer value;
    ValueType type = 0;
    struct Case { std::string text; std::uint16_t message; };
    const Case cases[] = {
        {Cp("XML_ТЕКСТ(\"C999\")"), 15233},
        {Cp("XML_ОТКРЫТЬ(\"missing.xml\")"), 15231},
        {Cp("XML_ОТКРЫТЬ(\"bad.xml\")"), 15237},
        {Cp("XML_АТРИБУТ(") + c + ", \"missing\")", 15234},
        {Cp("XML_ИМЯ_УЗЛА(") + c + ", 5)", 15240},
        {Cp("XML_СОХРАНИТЬ(") + c + ")", 15232},  // no file to save to
    };
    for (const Case& k : cases) {
        EXPECT_FALSE(Call(k.text, value, type)) << k.text;
        // Only the wording before the first percent sign is fixed, as values are filled in after
        // it. A text without one is compared whole, since substr then runs to the end.
        const std::string head = Text(k.message).substr(0, Text(k.message).find('%'));
        EXPECT_TRUE(MessageContains(head)) << k.text << " " << k.message;
    }
    EXPECT_FALSE(Call(Cp("XML_ОТКРЫТЬ(\"deep.xml\")"), value, type));
    // The unclosed tags fail the parse before the depth counts; a closed
    // deep document fails by its depth.
    std::string closed = deep;
    // Adds the 300 closing tags, so the document is well formed and its depth is the only reason
    // left to refuse it.
    for (int i = 0; i < 300; ++i)
        closed += "</n>";
    WriteFile("deep.xml", closed);
    EXPECT_FALSE(Call(Cp("XML_ОТКРЫТЬ(\"deep.xml\")"), value, type));
    EXPECT_TRUE(MessageContains(Text(15239).substr(0, Text(15239).find('%'))));
    // A node name may not begin with a digit.
    EXPECT_FALSE(Proc(17369, "(" + c + ", \"1bad\")"));
    EXPECT_TRUE(MessageContains(Text(15236).substr(0, Text(15236).find('%'))));
    const std::string k = "\"" + Str(Cp("XML_КОПИЯ_КУРСОРА(") + c + ")") + "\"";
    // The insertion moves k to the new node x, while c stays on the root r. The copy below would
    // therefore place r inside its own child, which is refused.
    ASSERT_TRUE(Proc(17369, "(" + k + ", \"x\")"));
    EXPECT_FALSE(Proc(17455, "(" + k + ", " + c + ")"));  // x into itself
    EXPECT_TRUE(MessageContains(Text(15383).substr(0, Text(15383).find('%'))));
}

TEST_F(XmlBuiltinsTest, AnUnlistedErrorKindReportsTwoMessages)
{
    const std::string cursor = Str(Cp("XML_СОЗДАТЬ(\"\", \"version='1.0'\", \"r\")"));
    // The direct call allows a move code to be set as a raw byte, at offset 256 behind the cursor
    // text.
    std::vector<std::uint8_t> block(517, 0);
    TBlock(block.data(), 517).PutText(0, ShortStr(cursor));
    TBlock(block.data(), 517).PutByte(256, 9);  // no such move
    ValueBuffer value;
    ValueType type = 0;
    ClearScriptMessages();
    EXPECT_FALSE(BuiltinById(BuiltinFunctionIds, 191)->Function(module_, block.data(), value, type));
    // An error kind without a text of its own is reported twice: first with the cursor and the
    // call's extra values, here the move code 9, then with the bare error number.
    EXPECT_TRUE(MessageContains("XML error (cursor: " + cursor + ", extra1: 9, extra2: )"));
    EXPECT_TRUE(MessageContains("XML error #13"));
}

TEST_F(XmlBuiltinsTest, MissingBindingAndLostSession)
{
    ValueBuffer value;
    ValueType type = 0;
    // Without a run state there is no binding.
    ClearScriptMessages();
    EXPECT_FALSE(ParseConstantText(nullptr, ShortStr(Cp("XML_ТЕКСТ(\"C1\")")), value, type));
    EXPECT_TRUE(HasMessageStarting(15229));
    // A session the plug-in no longer knows: the error cannot be read, the
    // code is reported.
    ASSERT_NE(Api(), nullptr);
    // The session is closed through the plug-in's own entry, behind the binding's back, so the
    // binding goes on using a session number that no longer exists.
    auto close = reinterpret_cast<EnvXmlCloseSessionProc>(ScriptPluginEntry("envXMLCloseSession"));
    ASSERT_EQ(close(Api()->Session()), 0);
    EXPECT_FALSE(Call(Cp("XML_ТЕКСТ(\"C1\")"), value, type));
    EXPECT_TRUE(MessageContains("XML error #12"));
}

TEST_F(XmlBuiltinsTest, BindingCutsLongOutputsAndKeepsValuesOnFailure)
{
    TXmlApi* api = Api();
    ASSERT_NE(api, nullptr);
    ShortStr cursor;
    ASSERT_EQ(api->CreateFile("", "version='1.0'", "r", "", cursor), 0);
    const std::string longValue(300, 'x');
    ASSERT_EQ(api->PutAttr(cursor, "v", longValue.c_str()), 0);
    ShortStr value("old");
    // A value longer than a short string is cut to 255 characters and the call still returns 0, so
    // callers get no sign of the cut.
    ASSERT_EQ(api->GetAttr(cursor, "v", value), 0);
    EXPECT_EQ(value.Length(), 255);
    value = ShortStr("old");
    // On failure the output keeps its former content; the value is preset to make that visible.
    EXPECT_NE(api->GetAttr(cursor, "none", value), 0);
    EXPECT_EQ(value.Str(), "old");
    bool saved = true;
    EXPECT_EQ(api->SaveFile(cursor, "F", "", saved), XmlErrorSave);  // null file name: the document's, none
    bool moved = false;
    // Returning 0 says only that the call worked; whether the cursor went anywhere is told by the
    // last argument.
    EXPECT_EQ(api->Move(cursor, 251, "x", 5, moved), 0);
    EXPECT_FALSE(moved);
    HGLOBAL text = nullptr;
    EXPECT_NE(api->SaveToString("C999", "", text), 0);
    // The handle stays null on failure, so there is nothing to free. After a successful save the
    // caller owns the memory, as the next test shows with GlobalFree.
    EXPECT_EQ(text, nullptr);
}

TEST_F(XmlBuiltinsTest, MutatedAndHostileFilesNeverCrash)
{
    TXmlApi* api = Api();
    ASSERT_NE(api, nullptr);
    // The starting text combines both quote styles, an entity, a character reference, a comment,
    // an empty element and a CDATA section, so that edits can damage each of these constructs.
    const std::string valid =
        "<?xml version='1.0' encoding='windows-1251'?>\n<blank a=\"1\" b='2'><row n=\"x\">text &amp; more</row>"
        "<!-- note --><row><cell/><cell v=\"&#1040;\"/></row><![CDATA[raw <data>]]></blank>\n";
    // The fixed seed gives the same sequence of edits on each run, so a failing round can be
    // repeated.
    std::mt19937 random(1234);
    int opened = 0;
    for (int round = 0; round < 400; ++round) {
        std::string data = valid;
        const int edits = 1 + int(random() % 6);
        // An edit may cut the text down to nothing, and the next position would then be taken
        // modulo zero, so the loop stops on empty data.
        for (int i = 0; i < edits && !data.empty(); ++i) {
            const std::size_t at = random() % data.size();
            switch (random() % 4) {
            // One of four edits: overwrite a byte, erase one to eight bytes (fewer at the end of
            // the text), insert one of nine markup characters, or cut off the rest.
            case 0: data[at] = char(random() % 256); break;
            case 1: data.erase(at, 1 + random() % 8); break;
            case 2: data.insert(at, 1, "<>&\"'/=!?"[random() % 9]); break;
            default: data.resize(at); break;
            }
        }
        WriteFile("fuzz.xml", data);
        ShortStr cursor;
        // A refused file is a valid outcome for damaged input; the round then has no cursor and
        // nothing to close.
        if (api->OpenFile("fuzz.xml", "", cursor) != 0)
            continue;
        ++opened;
        std::int32_t count = 0;
        ShortStr name, text;
        api->GetNodeCount(cursor, count);
        api->GetNodeName(cursor, 0, name);
        api->GetText(cursor, text);
        bool moved = false;
        // Each successful move goes one level down, so the walk ends at a node without children or
        // at an error.
        while (api->Move(cursor, XmlMoveFirstChild, "", 0, moved) == 0 && moved)
            api->AttrCount(cursor, count);
        HGLOBAL out = nullptr;
        if (api->SaveToString(cursor, "", out) == 0 && out != nullptr)
            GlobalFree(out);
        EXPECT_EQ(api->CloseFile(cursor), 0);
    }
    // If no edited file opened, the walking and saving above would go untested while the test
    // still passed.
    EXPECT_GT(opened, 0);

    // 100 000 levels: refused by depth, no crash.
    std::string deep;
    // Each level takes 7 characters, so 100000 levels need 700000 and fit the reserved space
    // without regrowth. That is also far below the size limit, so depth is what gets refused.
    deep.reserve(800000);
    for (int i = 0; i < 100000; ++i)
        deep += "<n>";
    for (int i = 0; i < 100000; ++i)
        deep += "</n>";
    WriteFile("deep.xml", deep);
    ShortStr cursor, a, b, c;
    EXPECT_EQ(api->OpenFile("deep.xml", "", cursor), XmlErrorTooDeep);
    EXPECT_EQ(api->OpenString(deep.c_str(), "", cursor), XmlErrorTooDeep);
    // The binding can still tell the kind of the last failure after the call has returned.
    EXPECT_EQ(api->GetLastError(a, b, c), XmlErrorTooDeep);

    // A file beyond the size limit is refused before it is read.
    HANDLE file = CreateFileA("huge.xml", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    // 65 MiB. Moving the file pointer there and setting the end of file gives the size without the
    // test writing any data.
    size.QuadPart = 65LL * 1024 * 1024;
    SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    // The file was opened without sharing, so the handle must be closed before the plug-in can
    // open it; otherwise another error would hide the size check.
    CloseHandle(file);
    EXPECT_EQ(api->OpenFile("huge.xml", "", cursor), XmlErrorTooLarge);
    DeleteFileA("huge.xml");
}
