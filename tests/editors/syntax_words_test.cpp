// The syntax file: sections, words and their classes, number words, the
// program-wide list read from a file (hostile files included), and the
// definition and requisite names kept as class-10 words.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "accounting/requisites.h"
#include "core/app_ini.h"
#include "core/code_page.h"
#include "db/tables/event_ids.h"
#include "editors/syntax_words.h"
#include "tests/core/cp1251.h"
#include "tests/db/db_fixture.h"

namespace {

// Only a line that begins with "[" and holds a closing "]" can name a section. Letter case, spaces
// inside the brackets and text after the "]" are ignored, so "[  keywords ]" still gives 1, while
// a leading space, a missing bracket or an unknown name gives 0.
TEST(SyntaxSections, ShapeAndNameGiveTheClass)
{
    const struct {
        const char* line;
        int kind;
    } cases[] = {
        {"[KEYWORDS]", 1}, {"[  keywords ]", 1}, {"[Functions] trailing", 2}, {"[FIELD]", 8},
        {"[SLANG]", 9},    {"[macro]", 10},      {"[OTHER]", 0},              {" [KEYWORDS]", 0},
        {"[KEYWORDS", 0},  {"x[KEYWORDS]", 0},   {"[]", 0},                   {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyntaxSectionKind(c.line), c.kind) << c.line;
}

TEST(SyntaxWordsLoad, FirstOccurrenceDecidesAndCaseMatters)
{
    // Find gives 0 both for an unknown word and for one kept outside the known sections, so Count
    // at the end is what shows that "early", "loose" and "after" were stored.
    TSyntaxWords words;
    // The text mixes CRLF and LF line ends, blank lines and words with spaces around them. ЕСЛИ
    // comes back under [FUNCTIONS] but must keep class 1 from its first place. The line "x
    // [KEYWORDS] y" ends the macro section without opening a keyword one, so "after" gets class 0.
    words.Load(Cp1251("early\r\n[KEYWORDS]\r\n  ЕСЛИ  \r\nKeyword\r\n\r\n   \r\nКОНЕЦ ЕСЛИ\n"
                      "[FUNCTIONS]\nЕСЛИ\nСТР\n[unknown]\nloose\n[SLANG]\nSELECT\n[MACRO]\nНДС\n"
                      "x [KEYWORDS] y\nafter"));
    const struct {
        std::string word;
        int wordClass;
    } cases[] = {
        {"early", 0},  {Cp1251("ЕСЛИ"), 1},    {"Keyword", 1},  {"KEYWORD", 0},     {"keyword", 0},
        {Cp1251("КОНЕЦ ЕСЛИ"), 1}, {Cp1251("СТР"), 2}, {"loose", 0}, {"SELECT", 9}, {Cp1251("НДС"), 10},
        {"after", 0},  {"[KEYWORDS]", 0},      {"x [KEYWORDS] y", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(words.Find(c.word), c.wordClass) << c.word;
    // The nine are early, ЕСЛИ, Keyword, КОНЕЦ ЕСЛИ, СТР, loose, SELECT, НДС and after. The
    // repeated ЕСЛИ adds nothing.
    EXPECT_EQ(words.Count(), 9u);   // "x [KEYWORDS] y" is a section line, not a word
}

TEST(SyntaxWordsLoad, LinesAreCutAtTheEditorsWidth)
{
    TSyntaxWords words;
    words.Load("[KEYWORDS]\n" + std::string(300, 'A') + "\nB");
    // Of the 300 letters the first 255 form the word, and the overlong line must not disturb the
    // section, so B on the next line is still a keyword.
    EXPECT_EQ(words.Find(std::string(255, 'A')), hcKeyword);
    EXPECT_EQ(words.Find("B"), hcKeyword);
}

TEST(NumberWords, DigitsWithAtMostOnePoint)
{
    // At least one digit is needed and the point may stand at either end: ".5" and "5." pass, ".."
    // does not. A sign is not part of a number word, which is why "-1" fails.
    const struct {
        const char* word;
        bool number;
    } cases[] = {{"12", true}, {"0", true}, {"12.5", true}, {".5", true}, {"5.", true}, {"1.2.3", false},
                 {"..", false}, {"", false}, {"1a", false}, {"x1", false}, {"-1", false}, {"1 2", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsNumberWord(c.word), c.number) << c.word;
        // Numbers are told by their shape, so no word list has to be loaded for this check.
        EXPECT_EQ(WordClass(c.word), c.number ? hcNumber : hcPlain) << c.word;
    }
}

class SyntaxFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(sizeof folder, folder);
        // The process id keeps two test runs at the same time from writing each other's file.
        path = std::string(folder) + "lv_syntax_test_" + std::to_string(GetCurrentProcessId()) + ".snx";
    }
    void TearDown() override
    {
        // The list is program-wide and would otherwise still answer lookups in the next test.
        FreeSyntaxWords();
        DeleteFileA(path.c_str());
    }
    void Write(const std::string& content)
    {
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before a test loads the file. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string path;
};

TEST_F(SyntaxFileTest, AMissingFileLeavesNoListAndEveryWordPlain)
{
    EXPECT_FALSE(LoadSyntaxWords(path + ".none"));
    EXPECT_EQ(ProgramSyntaxWords(), nullptr);
    // WordClass has to cope with the missing list: a word falls back to plain, while "12" is still
    // a number.
    EXPECT_EQ(WordClass(Cp1251("ЕСЛИ")), hcPlain);
    EXPECT_EQ(WordClass("12"), hcNumber);
    AddMacroWords();  // nothing to add to
    EXPECT_EQ(ProgramSyntaxWords(), nullptr);
}

TEST_F(SyntaxFileTest, ReadsInChunksAcrossLongLines)
{
    // Words on both sides of the reader's chunk borders and a line far
    // longer than a chunk.
    std::string content = "[KEYWORDS]\n";
    // The 5000 words with their line ends take 43,890 bytes, and the line of 100,000 letters
    // follows them, so a word lost or split at a chunk border would show in the count or in the
    // lookups.
    for (int i = 0; i < 5000; ++i)
        content += "word" + std::to_string(i) + "\n";
    content += std::string(100000, 'Z') + "\n[FUNCTIONS]\nlast";
    Write(content);
    ASSERT_TRUE(LoadSyntaxWords(path));
    ASSERT_NE(ProgramSyntaxWords(), nullptr);
    // 5000 numbered words, the cut Z word and "last". The rest of the long line must not come back
    // as a further word, which would make 5003.
    EXPECT_EQ(ProgramSyntaxWords()->Count(), 5002u);
    for (int i : {0, 1234, 3000, 4999})
        EXPECT_EQ(LookupSyntaxWord("word" + std::to_string(i)), hcKeyword) << i;
    EXPECT_EQ(LookupSyntaxWord(std::string(255, 'Z')), hcKeyword);
    EXPECT_EQ(LookupSyntaxWord("last"), hcFunction);
}

TEST_F(SyntaxFileTest, MutatedFilesLoadWithoutHarm)
{
    const std::string valid = Cp1251("[KEYWORDS]\r\nЕСЛИ\r\nТО\r\n[FUNCTIONS]\r\nСТР\r\n[MACRO]\r\nНДС\r\n");
    // The fixed seed repeats the same run, and the round number printed on failure tells which
    // file broke.
    std::mt19937 random(44);
    for (int round = 0; round < 300; ++round) {
        std::string content = valid;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, that is, the end of the text. Inserting there is
            // allowed; the cases that change or erase a byte check for it first.
            const std::size_t at = random() % (content.size() + 1);
            switch (random() % 4) {
            case 0: if (at < content.size()) content[at] = static_cast<char>(random()); break;
            case 1: content.insert(at, 1, static_cast<char>(random())); break;
            case 2: if (at < content.size()) content.erase(at, 1 + random() % 4); break;
            // A run of up to 399 equal bytes can push a line past the 255 characters kept of a
            // word.
            default: content.insert(at, std::string(random() % 400, static_cast<char>(random()))); break;
            }
        }
        Write(content);
        // Damaged content is no load failure: a file that can be opened gives a list, whatever is
        // in it.
        ASSERT_TRUE(LoadSyntaxWords(path)) << round;
        for (const char* word : {"[KEYWORDS]", "", "\xc5\xd1\xcb\xc8"})
            EXPECT_LE(LookupSyntaxWord(word), hcMacro);
    }
}

std::int32_t g_nextId = 1;
// Hands out the next free id and moves on by the number asked for: from 1, a request for 3 returns
// 1 and the next caller gets 4. The counter is not reset between tests.
std::int32_t NextId(const ShortStr&, std::int32_t count)
{
    const std::int32_t id = g_nextId;
    g_nextId += count;
    return id;
}
bool KeepResult(const ShortStr&, std::int32_t, std::uint16_t) { return true; }
std::string g_iniName;
// The hook is a plain function pointer and cannot carry the fixture, so the name reaches it
// through a global.
void TestIniName(ShortStr& name) { name = ShortStr(g_iniName); }

class MacroWords : public db_test::DbTest {
protected:
    void SetUp() override
    {
        // The base class comes first, because the database and the folder used below are its
        // members.
        DbTest::SetUp();
        TableIdServices = TTableIdServices{};
        TableIdServices.AllocateEventId = &NextId;
        TableIdServices.SaveEventResult = &KeepResult;
        g_iniName = folder + "\\LVW.INI";
        // The earlier hook is remembered so that TearDown can put it back for other tests.
        savedIni = AppIniNameQuery;
        AppIniNameQuery = &TestIniName;
        requisites = std::make_unique<TRekvisitTable>(db, kTableCreateIfMissing);
        ASSERT_TRUE(requisites->Construct());
        definitions = std::make_unique<TOpredelTable>(db, kTableCreateIfMissing);
        ASSERT_TRUE(definitions->Construct());
        // SetRequisite and SetDefinition take no table argument; the program-wide pointers are set
        // to the fixture's tables, which the fixture still owns.
        RequisitesTable = requisites.get();
        DefinitionsTable = definitions.get();
        syntaxFile = folder + "\\LVW.SNX";
        std::ofstream(syntaxFile, std::ios::binary) << Cp1251("[KEYWORDS]\nЕСЛИ\n[MACRO]\nФИРМА\n");
    }
    void TearDown() override
    {
        FreeSyntaxWords();
        // The global pointers are cleared before their tables are destroyed, and the tables go
        // before the base class takes down the database they were built on.
        RequisitesTable = nullptr;
        DefinitionsTable = nullptr;
        requisites.reset();
        definitions.reset();
        AppIniNameQuery = savedIni;
        DbTest::TearDown();
    }
    std::unique_ptr<TRekvisitTable> requisites;
    std::unique_ptr<TOpredelTable> definitions;
    IniNameQuery savedIni = nullptr;
    std::string syntaxFile;
};

TEST_F(MacroWords, NamesFollowTheStoresAndTheFilesMacroSectionGoes)
{
    ASSERT_TRUE(SetRequisite("INN", "7701234567", ""));
    ASSERT_TRUE(SetRequisite(Cp1251("ЕСЛИ"), "1", ""));  // listed already: keeps its class
    ASSERT_TRUE(SetDefinition("VAT", "", ValueBuffer(), TypeNone));
    ASSERT_TRUE(LoadSyntaxWords(syntaxFile));
    // At this point the word comes from the file's own [MACRO] section, as the stores have not
    // been read into the list yet.
    EXPECT_EQ(LookupSyntaxWord(Cp1251("ФИРМА")), hcMacro);
    AddMacroWords();
    EXPECT_EQ(LookupSyntaxWord("INN"), hcMacro);
    EXPECT_EQ(LookupSyntaxWord("VAT"), hcMacro);
    EXPECT_EQ(LookupSyntaxWord(Cp1251("ЕСЛИ")), hcKeyword);

    ASSERT_TRUE(DeleteRequisite("INN"));
    ASSERT_TRUE(SetRequisite("KPP", "770101001", ""));
    // The refresh drops the class-10 words and fills them again from the two stores. INN was
    // deleted and goes, KPP is new and appears, VAT is unchanged. ФИРМА stood only in the file, so
    // nothing brings it back, and ЕСЛИ is untouched because its class is keyword.
    RefreshMacroWords();
    EXPECT_EQ(LookupSyntaxWord("INN"), hcPlain);
    EXPECT_EQ(LookupSyntaxWord("KPP"), hcMacro);
    EXPECT_EQ(LookupSyntaxWord("VAT"), hcMacro);
    EXPECT_EQ(LookupSyntaxWord(Cp1251("ФИРМА")), hcPlain);  // back only with the next start
    EXPECT_EQ(LookupSyntaxWord(Cp1251("ЕСЛИ")), hcKeyword);
}

}  // namespace
