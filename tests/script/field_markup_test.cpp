// Field markup of text documents: the full scanner (kinds, widths, options,
// declaration lines, labels, errors) and the simple "#", "$", "@" scanner
// with its widths from markup runs or written sizes, what is not a field,
// and the comments and formula sections both pass over.
#include <gtest/gtest.h>

#include <random>

#include "core/res_text.h"
#include "core/option_blocks.h"
#include "script/compiler/field_markup.h"
#include "script/runtime/run_context.h"
#include "script_test_support.h"

namespace {

// Checks the two field scanners by copying their descriptors into plain structs that compare by
// value. Scan runs the simple scanner over lines and gives Found; for the full one,
// ParseFieldMarkup fills a TMarkedDocument and FieldsOf turns its fields into Marked. The module's
// kind sets the full scanner's mode, and its effect is also read from the document's labels, flags
// and rewritten lines. Tables hold exact results, while the random tests check only that lines,
// columns, widths and names stay within bounds.
struct Found {
    std::string name;
    int line, column, width, decimals;
    bool operator==(const Found&) const = default;
};

// The descriptors belong to the caller here. The name is copied into a string before its
// descriptor is disposed of, since HeapStrView is just a view.
std::vector<Found> Scan(const std::vector<std::string>& lines)
{
    std::vector<TFormFieldDescriptor*> descriptors;
    EXPECT_TRUE(ParseSimpleFieldMarkup(lines, descriptors));
    std::vector<Found> found;
    for (TFormFieldDescriptor* d : descriptors) {
        EXPECT_EQ(d->ValueKind, 1);
        EXPECT_EQ(d->State, 2);
        found.push_back({std::string(HeapStrView(d->Name)), d->Line, d->Column, d->Width, d->Length});
        DisposeObject(d);
    }
    return found;
}

}  // namespace

TEST(SimpleFieldMarkup, WidthsComeFromTheRunOrTheWrittenSize)
{
    // Without a written size the width is the whole run: #NAME#### has one marker, four letters
    // and four markers, 9 in all. A written size wins over the run, so $SUM:10:2### is 10 wide.
    // Two decimals need a width of at least 4: #A## gets them and #A# gets 0. A brace alone on its
    // line opens a comment up to the closing one, and the two resource words enclose a formula
    // section in the same way.
    const struct { std::vector<std::string> lines; std::vector<Found> found; } cases[] = {
        {{"#NAME####"}, {{"NAME", 1, 1, 9, 2}}},
        {{"  $SUM:10:2###"}, {{"SUM", 1, 3, 10, 2}}},
        {{"@D:8"}, {{"D", 1, 1, 8, 255}}},
        {{"#AB"}, {}},                      // no run, no width: page text
        {{"#A## $B##"}, {{"A", 1, 1, 4, 2}, {"B", 1, 6, 4, 2}}},
        {{"#A#"}, {{"A", 1, 1, 3, 0}}},    // too narrow for the money decimals
        {{"# 12", "#N:x##", "#N::2##"}, {}},
        {{"{#A##}", "{", "#B##", "}", "#C##"}, {{"C", 5, 1, 4, 2}}},
        {{LoadResString(17072).Str(), "#A##", LoadResString(17073).Str(), "#B##"}, {{"B", 4, 1, 4, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.lines), c.found) << c.lines.front();
}

TEST(SimpleFieldMarkup, ControlCharactersBecomeBlanks)
{
    // The length is given explicitly and covers the six characters, control characters included.
    ShortStr out;
    ControlCharsToBlanks(ShortStr(std::string_view("a\tb\x01\x1F!", 6)), out);
    EXPECT_EQ(out.Str(), "a b  !");
    ControlCharsToBlanks(ShortStr(std::string(255, 'x')), out);
    // A string of the full 255 characters comes back one shorter.
    EXPECT_EQ(out.Length(), 254);
}

TEST(SimpleFieldMarkup, RandomMarkupGivesFieldsInsideTheirLines)
{
    static constexpr char kAlphabet[] = "#$@{}:0123456789AZ_ \t\x01";
    // The fixed seed repeats the same texts in each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::string> lines(1 + random() % 3);
        // Lines reach 299 characters, beyond the 255 that a short string can hold. The alphabet's
        // terminating zero is left out by the - 1.
        for (auto& line : lines)
            for (int n = static_cast<int>(random() % 300); n > 0; --n)
                line += kAlphabet[random() % (sizeof kAlphabet - 1)];
        for (const Found& f : Scan(lines)) {
            ASSERT_GE(f.line, 1);
            ASSERT_LE(f.line, static_cast<int>(lines.size()));
            ASSERT_GE(f.column, 1);
            ASSERT_LE(f.column, static_cast<int>(lines[static_cast<size_t>(f.line - 1)].size()));
            ASSERT_GE(f.width, 0);
            ASSERT_LE(f.width, 255);
            ASSERT_LE(f.name.size(), 31u);
        }
    }
}

namespace {

// The members must keep the order in which FieldsOf fills them and the tables list them. Texts
// left out at the end of a row are empty.
struct Marked {
    std::string name;
    int kindA, kindB, line, column, width, decimals, flags;
    std::string text1, text2, text3;
    bool operator==(const Marked&) const = default;
};

// A null heap string counts as empty, so a field without texts compares equal to a row that omits
// them.
std::string Heap(HeapStr h) { return h == nullptr ? std::string() : std::string(HeapStrView(h)); }

// Unlike Scan, this only reads: the descriptors stay in the document's list.
std::vector<Marked> FieldsOf(const TMarkedDocument& document)
{
    std::vector<Marked> out;
    for (TFormFieldDescriptor* d : document.Fields)
        out.push_back({Heap(d->Name), d->ValueKind, d->State, d->Line, d->Column, d->Width, d->Length, d->Flags,
                       Heap(d->LibraryName), Heap(d->RoutineName), Heap(d->CaptionText)});
    return out;
}

class FieldMarkup : public ScriptTest {
protected:
    TScriptModule* Document(bool compileMode)
    {
        TScriptModule* module = Module();
        // The kind alone selects compile mode for the scanner.
        module->Kind = compileMode ? ModuleKindTextDocument : ModuleKindProgram;
        return module;
    }
};

}  // namespace

TEST_F(FieldMarkup, MarkersGiveKindsWidthsAndTexts)
{
    // Without a written width the markup's own length counts: *#F("L", "R"):"Cap" is 19 characters
    // long. The ^ kind takes 20 if no run follows the name, yet ^name^^^ is 1 + 4 + 3 = 8. A
    // one-letter text comes back as a capital. In the last row a!1 is page text, so the field
    // starts at column 5, and its name includes the index.
    const struct { std::string line; Marked field; } cases[] = {
        {"&NAME&&&&", {"NAME", 1, 2, 1, 1, 9, 2, 0}},
        {"&NAME:10:2&&&", {"NAME", 1, 2, 1, 1, 10, 2, 0}},
        {" &A&", {"A", 1, 2, 1, 2, 3, 0, 0}},               // too narrow for the money decimals
        {"\\D:12", {"D", 7, 8, 1, 1, 8, 255, 0}},            // dates: always 8
        {"~T~~~~~~~~~", {"T", 3, 3, 1, 1, 8, 255, 0}},       // times: always 8
        {"^name", {"name", 2, 1, 1, 1, 20, 255, 0}},
        {"^name^^^", {"name", 2, 1, 1, 1, 8, 255, 0}},
        {"*X", {"X", 2, 0, 1, 1, 2, 255, 0}},
        {"*#F(\"L\",\"R\"):5", {"F", 0, 7, 1, 1, 5, 255, 2, "L", "R", "F"}},
        {"*#F(\"L\", \"R\"):\"Cap\"", {"F", 0, 7, 1, 1, 19, 255, 2, "L", "R", "Cap"}},
        {"*%C:\"Text\"", {"C", 4, 4, 1, 1, 10, 255, 2, "", "", "Text"}},
        {"*^C(\"a\",\"b\"," + Cp("\"з\"") + ")", {"C", 2, 6, 1, 1, 16, 255, 1, "a", "b", Cp("З")}},
        {"*~C(\"a\",\"b\")", {"C", 2, 5, 1, 1, 12, 255, 0, "a", "b"}},
        {"^P(" + Cp("\"Подпись\",\"п\"") + ")", {"P", 2, 1, 1, 1, 20, 255, 0x22, Cp("П"), "", Cp("Подпись")}},
        {"*S(" + Cp("\"с\"") + ")", {"S", 2, 0, 1, 1, 7, 255, 0x40, Cp("С")}},
        {"a!1 *M!1[i]&&", {"M!1[i]", 2, 0, 1, 5, 9, 255, 0}},
    };
    for (const auto& c : cases) {
        TMarkedDocument document(Document(false), {c.line});
        ASSERT_TRUE(ParseFieldMarkup(document)) << c.line << ": " << ::testing::PrintToString(MessageTexts());
        EXPECT_EQ(FieldsOf(document), std::vector<Marked> {c.field}) << c.line;
        // Outside compile mode the markup is blanked in the document itself.
        const std::string after = document.ReadLine(1);
        EXPECT_EQ(after.find(c.field.name), std::string::npos) << after;
        // Blanks replace the markup one for one, so text further along the line keeps its column.
        EXPECT_EQ(after.size(), c.line.size());
    }
}

TEST_F(FieldMarkup, CommentsSectionsAndLoneMarkersAreNotFields)
{
    // The line that ends a section is page text outside compile mode and
    // still part of the section in compile mode.
    for (bool compileMode : {false, true}) {
        // The eighth line has markers with no name behind them, which are page text. A, B and C
        // lie inside comments or the section, so just E and D are left to find.
        TMarkedDocument document(Document(compileMode), {"{&A&&}", "{", "&B&&", "}", Text(17072), "&C&&",
                                                         Text(17073) + " &E&&", "2 * 3 ^ & ~", "&D&&"});
        ASSERT_TRUE(ParseFieldMarkup(document));
        std::vector<std::pair<std::string, int>> fields;
        for (TFormFieldDescriptor* field : document.Fields)
            fields.push_back({Heap(field->Name), field->Line});
        const std::vector<std::pair<std::string, int>> expected =
            compileMode ? std::vector<std::pair<std::string, int>>{{"D", 9}}
                        : std::vector<std::pair<std::string, int>>{{"E", 7}, {"D", 9}};
        EXPECT_EQ(fields, expected) << compileMode;
    }
}

TEST_F(FieldMarkup, CompileModeReadsDeclarationsAndKeepsLabels)
{
    // The first three lines are declarations and the page begins with the fourth.
    TMarkedDocument document(Document(true), {
        "$" + Text(17533) + " = SUM, D",
        "%1 = \"" + Cp("Итого") + "\"",
        "%1 = \"ignored\"",
        Cp("Сумма: &SUM&&&&  Дата \\D!1"),
        "*%C:%1",
        "$" + Text(17534) + " = C",   // after the page began: page text
    });
    ASSERT_TRUE(ParseFieldMarkup(document)) << ::testing::PrintToString(MessageTexts());
    const std::vector<Marked> expected {
        {"SUM", 1, 2, 1, 8, 8, 2, 8},
        {"D!1", 7, 8, 1, 23, 8, 255, 8},
        {"C", 4, 4, 2, 1, 6, 255, 2, "", "", Cp("Итого")},
    };
    EXPECT_EQ(FieldsOf(document), expected);
    // The number of declaration lines before the page is kept with each field.
    for (TFormFieldDescriptor* d : document.Fields)
        EXPECT_EQ(d->FirstLine, 3);
    // A label holds its text, column and page line. The colon becomes a label of its own, and a
    // line with nothing but a field still yields an empty one.
    const std::vector<TMarkupLabel> labels {
        {Cp("Сумма"), 1, 1}, {":", 6, 1}, {Cp("Дата"), 18, 1}, {"", 1, 2}, {"$" + Text(17534) + " = C", 1, 3}};
    EXPECT_EQ(document.Labels, labels);
    EXPECT_EQ(document.ReadLine(1), "");
    // In compile mode too the fields turn into blanks: 6 characters, 11 blanks, 4 letters and 5
    // blanks keep the line at 26.
    EXPECT_EQ(document.ReadLine(4), Cp("Сумма:") + std::string(11, ' ') + Cp("Дата") + std::string(5, ' '));
    EXPECT_EQ(document.ReadLine(5), "      ");
    EXPECT_EQ(document.Flags, 0u);
}

TEST_F(FieldMarkup, ErrorsStopTheScanAndEmptyTheFields)
{
    const std::string mark2 = "$" + Text(17533) + " = ";
    const std::string mark4 = "$" + Text(17534) + " = ";
    // A star marks the whole document, so it cannot stand beside names, nor may the same star or
    // name appear under both marks. A marked name must occur as a field on the page. The rows with
    // 14675 put a good field before the bad one to show that it is dropped as well.
    const struct { std::vector<std::string> lines; std::uint16_t text; } cases[] = {
        {{mark2 + "*", mark4 + "*"}, 22337},
        {{mark2 + "A", mark4 + "A"}, 22337},
        // Names compare as written: "a" is not "A".
        {{mark2 + "A", mark4 + "a", "&A&&"}, 14651},
        {{mark2}, 22227},
        {{mark2 + "A B"}, 22338},
        {{mark2 + "* A"}, 22338},
        {{mark2 + "A", "&B&&"}, 14651},
        {{"%x = \"a\""}, 14654},
        {{"%1 = 2"}, 14654},
        {{"&B&&", "&A:x"}, 14675},
        {{"&B&&", "*#A(\"l\")"}, 14675},
        {{"&B&&", "*%A:%7"}, 14675},      // no such text constant
        {{"&B&&", "*#"}, 14675},
    };
    for (const auto& c : cases) {
        ClearScriptMessages();
        TMarkedDocument document(Document(true), c.lines);
        EXPECT_FALSE(ParseFieldMarkup(document)) << c.lines.back();
        EXPECT_TRUE(HasMessageStarting(c.text)) << c.lines.back() << ": " << ::testing::PrintToString(MessageTexts());
        if (c.text == 14675) {
            EXPECT_TRUE(document.Fields.empty());
        }
    }
    // A whole-document mark of one kind twice is no conflict.
    TMarkedDocument twice(Document(true), {mark2 + "*", mark2 + "*", "&A&&"});
    EXPECT_TRUE(ParseFieldMarkup(twice));
    // Repeating the star under one mark sets the same flag and leaves it as it was.
    EXPECT_EQ(twice.Flags, DocumentMark2);
}

TEST_F(FieldMarkup, TheProgramOptionRefusesASecondFieldOfOneName)
{
    // The options word is global, so its value is kept here and put back at the end.
    const std::uint16_t saved = FirstOptionsWord();
    for (bool unique : {false, true}) {
        ClearScriptMessages();
        // The scan ends at the first second field: one message.
        TMarkedDocument document(Document(false), {"&A&& &A&& &A&&"});
        // Just the one bit is changed, and it must be set before the scan reads it.
        FirstOptionsWord() = unique ? std::uint16_t(saved | kFirstUniqueFieldNames)
                                    : std::uint16_t(saved & ~kFirstUniqueFieldNames);
        EXPECT_EQ(ParseFieldMarkup(document), !unique);
        // This error keeps the first field in the list, unlike the faulty markup above, which
        // empties it.
        EXPECT_EQ(document.Fields.size(), unique ? 1u : 3u);
        EXPECT_EQ(MessageTexts().size(), unique ? 1u : 0u) << ::testing::PrintToString(MessageTexts());
        EXPECT_EQ(HasMessageStarting(14674), unique);
        // Names of another letter case are other names.
        TMarkedDocument cases(Document(false), {"&A&& &a&&"});
        EXPECT_TRUE(ParseFieldMarkup(cases));
        EXPECT_EQ(cases.Fields.size(), 2u);
    }
    FirstOptionsWord() = saved;
}

TEST_F(FieldMarkup, RandomMarkupFailsCleanlyOrGivesFieldsInsideTheLines)
{
    // The alphabet mixes markers, brackets and digits with a control character and a byte above
    // 127.
    static constexpr char kAlphabet[] = "&*\\^~#%:()\",{}$=09AZaz_ \x01\xC7";
    std::mt19937 random(11);
    TScriptModule* modules[] = {Document(false), Document(true)};
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::string> lines(1 + random() % 4);
        for (auto& line : lines)
            for (int n = static_cast<int>(random() % 300); n > 0; --n)
                line += kAlphabet[random() % (sizeof kAlphabet - 1)];
        // In about a third of the texts a declaration comes first, which gives compile mode a name
        // that the page may lack.
        if (random() % 3 == 0)
            lines.insert(lines.begin(), "$" + Text(17533) + " = A");
        ClearScriptMessages();
        TMarkedDocument document(modules[random() % 2], lines);
        // The result is not checked, since random markup may fail; whatever fields remain must
        // still be within bounds.
        ParseFieldMarkup(document);
        for (const Marked& f : FieldsOf(document)) {
            ASSERT_GE(f.line, 1);
            ASSERT_LE(f.line, static_cast<int>(lines.size()));
            ASSERT_GE(f.column, 1);
            // Columns stop at 255 although the lines may be longer.
            ASSERT_LE(f.column, 255);
            ASSERT_LE(f.width, 255);
            ASSERT_LE(f.name.size(), 31u);
        }
    }
}

// Two fields on one line, the second after a field's text; a written width
// leaves the run of markers after it to the page, in either mode.
TEST_F(FieldMarkup, FieldsAfterTextsAndRunsAfterWrittenWidths)
{
    for (bool compileMode : {false, true}) {
        TMarkedDocument document(Document(compileMode),
                                 {"*%X:\"Cap\" &Y&&&", "&N:10&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&& *Z"});
        ASSERT_TRUE(ParseFieldMarkup(document)) << ::testing::PrintToString(MessageTexts());
        std::vector<std::string> names;
        for (TFormFieldDescriptor* d : document.Fields)
            names.push_back(Heap(d->Name));
        // Finding Z after the long run shows that the scanner goes on behind the markers that the
        // written width of N left over.
        EXPECT_EQ(names, (std::vector<std::string>{"X", "Y", "N", "Z"})) << compileMode;
    }
}
