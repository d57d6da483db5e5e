// ShortStr, HeapStr, CStr and the text-operation library.
#include <gtest/gtest.h>

#include <string>

#include "core/root_object.h"
#include "core/short_str.h"
#include "core/text_ops.h"
#include "tests/core/cp1251.h"

TEST(ShortStrType, CutsLongTextsAtTheMaximum)
{
    ShortStr s(std::string(300, 'x'));
    EXPECT_EQ(s.Length(), 255);
    s.Assign("abcdef", 3);
    EXPECT_EQ(s, "abc");
    // The number limits the whole result, not the part added: three characters are there, so only
    // "de" still fits into 5.
    s.Append("defgh", 5);
    EXPECT_EQ(s, "abcde");
    // The view points into the buffer being overwritten, so the assignment has to cope with
    // overlapping source and target.
    s.Assign(s.View().substr(1));   // from a view of itself
    EXPECT_EQ(s, "bcde");
    // The first raw byte holds the length.
    EXPECT_EQ(s.Raw()[0], 4);
}

TEST(HeapStrings, EmptyAndNilForms)
{
    // An empty text and nil are different things: this is an allocated string with length byte 0,
    // which must be disposed of like any other.
    HeapStr h = NewHeapStr("");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h[0], 0);
    DisposeHeapStr(h);
    EXPECT_EQ(h, nullptr);

    ShortStr out("junk");
    HeapStrToShort(nullptr, out);
    EXPECT_TRUE(out.Empty());

    AssignHeapStr(h, "abc");
    // The source lies inside the block being replaced, so it must be copied before the old string
    // is released.
    AssignHeapStr(h, HeapStrView(h).substr(1));   // from its own text
    EXPECT_EQ(HeapStrView(h), "bc");
    DisposeHeapStr(h);
}

TEST(CStrings, BoundedCopyAppendCompare)
{
    char buf[16];
    // The limit counts characters without the ending zero, so the buffer needs one byte more than
    // the limit.
    CStrCopyMax(buf, "abcdef", 3);
    EXPECT_STREQ(buf, "abc");
    // As with ShortStr::Append, the limit is the total length, so two characters are added to
    // "abc".
    CStrAppendMax(buf, "defgh", 5);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(CStrLength(nullptr), 0u);
    EXPECT_EQ(CStrCompareNoCase("abc", "ABC"), 0);
    // Only Latin letters fold: Cyrillic а/А differ.
    EXPECT_NE(CStrCompareNoCase(Cp1251("а").c_str(), Cp1251("А").c_str()), 0);
    // Only the first three characters are compared; the differing X and y lie beyond them.
    EXPECT_EQ(CStrCompareNoCaseMax("abcX", "ABCy", 3), 0);
    EXPECT_LT(CStrCompare("ab", "abc"), 0);
    EXPECT_EQ(CStrScan(buf, 'c') - buf, 2);
    EXPECT_EQ(CStrScan(buf, 'z'), nullptr);
    EXPECT_EQ(CStrDuplicate(nullptr), nullptr);

    ShortToCStr(buf, ShortStr("xyz"));
    EXPECT_STREQ(buf, "xyz");
    CopyShortMax(buf, 2, ShortStr("xyz"));
    EXPECT_STREQ(buf, "xy");
    EXPECT_EQ(CStrToShort(std::string(300, 'q').c_str()).Length(), 255);
}

TEST(TextCase, Cp1251LettersAndYo)
{
    // In code page 1251 "ё" lies outside the unbroken run of the other Cyrillic letters, so it
    // needs a step of its own. UpperShort has one, while UpCaseShortBasic leaves the letter small.
    EXPECT_EQ(UpperShort(Cp1251("ёлка abc")), Cp1251("ЁЛКА ABC"));
    EXPECT_EQ(UpCaseShortBasic(Cp1251("ёлка")), Cp1251("ёЛКА"));
    EXPECT_EQ(LowerShort(Cp1251("ЁЛКА Z")), Cp1251("ёлка z"));
    EXPECT_EQ(CompareShortNoCase(Cp1251("Привет"), Cp1251("пРИВЕТ")), 0);
}

TEST(TextCompare, ByteThenLength)
{
    struct Case { const char* a; const char* b; int expected; };
    const Case cases[] = {
        {"ab", "abc", -1}, {"b", "abc", 1}, {"abc", "abc", 0}, {"", "", 0}, {"\xE0", "a", 1},
    };
    // The first differing byte decides, which is why "b" is greater than the longer "abc"; length
    // counts only when one text begins the other. Bytes are unsigned, so 0xE0 is 224 and comes
    // after "a".
    for (const auto& c : cases)
        EXPECT_EQ(CompareShort(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Letter case and the kind of slash make no difference to paths.
    EXPECT_EQ(ComparePaths("c:/Data/x", "C:\\DATA\\X"), 0);
    // As a signed 16-bit number 65535 would be -1 and the result would turn round.
    EXPECT_EQ(CompareWord(65535, 1), 1);
    EXPECT_EQ(CompareInt(-5, 3), -1);
}

TEST(TextBuilding, PadCenterTrimAndMarks)
{
    // Three fill characters are needed; the odd one goes to the right, leaving one on the left.
    EXPECT_EQ(CenterShort("ab", '*', 5), "*ab**");
    EXPECT_EQ(CenterShort("abcdef", '*', 3), "abcdef");
    // CenterBlank cuts a text that is too long, while CenterShort above and PadRight below return
    // it whole.
    EXPECT_EQ(CenterBlank("abcdef", 4), "abcd");
    EXPECT_EQ(PadLeft("7", '0', 3), "007");
    EXPECT_EQ(PadRightBlank("ab", 4), "ab  ");
    EXPECT_EQ(PadRight("abcd", '.', 2), "abcd");
    EXPECT_EQ(CharString('-', 0), "");
    EXPECT_EQ(CharString('-', 400).Length(), 255);
    EXPECT_EQ(TrimShort("  a b  "), "a b");
    EXPECT_EQ(TrimLeftShort("\t a"), "\t a");   // blanks only
    EXPECT_EQ(TildeToAmpersand(Cp1251("~Файл ~x")), Cp1251("&Файл x"));
    EXPECT_EQ(StripMenuMarks("&Op~en"), "Open");
    EXPECT_EQ(CountNonTilde("~abc"), 3);
    EXPECT_EQ(CutAtDot("name.ext.bak"), "name");
    EXPECT_EQ(CutAtDot("name"), "name");
    // The result begins with an equals sign, then comes the quoted text with each inner quote
    // doubled.
    EXPECT_EQ(DoubleQuotes("a\"b"), "=\"a\"\"b\"");
}

TEST(TextBuilding, LineEndConversions)
{
    // A line feed inside the text gains a carriage return and a final carriage return gains a line
    // feed, but a line feed at the very start stays single.
    EXPECT_EQ(LfToCrLf("\nab\ncd\r"), "\nab\r\ncd\r\n");
    EXPECT_EQ(LfToCrLf("a\r\nb"), "a\r\nb");
    // The pair becomes a lone carriage return, not a line feed; single carriage returns stay as
    // they are.
    EXPECT_EQ(CrLfToLf("a\r\nb\rc"), "a\rb\rc");
    EXPECT_EQ(CrToBlank("a\rb"), "a b");
}

TEST(TextSearch, PosFromAndReplace)
{
    // Positions count from 1 and refer to the whole text, not to the starting point. 0 means not
    // found, and an empty search text is never found.
    EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
    EXPECT_EQ(PosFrom("b", "abcb", 1), 2);
    EXPECT_EQ(PosFrom("", "abc", 1), 0);
    EXPECT_EQ(PosFrom("x", "", 1), 0);

    // result tells whether the text came out different, not whether a match was found: replacing
    // "b" by "b" gives false. max limits the result, so "aaa" becomes "bbaa", is cut to "bb", and
    // no "a" is left to replace.
    struct Case { const char* text; int max; const char* find; const char* repl; bool ignoreCase; const char* expected; bool result; };
    const Case cases[] = {
        {"a-b-c", 255, "-", "+", false, "a+b+c", true},
        {"Abc abc", 255, "ABC", "x", true, "x x", true},
        {"Abc abc", 255, "ABC", "x", false, "Abc abc", false},
        {"abc", 255, "b", "b", false, "abc", false},
        {"abc", 255, "B", "b", true, "abc", false},
        {"aaa", 2, "a", "bb", false, "bb", true},
        // The search starts over after every replacement.
        {"aaaa", 255, "aa", "a", false, "a", true},
        // A replacement holding the sought text still ends.
        {"ab", 255, "a", "aa", false, "aab", true},
        {"xAx", 255, "a", "AA", true, "xAAx", true},
    };
    for (const auto& c : cases) {
        ShortStr text(c.text);
        EXPECT_EQ(ReplaceInShort(text, c.max, c.find, c.repl, c.ignoreCase), c.result) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }

    ShortStr text("Hello hello");
    ReplaceAllShort(text, "HELLO", "bye", false);
    EXPECT_EQ(text, "bye bye");
    text = "Hello hello";
    // The last argument has the opposite sense to the one of ReplaceInShort: here true means that
    // case counts, so "Hello" stays.
    ReplaceAllShort(text, "hello", "bye", true);
    EXPECT_EQ(text, "Hello bye");
}

TEST(TextFormat, OnlyStringFieldsTakeArguments)
{
    EXPECT_EQ(FormatShort2("%s: %s", "a", "b"), "a: b");
    // A width pads on the left, and with a minus sign on the right.
    EXPECT_EQ(FormatShort2("[%5s|%-3s]", "a", "b"), "[    a|b  ]");
    EXPECT_EQ(FormatShort1("%.2s", "abcdef"), "ab");
    EXPECT_EQ(FormatShort1("100%% %s", "x"), "100% x");
    // Anything but %s stands as written, and a pattern never reads more
    // arguments than were given.
    EXPECT_EQ(FormatShort1("%d %n %s %s", "x"), "%d %n x %s");
    // 200 + 100 + 1 characters are wanted, and the result is cut at the short string's maximum.
    EXPECT_EQ(FormatShort3("%s%s%s", std::string(200, 'a'), std::string(100, 'b'), "c").Length(), 255);
}

TEST(TextNumbers, DecimalAndHex)
{
    // The smallest 32-bit value has no positive counterpart in 32 bits, so a conversion cannot
    // simply negate it and add a sign.
    EXPECT_EQ(IntToShort(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToShort(0), "0");
    EXPECT_EQ(ByteToHex(0xAB), "AB");
    EXPECT_EQ(WordToHex(0x1F), "001F");
    EXPECT_EQ(HandleToHex(0xDEADBEEF), "DEADBEEF");
    EXPECT_EQ(HandleToHexText(reinterpret_cast<void*>(0x1234)), "00001234");
}

TEST(TextWords, CountAndPick)
{
    const CharSet separators(" ,");
    // A run of separators counts as one, and separators at the ends create no empty words.
    EXPECT_EQ(CountWords(" ab, cd ,e", separators), 3);
    EXPECT_EQ(CountWords(" ,, ", separators), 0);
    int position = -1;
    ShortStr word;
    GetWordN(2, " ab, cd ,e", separators, position, word);
    EXPECT_EQ(word, "cd");
    // The position counts from 1: a blank, "ab", a comma and a blank fill places 1 to 5, so "cd"
    // begins at 6.
    EXPECT_EQ(position, 6);
    GetWordN(4, " ab, cd ,e", separators, position, word);
    EXPECT_TRUE(word.Empty());
}

TEST(TextLines, SplitAtBreak)
{
    struct Case { const char* text; int width; const char* first; const char* rest; };
    const Case cases[] = {
        {"hello world", 5, "hello", "world"},     // the blank at width + 1 breaks
        {"hello world", 8, "hello", "world"},
        {"ab cd ef", 6, "ab cd", "ef"},           // the last break, not the first
        {"abcdefgh", 5, "abcde", "fgh"},          // no break: hard cut
        {"abc", 5, "abc", ""},
        {"ab\ncd ef", 4, "ab", "cd ef"},
    };
    for (const auto& c : cases) {
        ShortStr first, rest;
        // The remainder comes before the first part in this call, the reverse of WrapText. The
        // character at the break is dropped, so it appears in neither part.
        SplitAtBreak(c.text, c.width, rest, first);
        EXPECT_EQ(first, c.first) << c.text << " / " << c.width;
        EXPECT_EQ(rest, c.rest) << c.text << " / " << c.width;
    }
}

TEST(TextLines, BreakLines)
{
    struct Case { const char* text; int width; const char* result; int count; };
    const Case cases[] = {
        {"aaa bbb ccc", 5, "aaa\rbbb\rccc", 3},
        {"ab\rcd", 10, "ab\rcd", 2},              // a CR within the width ends the part
        {"abcdefgh", 3, "abc\rdef\rgh", 3},
        {"", 5, "", 1},
        {"abc", 0, "a\rb\rc", 3},                 // width 0 still makes progress
    };
    for (const auto& c : cases) {
        int count = -1;
        ShortStr result;
        // count is the number of parts, one more than the carriage returns in the result, so even
        // an empty text gives 1.
        BreakLines(c.text, c.width, count, result);
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

TEST(TextLines, WrapText)
{
    struct Case { const char* text; int width; bool justify; const char* first; const char* rest; };
    const Case cases[] = {
        {"aaa bbb ccc ddd", 10, false, "aaa bbb", "ccc ddd"},
        {"aaa bbb ccc ddd", 10, true, "aaa    bbb", "ccc ddd"},
        {"aa bb cc dd ee", 13, true, "aa bb  cc  dd", "ee"},
        {"aa bb", 13, true, "aa bb", ""},                // nothing left: no justification
        {"abcdefghij klm", 4, false, "abcd", "efghij klm"},
        {"  ab   cd", 10, false, "  ab cd", ""},         // leading blanks kept, inner ones made single
        {"~ab ~cd", 5, false, "~ab ~cd", ""},            // "~" takes no room
        {"", 5, false, "", ""},
    };
    for (const auto& c : cases) {
        ShortStr first, rest;
        // "aaa bbb" takes 7 of 10 places and " ccc" would make 11. Justifying puts the three spare
        // blanks into the only gap. With several gaps the spare ones go to the right first: two
        // extra blanks in "aa bb cc dd" widen the second and third gaps.
        WrapText(c.text, first, rest, c.width, c.justify);
        EXPECT_EQ(first, c.first) << c.text << " / " << c.width;
        EXPECT_EQ(rest, c.rest) << c.text << " / " << c.width;
    }
}

TEST(NameMasks, MatchMaskList)
{
    // expected is the kind of match, not the number of the mask: 0 for none, 1 for a mask with
    // "*", 2 for a mask equal to the name. That is why "REP*" gives 1 although it stands second in
    // its list.
    struct Case { const char* name; const char* masks; int expected; };
    const Case cases[] = {
        {"a.txt.txt", "*.txt", 0},       // the first match of .txt does not end the name
        {"REPORT.TXT", "*.DOC;REP*", 1},
        {"a.txt", "b;a.txt", 2},
        {"REPORT.TXT", "rep*", 0},       // case counts
        {"x", "***", 1},
        {"abc", "a*c", 1},
        {"ac", "a*c", 1},
        {"xabc", "a*c", 0},
        {"abc", "*b*", 1},
        {"abc", ";;", 0},
        {"", "a", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchMaskList(c.name, c.masks), c.expected) << c.name << " ~ " << c.masks;
    // With true as the last argument case is ignored, also for Cyrillic letters including "ё".
    EXPECT_EQ(MatchMaskListCase("REPORT.TXT", "rep*", true), 1);
    EXPECT_EQ(MatchMaskListCase(Cp1251("отчёт.txt"), Cp1251("ОТЧЁТ.TXT"), true), 2);
    // The semicolon between masks counts as a mask character too.
    EXPECT_TRUE(HasMaskChars("a;b"));
    EXPECT_FALSE(HasMaskChars("ab"));

    // A missing mask string means the same as "*": everything.
    EXPECT_TRUE(IsAllMask(nullptr));
    HeapStr star = NewHeapStr("*");
    HeapStr other = NewHeapStr("*.txt");
    EXPECT_TRUE(IsAllMask(star));
    EXPECT_FALSE(IsAllMask(other));
    DisposeHeapStr(star);
    DisposeHeapStr(other);
}
