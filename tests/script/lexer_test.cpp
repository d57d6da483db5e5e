// The source lexer: blanks and comments across lines, words and keywords,
// identifiers and qualified names.
#include "script_test_support.h"

#include "script/compiler/lexer.h"

// Drives the scanning functions over shared globals: the current line, its number and the column,
// which each call moves on. A test loads a text with SetLexerText and passes a null module, or
// builds a module and calls Start, after which the scanner can fetch later lines from it. Results
// show in three places: the return value, the position left behind and the list of messages.
// Messages pile up within a test, so ClearScriptMessages separates checks that look for a given
// one.
class LexerTest : public ScriptTest {
protected:
    // Scans the first line of a module, or a text without module.
    void Start(TScriptModule* module)
    {
        // Columns count from 1, so the scan begins at the first character. Calling this again on
        // the same module rewinds it.
        SourceLineNo = 1;
        SourceColumn = 1;
        module->ReadLine(SourceLine, 255, 0, 1);
    }
};

TEST_F(LexerTest, CommentsAreSkippedWithinAndAcrossLines)
{
    SetLexerText("a /* b */ c");
    ShortStr name;
    ASSERT_TRUE(ReadIdentifier(nullptr, name, 31));
    EXPECT_EQ(name.Str(), "a");
    ASSERT_TRUE(ReadIdentifier(nullptr, name, 31));
    EXPECT_EQ(name.Str(), "c");

    // The second read has to cross two line ends inside one comment, so the line number must end
    // at 3 and no message may appear.
    TScriptModule* module = Module({"x /* opens", "still inside", "closes */ y"}, true);
    Start(module);
    ASSERT_TRUE(ReadIdentifier(module, name, 31));
    ASSERT_TRUE(ReadIdentifier(module, name, 31));
    EXPECT_EQ(name.Str(), "y");
    EXPECT_EQ(SourceLineNo, 3);
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(LexerTest, EndsOfSource)
{
    SetLexerText("a // rest");
    ShortStr name;
    ASSERT_TRUE(ReadIdentifier(nullptr, name, 31));
    bool atEnd = false;
    // Running out of text here is an ordinary end: the call returns false and sets atEnd, but
    // reports nothing.
    EXPECT_FALSE(SkipBlanksAndComments(nullptr, false, atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_TRUE(MessageTexts().empty());

    TScriptModule* open = Module({"a /* never", "closed"}, true);
    Start(open);
    ASSERT_TRUE(ReadIdentifier(open, name, 31));
    EXPECT_FALSE(SkipBlanks(open));
    EXPECT_TRUE(HasMessageStarting(TextCommentNotClosed));

    ClearScriptMessages();
    TScriptModule* ended = Module({"a"}, true);
    Start(ended);
    ASSERT_TRUE(ReadIdentifier(ended, name, 31));
    // SkipBlanks treats the end of the module as an error and reports it, while SkipBlanksToEnd
    // below returns true at the same place.
    EXPECT_FALSE(SkipBlanks(ended));
    EXPECT_TRUE(HasMessageStarting(TextSourceEnded));
    Start(ended);
    ASSERT_TRUE(ReadIdentifier(ended, name, 31));
    EXPECT_TRUE(SkipBlanksToEnd(ended, atEnd));
    EXPECT_TRUE(atEnd);

    ClearScriptMessages();
    // 2 + 260 = 262 characters do not fit the 255 that Start reads. The module gets the line as
    // SourceLine holds it, and the failure has its own message, apart from that of a comment left
    // open.
    SetLexerText("/*" + std::string(260, ' '));
    TScriptModule* wide = Module({SourceLine.Str()}, true);
    Start(wide);
    EXPECT_FALSE(SkipBlanks(wide));
    EXPECT_TRUE(HasMessageStarting(TextCommentTooLong));
}

TEST_F(LexerTest, CommentsNeverOpenInsideStrings)
{
    // Positions count from 1. In the first text the quote stands at 5, so 6 is inside the string,
    // while 10 is the slash that opens the real comment and still counts as code.
    struct Case { const char* line; int position; bool code; };
    const Case cases[] = {
        {"x = \"/*\" /* c */", 6, false},
        {"x = \"/*\" /* c */", 10, true},
        {"x // /* y", 6, false},
        {"/* a */ /* b", 9, true},
        {"*/ /*", 4, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCodePosition(ShortStr(c.line), c.position), c.code) << c.line << " @" << c.position;
    // Column 2 is the slash right after the opening quote. Judged without the text before it, the
    // slash and star would look like a comment and the scan would run away.
    SetLexerText("\"/*\" z");
    SourceColumn = 2;  // a branch being passed over character by character
    EXPECT_TRUE(SkipBlanks(nullptr));
    EXPECT_EQ(SourceColumn, 2);
}

TEST_F(LexerTest, WordsEndWhereIdentifiersCannotGoOn)
{
    const std::string keyword = Text(17075);  // ЕСЛИ
    struct Case { std::string text; bool accepted; };
    // A digit or an underscore would continue the word, so the keyword is refused; a question
    // mark, a bracket, a blank or the end of the line finishes it. Lower case is not accepted.
    const Case cases[] = {
        {keyword + "1", false}, {keyword + "?", true}, {keyword + " x", true}, {keyword, true},
        {keyword + "_", false}, {Cp("если"), false}, {keyword + "(", true},
    };
    for (const Case& c : cases) {
        SetLexerText(ShortStr(c.text));
        EXPECT_EQ(AcceptKeyword(nullptr, 17075), c.accepted) << c.text;
        // A refused keyword leaves the column at 1, so that the caller can try another reading of
        // the same word. An accepted one of four letters leaves it at 5.
        EXPECT_EQ(SourceColumn, c.accepted ? keyword.size() + 1 : 1u) << c.text;
    }
    SetLexerText("<>x");
    EXPECT_TRUE(AcceptSymbol(nullptr, "<>"));
    EXPECT_EQ(SourceColumn, 3);
    EXPECT_FALSE(AcceptChar(nullptr, 'y'));
    EXPECT_FALSE(ExpectChar(nullptr, ')'));
    EXPECT_EQ(MessageTexts().back(), Text(14633) + " \")\"");
}

TEST_F(LexerTest, IdentifiersAreCutButReadToTheirEnd)
{
    const std::string name40(40, 'a');
    SetLexerText(ShortStr(name40 + " b"));
    ShortStr name;
    // The limit of 31 cuts the stored name only. The column passes all 40 letters to 41; otherwise
    // the remaining nine would be read as another identifier.
    ASSERT_TRUE(ReadIdentifier(nullptr, name, 31));
    EXPECT_EQ(name.Length(), 31);
    EXPECT_EQ(SourceColumn, 41);
    SetLexerText(ShortStr(Cp("Итог_2")));
    ASSERT_TRUE(ReadIdentifier(nullptr, name, 31));
    EXPECT_EQ(name.Str(), Cp("Итог_2"));
    SetLexerText("1abc");
    EXPECT_FALSE(ReadIdentifier(nullptr, name, 31));
    EXPECT_EQ(MessageTexts().back(), Text(22048));
    SetLexerText(ShortStr(Cp("ёлка")));  // Ё is not a letter of names
    EXPECT_FALSE(ReadIdentifier(nullptr, name, 31));
}

TEST_F(LexerTest, QualifiedNamesWithKeys)
{
    // Keys are joined to the name without their quotes and brackets. A column of 0 means that the
    // position is not checked; 7 shows that the letter after the closing bracket is left unread.
    struct Case { std::string text; std::string name; bool ok; int column; };
    const Case cases[] = {
        {Cp("Итог[\"А\" + \"Б\"]"), Cp("ИтогАБ"), true, 0},
        {"x!\"a\"!\"b\"", "xab", true, 0},
        {"x[\"a\"]b", "xa", true, 7},
        {"m!3", "m3", true, 0},
        {"1abc", "", false, 0},
    };
    for (const Case& c : cases) {
        SetLexerText(ShortStr(c.text));
        ShortStr name;
        // Starts as true to show that the call itself clears it.
        bool element = true;
        EXPECT_EQ(ReadQualifiedName(nullptr, name, 255, element), c.ok) << c.text;
        EXPECT_EQ(name.Str(), c.name) << c.text;
        EXPECT_FALSE(element);
        if (c.column) {
            EXPECT_EQ(SourceColumn, c.column);
        }
    }
    TScriptModule* module = Module();
    // The element flag depends on this list: the name before the key must be known to the module
    // as an array.
    module->ArrayNameList->AddItem(CreateNameItem("arr"));
    SetLexerText("arr!1");
    ShortStr name;
    bool element = false;
    ASSERT_TRUE(ReadQualifiedName(module, name, 255, element));
    EXPECT_TRUE(element);
    EXPECT_EQ(name.Str(), "arr1");

    SetLexerText("keep this line");
    ASSERT_TRUE(ParseQualifiedNameText("abc!\"d\"", name));
    EXPECT_EQ(name.Str(), "abcd");
    EXPECT_EQ(SourceLine.Str(), "keep this line");  // the outer scan is back
}

TEST_F(LexerTest, IdentifierTextsChecksAtRunTime)
{
    EXPECT_TRUE(CheckIdentifierText(nullptr, ShortStr(Cp("Сумма_1?"))));
    // An empty text has its own message; the two checks below name the offending character
    // instead.
    EXPECT_FALSE(CheckIdentifierStart(nullptr, ""));
    EXPECT_EQ(MessageTexts().back(), Text(22189));
    EXPECT_FALSE(CheckIdentifierText(nullptr, "9x"));
    EXPECT_EQ(MessageTexts().back(), FormatShort1(LoadResString(22190), "9").Str());
    EXPECT_FALSE(CheckIdentifierText(nullptr, "ab-c"));
    EXPECT_EQ(MessageTexts().back(), FormatShort1(LoadResString(22191), "-").Str());
    EXPECT_EQ(ScriptMessages().Messages.back()->Severity, SeverityRuntimeError);
}

TEST_F(LexerTest, SavedStatesNest)
{
    SetLexerText("outer");
    SourceLineNo = 7;
    SourceColumn = 3;
    TLexerState saved;
    SaveLexerState(saved);
    SetLexerText("inner");
    std::uint8_t flag = 0;
    // The flag pointer is part of the saved state. It points to a local here, so restoring must
    // put the former pointer back.
    LeaveFlag = &flag;
    RestoreLexerState(saved);
    EXPECT_EQ(SourceLine.Str(), "outer");
    EXPECT_EQ(SourceLineNo, 7);
    EXPECT_EQ(SourceColumn, 3);
    EXPECT_NE(LeaveFlag, &flag);
    // Restoring empties the saved state, so one save serves one restore.
    EXPECT_EQ(saved.Line, nullptr);
}
