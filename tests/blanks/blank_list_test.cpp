// The blank list cache and the blank file operations: the folder scan with
// short and damaged files, new blank files that read back, deleting with the
// "_" backup, header rewrites that keep the body and move the file.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "blank_test_support.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/dialogs/blank_params_dialog.h"
#include "blanks/list/blank_files.h"
#include "blanks/list/blank_info.h"
#include "blanks/list/blank_list_cache.h"
#include "blanks/list/blank_list_hooks.h"
#include "blanks/list/blank_list_xml.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/format_versions.h"
#include "core/file_swap.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "outside/lvplug8/lvplug8.h"

namespace {

// Global so that the FolderAt lambda, which captures nothing, can return it. It ends in a
// backslash, so file names are appended directly.
std::string g_folder;
std::vector<std::string> g_questions;
// What RecordBox answers to the next box; a test changes it between calls, and SetUp puts it back
// to IDYES.
int g_answer = IDYES;

// Takes the place of the message box through BoxFunction: it keeps the text and answers at once,
// so a test can check both that a question was asked and what followed from the answer. A null
// text is kept as an empty string.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    g_questions.emplace_back(text ? text : "");
    return g_answer;
}

// Gives an empty string for a file that cannot be read as well as for an empty one, so a test that
// needs to know whether the file is there asks Exists.
std::string ReadAll(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return {};
    return std::string(bytes.begin(), bytes.end());
}

// The temporary stream is closed at the end of the statement, so the whole file is on disk before
// the next call reads it. Binary mode keeps line-end bytes as given.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class BlankListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitLocaleModule();
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        g_folder = std::string(temp) + "lv_blank_list\\";
        // Fails without harm when the folder is left from an earlier run; Clear then removes the
        // files in it.
        CreateDirectoryA(g_folder.c_str(), nullptr);
        Clear();
        savedHooks = BlankListHooks;
        // Starting from default hooks keeps settings of the surrounding program out of the test;
        // after this the scan sees one folder, g_folder.
        BlankListHooks = TBlankListHooks{};
        BlankListHooks.FolderCount = [] { return 1; };
        BlankListHooks.FolderAt = [](int) { return g_folder; };
        savedBox = BoxFunction;
        BoxFunction = &RecordBox;
        g_questions.clear();
        g_answer = IDYES;
        // Comes after the hooks are set, so the first EnsureBlankListCache of a test scans the
        // test folder instead of returning a list built earlier.
        DropBlankListCache();
    }
    void TearDown() override
    {
        // Dropped so that no later test gets items that describe files of this folder.
        DropBlankListCache();
        BlankListHooks = savedHooks;
        BoxFunction = savedBox;
        Clear();
    }
    // Removes files and skips directories, which also passes over "." and "..". A test that makes
    // a subfolder has to remove it itself.
    static void Clear()
    {
        WIN32_FIND_DATAA found{};
        HANDLE search = FindFirstFileA((g_folder + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((g_folder + found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Takes readable literals and turns both texts into code page 1251, the form in which the
    // tests compare what is read back.
    static TBlankParams Params(const char* title, const char* section)
    {
        TBlankParams params = NewBlankParams(Cp1251(section));
        params.Title = Cp1251(title);
        return params;
    }
    TBlankListHooks savedHooks;
    MessageBoxFunction savedBox = nullptr;
};

}  // namespace

// A new blank reads back as a whole blank with the record's values; the
// scan keeps it and leaves out a 4-byte file and damaged copies.
TEST_F(BlankListTest, NewBlankReadsBackAndTheScanSkipsShortAndDamagedFiles)
{
    TBlankParams params = Params("Счёт-фактура", "Отчеты:Квартал");
    // Lower case and without an extension on purpose: the header is expected to hold INVOICE.BAR.
    params.Archive = "invoice";
    ASSERT_TRUE(WriteNewBlankFile(g_folder + "INVOICE.BLW", params));
    WriteAll(g_folder + "X.BLW", "abcd");
    const std::string valid = ReadAll(g_folder + "INVOICE.BLW");
    // The fixed seed gives the same forty damaged copies in every run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i)
        WriteAll(g_folder + "M" + std::to_string(i) + ".BLW", MutateBytes(valid, random));

    TBlankModel model;
    {
        std::vector<std::uint8_t> bytes(valid.begin(), valid.end());
        auto stream = StreamOf(valid);
        ASSERT_EQ(model.LoadBinary(*stream), 0) << model.FailureText();
    }
    EXPECT_EQ(BlankTitleText(model.Header), Cp1251("Счёт-фактура"));
    EXPECT_EQ(model.Header.Archive.Text(), "INVOICE.BAR") << "extension added, upper-cased";
    EXPECT_EQ(model.Header.FirstIdent.Text(), Cp1251("НОМЕР"));
    // The current format, so that the events count and the tail written
    // behind the formulae are read as such, to the last byte.
    EXPECT_EQ(FormatVersionIndex(model.Header), 127);
    EXPECT_TRUE(HasEventsBlock(model.Header));
    {
        // Loaded once more from a stream held here, so that its end position can be compared with
        // its size: a reader that stops early would still return 0 but leave bytes behind.
        TBlankModel whole;
        TByteStream stream(std::vector<std::uint8_t>(valid.begin(), valid.end()));
        ASSERT_EQ(whole.LoadBinary(stream), 0);
        EXPECT_EQ(stream.Position(), stream.Size());
    }

    // The number of items is not checked, because a mutated copy may still be readable and rightly
    // stay in the list. What is certain is that the 4-byte file is out and the intact blank is in.
    TBlankList* cache = EnsureBlankListCache();
    ASSERT_NE(cache, nullptr);
    bool invoiceSeen = false;
    for (const auto& item : *cache) {
        EXPECT_NE(item->FileName, "X.BLW");
        if (item->FileName == "INVOICE.BLW") {
            invoiceSeen = true;
            EXPECT_EQ(item->Folder, g_folder);
            EXPECT_EQ(item->Title, Cp1251("Счёт-фактура"));
            EXPECT_EQ(BlankPartText(item->Header), Cp1251("Отчеты:Квартал"));
        }
    }
    EXPECT_TRUE(invoiceSeen);
}

TEST_F(BlankListTest, OnlyAShortFileGivesAnEmptyCacheAndRefreshDropsIt)
{
    WriteAll(g_folder + "X.BLW", "abcd");
    // An empty list is a valid result and differs from null: the scan ran and found no blank.
    TBlankList* cache = EnsureBlankListCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->empty());
    ASSERT_TRUE(WriteNewBlankFile(g_folder + "A.BLW", Params("А", "")));
    EXPECT_TRUE(EnsureBlankListCache()->empty()) << "the cache does not notice new files";
    RefreshBlankLists();
    EXPECT_EQ(EnsureBlankListCache()->size(), 1u);

    // The list as XML: one "blank" per cached blank.
    HMODULE plugin = LoadLibraryA(LVPLUG8_FILE_NAME);
    // The plugin is held loaded across the export and released after it; without it the test stops
    // here.
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(WriteBlankListXml(g_folder + "list"));
    FreeLibrary(plugin);
    // The export was given the name "list" without an extension, and the file is found as
    // list.XML.
    const std::string xml = ReadAll(g_folder + "list.XML");
    EXPECT_NE(xml.find("filename=\"A.BLW\""), std::string::npos) << xml;
}

TEST_F(BlankListTest, DeletingKeepsOneBackupAndNewBlanksAskBeforeReplacing)
{
    WriteAll(g_folder + "FORM.BLW", "new form");
    WriteAll(g_folder + "FORM.BL_", "old backup");
    // With true the deleted file takes the backup name, replacing the older FORM.BL_; the next
    // call passes false and leaves nothing behind.
    ASSERT_TRUE(DeleteBlankFile(g_folder + "FORM.BLW", true));
    EXPECT_FALSE(Exists(g_folder + "FORM.BLW"));
    EXPECT_EQ(ReadAll(g_folder + "FORM.BL_"), "new form");
    ASSERT_TRUE(DeleteBlankFile(g_folder + "FORM.BL_", false));
    EXPECT_FALSE(Exists(g_folder + "FORM.BL_"));

    WriteAll(g_folder + "KEEP.BLW", "keep me");
    g_answer = IDNO;
    EXPECT_FALSE(NewBlankFileNamed(g_folder + "KEEP.BLW"));
    ASSERT_EQ(g_questions.size(), 1u);
    // The question is put together from two resource texts with the full path between them.
    EXPECT_EQ(g_questions[0], LoadResString(10120).Str() + g_folder + "KEEP.BLW" + LoadResString(10121).Str());
    EXPECT_EQ(ReadAll(g_folder + "KEEP.BLW"), "keep me");
    g_answer = IDYES;
    ASSERT_TRUE(NewBlankFileNamed(g_folder + "KEEP.BLW"));
    auto item = ReadBlankListItem(g_folder + "KEEP.BLW");
    ASSERT_NE(item, nullptr);
    // The archive name follows the file name: KEEP.BLW gives KEEP.BAR. It also shows that the
    // 7-byte text was replaced by a real blank.
    EXPECT_EQ(item->Header.Archive.Text(), "KEEP.BAR");
}

// A → B over an existing B asks first; on Yes the old B becomes B.BL_ and
// A, with its new header and its old body, becomes B. No keeps both.
TEST_F(BlankListTest, RewritingTheHeaderMovesTheBlankAndKeepsItsBody)
{
    const std::string a = g_folder + "A.BLW", b = g_folder + "B.BLW";
    ASSERT_TRUE(WriteNewBlankFile(a, Params("Первый", "Отчеты")));
    WriteAll(b, "old b");
    // Loads the whole file and gives its number of elements, which stands for the body when the
    // blank is compared before and after a move. A failed load is reported with the path, and the
    // test goes on.
    auto body = [](const std::string& path) {
        TBlankModel model;
        auto stream = StreamOf(ReadAll(path));
        EXPECT_EQ(model.LoadBinary(*stream), 0) << path;
        return model.Elements.size();
    };
    const auto elements = body(a);

    auto item = ReadBlankListItem(a);
    ASSERT_NE(item, nullptr);
    // Changes the item in memory; the file gets the new title when RewriteBlankHeader writes it.
    item->Header.Title.SetText(Cp1251("Второй"));
    g_answer = IDNO;
    EXPECT_FALSE(RewriteBlankHeader(*item, a, b));
    EXPECT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(ReadAll(b), "old b");

    g_answer = IDYES;
    ASSERT_TRUE(RewriteBlankHeader(*item, a, b));
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(ReadAll(g_folder + "B.BL_"), "old b");
    auto moved = ReadBlankListItem(b);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Title, Cp1251("Второй"));
    EXPECT_EQ(body(b), elements);

    // In place: the same path, no question.
    g_questions.clear();
    item->Header.Title.SetText(Cp1251("Третий"));
    ASSERT_TRUE(RewriteBlankHeader(*item, b, b));
    EXPECT_TRUE(g_questions.empty());
    EXPECT_EQ(ReadBlankListItem(b)->Title, Cp1251("Третий"));
    // A file that is no blank is left as it is.
    WriteAll(a, "not a blank at all");
    // The item holds a good header, so the refusal has to come from the contents of the file at
    // that path.
    EXPECT_FALSE(RewriteBlankHeader(*item, a, a));
    EXPECT_EQ(ReadAll(a), "not a blank at all");
}

// ---- sections and the rows of a chooser level

#include "blanks/chooser/blank_sections.h"

// A blank described in its eleven texts: by name from the list, by path
// only that folder's blank (another folder's FORM.BLW is read from its own
// file), nothing for a missing, short or unknown file.
TEST_F(BlankListTest, BlankInfoDescribesTheBlankOfThatFolder)
{
    TBlankParams params = Params("Счёт", "Отчеты");
    params.AltTitle = "Invoice";
    params.AltSection = "Reports";
    params.Archive = "form";
    params.HelpFile = "LV.CHM";
    params.Topic = 12;
    params.Setup = "SETUP.EXE";
    ASSERT_TRUE(WriteNewBlankFile(g_folder + "FORM.BLW", params));
    // FolderAt reports g_folder alone, so blanks in this subfolder are not in the list and can be
    // reached by path only.
    const std::string other = g_folder + "other\\";
    CreateDirectoryA(other.c_str(), nullptr);
    ASSERT_TRUE(WriteNewBlankFile(other + "FORM.BLW", Params("Другой", "")));
    WriteAll(other + "SHORT.BLW", "abcd");

    std::vector<std::string> texts;
    ASSERT_TRUE(BlankInfo("form.blw", texts));
    ASSERT_EQ(texts.size(), 11u);
    const std::unique_ptr<TBlankListItem> written = ReadBlankListItem(g_folder + "FORM.BLW");
    ASSERT_NE(written, nullptr);
    // Ten texts for positions 1 to 10 of the eleven; the first one is left out of the comparison.
    // The archive "form" comes back as FORM.BAR.
    const std::vector<std::string> expected = {FormatVersionText(FormatVersionIndex(written->Header)).Str(),
                                               Cp1251("Счёт"),   "Invoice", Cp1251("Отчеты"), "Reports",
                                               "FORM.BAR",        "SETUP.EXE", "LV.CHM",       "12",
                                               ""};
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()), expected);

    struct Case {
        std::string Path;
        bool Found;
        std::string Title;
    } const cases[] = {
        {g_folder + "form.blw", true, Cp1251("Счёт")},
        {other + "FORM.BLW", true, Cp1251("Другой")},
        {other + "SHORT.BLW", false, ""},
        {"NONE.BLW", false, ""},
        {other + "NONE.TXT", false, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        EXPECT_EQ(BlankInfo(c.Path, found), c.Found) << c.Path;
        // The title is at index 2, after the uncompared first text and the format version. The
        // size is tested first because a failed EXPECT does not stop the loop, and a short list
        // must not be indexed.
        if (c.Found && found.size() == 11u)
            EXPECT_EQ(found[2], c.Title) << c.Path;
    }
    // RemoveDirectoryA removes an empty folder only, so both files go first; Clear would leave the
    // folder in place.
    DeleteFileA((other + "FORM.BLW").c_str());
    DeleteFileA((other + "SHORT.BLW").c_str());
    RemoveDirectoryA(other.c_str());
}

TEST(BlankSections, WordsPrefixesAndMatches)
{
    const std::string s = Cp1251("Отчеты:Квартал:Налоги");
    EXPECT_EQ(SectionLevelCount(s), 3);
    EXPECT_EQ(SectionLevelCount(""), 0);
    // Words are counted from 0, so index 1 is the second word and index 3 is past the end of three
    // words, which gives an empty text.
    EXPECT_EQ(SectionComponent(s, 1), Cp1251("Квартал"));
    EXPECT_EQ(SectionComponent(s, 3), "");
    // Here the number is a count of words, not an index: 2 keeps the first two, and 4 is more than
    // the section has, which gives an empty text.
    EXPECT_EQ(SectionPrefix(s, 2), Cp1251("Отчеты:Квартал"));
    EXPECT_EQ(SectionPrefix(s, 4), "");
    const std::string path = Cp1251("Отчеты:Квартал");
    // A null path stands for the top level, which every section matches.
    EXPECT_TRUE(SectionMatches(nullptr, "x"));
    EXPECT_TRUE(SectionMatches(&path, s));
    EXPECT_TRUE(SectionMatches(&path, path));
    const std::string longer = Cp1251("Отчеты:КварталX");
    EXPECT_FALSE(SectionMatches(&path, longer)) << "a word continued is another word";
    EXPECT_EQ(ReplaceSectionWord(s, 1, Cp1251("Полугодие")), Cp1251("Отчеты:Полугодие:Налоги"));
}

namespace {

// Builds a list in memory with no files. All items share one folder and file name, since the row
// tests compare titles and sections.
TBlankList CacheOf(std::initializer_list<std::pair<const char*, const char*>> blanks)
{
    TBlankList cache;
    for (auto [title, section] : blanks) {
        auto item = TBlankListItem::Empty("C:\\B\\", "X.BLW");
        item->Title = Cp1251(title);
        item->Header.Part.SetText(Cp1251(section));
        cache.push_back(std::move(item));
    }
    return cache;
}

// Puts "[" before folder rows, so one string shows both kind and text; "[" alone is a folder with
// an empty text.
std::vector<std::string> Texts(const std::vector<TBlankRow>& rows)
{
    std::vector<std::string> texts;
    for (const TBlankRow& row : rows)
        texts.push_back((IsFolder(row) ? "[" : "") + RowText(row));
    return texts;
}

}  // namespace

TEST(BlankSections, FlatAndTreeRows)
{
    // "Отчеты" is both a section and the title of a blank in it, which puts a folder and a blank
    // of the same text side by side in the tree. "Счет" has no section and gives the empty folder
    // text at the flat top level.
    const TBlankList cache = CacheOf({{"Баланс", "Отчеты:Год"},
                                      {"НДС", "Отчеты:Квартал"},
                                      {"Налоги", "Отчеты:Квартал:Налоги"},
                                      {"Счет", ""},
                                      {"Отчеты", "Отчеты"}});
    // Flat: one folder per first word at the top; inside, every blank below.
    EXPECT_EQ(Texts(FillBlankList(nullptr, cache, false)), (std::vector<std::string>{"[", Cp1251("[Отчеты")}));
    const std::string reports = Cp1251("Отчеты");
    EXPECT_EQ(Texts(FillBlankList(&reports, cache, false)),
              (std::vector<std::string>{Cp1251("Баланс"), Cp1251("НДС"), Cp1251("Налоги"), Cp1251("Отчеты")}));
    // Tree: sub-folders and the blanks of exactly this depth; a folder comes
    // before a blank of the same text.
    EXPECT_EQ(Texts(FillBlankList(nullptr, cache, true)),
              (std::vector<std::string>{Cp1251("[Отчеты"), Cp1251("Счет")}));
    // "Квартал" appears once although two blanks lie in or below it.
    EXPECT_EQ(Texts(FillBlankList(&reports, cache, true)),
              (std::vector<std::string>{Cp1251("[Год"), Cp1251("[Квартал"), Cp1251("Отчеты")}));
    const std::string quarter = Cp1251("Отчеты:Квартал");
    // Both texts start with byte CD; the next is C4 for the capital "Д" and E0 for the small "а",
    // so "НДС" comes before "Налоги" although the latter is a folder.
    EXPECT_EQ(Texts(FillBlankList(&quarter, cache, true)), (std::vector<std::string>{Cp1251("НДС"), Cp1251("[Налоги")}))
        << "byte order of code page 1251";
}
