// Requisites and definitions: stored and read as typed values, changed and
// deleted, and carried through the exchange files in both code pages and
// in the older form.
#include <gtest/gtest.h>

#include "accounting/requisites.h"
#include "accounting/typed_value.h"
#include "core/app_ini.h"
#include "core/buf_file_stream.h"
#include "core/code_page.h"
#include "core/utf8_text_stream.h"
#include "db/engine/bde_engine.h"
#include "db/tables/event_ids.h"
#include "tests/accounting/event_id_seams.h"
#include "tests/accounting/ini_name_seam.h"
#include "tests/db/db_fixture.h"

namespace {

// Drives the requisites and definitions tables through the free functions that callers use, on
// real tables in a test folder. The fixture opens both tables and points the globals
// RequisitesTable and DefinitionsTable at them, and the functions under test work on those
// globals. The tests store values and read them back by name, then send them through exchange
// files that are also opened as raw streams to check their layout. Engine entries, ID services,
// the ini name and file services are global hooks, so whatever a test swaps has to be put back.
decltype(bde::EngineEntries::BdeReadBlock) gRealReadBlock = nullptr;
// One past BDE_EOF, so a scan cannot take this answer for the normal end of the table.
uint16_t BDEAPI FailingReadBlock(hBdeCur, uint32_t*, void*) { return BDE_EOF + 1; }

// Owns both tables; the globals only borrow them, so a test may null a global to act as a closed
// store without destroying the table.
class ChartRequisites : public db_test::DbTest {
 protected:
  void SetUp() override
  {
      DbTest::SetUp();
      g_nextId = 1;
      // Back to the defaults first, so that only the two services set below are in place.
      TableIdServices = TTableIdServices{};
      TableIdServices.AllocateEventId = &NextEventId;
      TableIdServices.SaveEventResult = &KeepResult;
      g_iniName = folder + "\\LVW.INI";
      // Kept before the replacement so that TearDown can put back the query that was there.
      savedIni = AppIniNameQuery;
      AppIniNameQuery = &TestIniName;
      requisites = std::make_unique<TRekvisitTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(requisites->Construct());
      definitions = std::make_unique<TOpredelTable>(db, kTableCreateIfMissing);
      ASSERT_TRUE(definitions->Construct());
      // Set only after both tables are constructed: a failed ASSERT above leaves SetUp early,
      // before the globals are touched.
      RequisitesTable = requisites.get();
      DefinitionsTable = definitions.get();
  }
  void TearDown() override
  {
      // The globals go first, so that they never point at a destroyed table; the tables then go
      // before the base class tears down.
      RequisitesTable = nullptr;
      DefinitionsTable = nullptr;
      requisites.reset();
      definitions.reset();
      AppIniNameQuery = savedIni;
      DbTest::TearDown();
  }
  // Joins field 0, the names, in the order the store lists them. Each name is followed by ";", the
  // last one too, and an empty store gives an empty string.
  std::string Names(int store)
  {
      std::vector<std::string> names;
      ListStoredTexts(store, 0, names);
      std::string joined;
      for (const auto& n : names)
          joined += n + ";";
      return joined;
  }
  std::unique_ptr<TRekvisitTable> requisites;
  std::unique_ptr<TOpredelTable> definitions;
  IniNameQuery savedIni = nullptr;
};

}  // namespace

TEST_F(ChartRequisites, StoredAndReadAsTypedValues)
{
    // The literals here are UTF-8 while the tables hold ANSI text, so Cyrillic is converted before
    // it is stored or compared.
    const std::string inn = Utf8ToAnsi("ИНН организации");
    ASSERT_TRUE(SetRequisite("INN", "7701234567", inn));
    ASSERT_TRUE(SetRequisite("DIRECTOR", Utf8ToAnsi("Иванов И. И."), ""));
    ValueBuffer rate;
    rate.SetNumber(20);
    ASSERT_TRUE(SetDefinition("VAT", "", rate, TypeNumber));
    ValueBuffer city;
    city.SetText(Utf8ToAnsi("Москва"));
    ASSERT_TRUE(SetDefinition("CITY", "", city, TypeString));

    // One lookup covers both stores, and the Type of the result tells which one answered.
    auto value = FindRequisiteOrDefinition("INN");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Type, kKindRequisite);
    EXPECT_EQ(HeapStrView(value->Text), "7701234567");
    value = FindRequisiteOrDefinition("VAT");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Type, kKindDefinition);
    EXPECT_EQ(HeapStrView(value->Text), "20");
    // A text definition reads back as a quoted literal, unlike the requisite above, whose text
    // comes back bare.
    EXPECT_EQ(HeapStrView(FindStoredValue("CITY", kStoreDefinitions)->Text), "\"" + Utf8ToAnsi("Москва") + "\"");
    EXPECT_FALSE(FindRequisiteOrDefinition("NONE"));

    ShortStr text;
    EXPECT_TRUE(GetRequisiteText("INN", text));
    EXPECT_EQ(text.Str(), "7701234567");
    EXPECT_FALSE(GetRequisiteText("VAT", text));  // a definition
    // The buffer still held "7701234567" from the successful call, so this shows that a failed one
    // clears it.
    EXPECT_TRUE(text.Empty());

    // Replace an existing value; a missing name is not created.
    value = FindStoredValue("INN", kStoreRequisites);
    ValueBuffer other;
    other.SetText("7709999999");
    value->SetValue(other, kKindRequisite);
    EXPECT_TRUE(SetStoredValue(*value));
    EXPECT_EQ(HeapStrView(FindStoredValue("INN", kStoreRequisites)->Text), "7709999999");
    std::unique_ptr<TTypedValue> missing(TTypedValue::Create("KPP", kKindRequisite));
    EXPECT_FALSE(SetStoredValue(*missing));
    // INN does exist; it is the kind, not the name, that gets this one refused.
    std::unique_ptr<TTypedValue> wrongKind(TTypedValue::Create("INN", TypeString));
    EXPECT_FALSE(SetStoredValue(*wrongKind));

    // A name is looked up by its first 15 characters.
    ASSERT_TRUE(SetRequisite("ABCDEFGHIJKLMNOPQRST", "long", ""));
    // Both names begin with ABCDEFGHIJKLMNO, which is 15 letters, and differ only after that.
    EXPECT_EQ(HeapStrView(FindStoredValue("ABCDEFGHIJKLMNOXXXXX", kStoreRequisites)->Text), "long");

    // Trailing blanks do not make another name, as the engine compares them.
    ASSERT_TRUE(SetRequisite("INN ", "7701234568", inn));
    EXPECT_EQ(HeapStrView(FindStoredValue("INN", kStoreRequisites)->Text), "7701234568");
    // INN, DIRECTOR and the long name: the two later writes to INN replaced its record instead of
    // adding one.
    EXPECT_EQ(requisites->GetRecordCount(), 3u);

    auto list = RequisiteValueList(kKindRequisite);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count, 3);
    // A table read that stops on an engine error gives no list at all.
    gRealReadBlock = Bde().BdeReadBlock;
    // No assertion stands between the swap and the restore, so the failing entry cannot stay
    // behind for later reads.
    Bde().BdeReadBlock = &FailingReadBlock;
    auto partial = RequisiteValueList(kKindRequisite);
    Bde().BdeReadBlock = gRealReadBlock;
    db_test::Boxes.clear();  // the engine's error
    EXPECT_FALSE(partial);
    ASSERT_TRUE(list->Find("DIRECTOR"));
    EXPECT_FALSE(RequisiteValueList(2));
    std::vector<std::string> comments;
    // Field 1 is the comment, where field 0 is the name.
    ListStoredTexts(kStoreRequisites, 1, comments);
    EXPECT_NE(std::find(comments.begin(), comments.end(), inn), comments.end());

    EXPECT_TRUE(DeleteRequisite("DIRECTOR"));
    EXPECT_FALSE(DeleteRequisite("DIRECTOR"));
    // INN is a requisite, and deleting a definition does not reach into the other store.
    EXPECT_FALSE(DeleteDefinition("INN"));
    EXPECT_EQ(requisites->GetRecordCount(), 2u);

    // A closed store answers nothing.
    RequisitesTable = nullptr;
    EXPECT_FALSE(FindStoredValue("INN", kStoreRequisites));
    EXPECT_FALSE(SetRequisite("INN", "1", ""));
    EXPECT_FALSE(ExportRequisitesFile(folder + "\\x"));
}

TEST_F(ChartRequisites, ExchangeFilesRoundTrip)
{
    const std::string name = Utf8ToAnsi("ДИРЕКТОР");
    const std::string value = Utf8ToAnsi("Петров П. П.");
    ASSERT_TRUE(SetRequisite(name, value, Utf8ToAnsi("подпись")));
    ASSERT_TRUE(SetRequisite("INN", "7701234567", ""));
    const std::string oemFile = folder + "\\OEM";
    // The name has no extension, so the export adds ".REK"; the ANSI file below is named with it
    // and keeps its name.
    ASSERT_TRUE(ExportRequisitesFile(oemFile));
    ASSERT_TRUE(db_test::FileExists(oemFile + ".REK"));
    AppIniWriteBool(ShortStr("Options"), ShortStr("RekOprANSI"), true);
    const std::string ansiFile = folder + "\\ANSI.REK";
    ASSERT_TRUE(ExportRequisitesFile(ansiFile));
    AppIniWriteBool(ShortStr("Options"), ShortStr("RekOprANSI"), false);

    // The flags word says how the texts were written; readers follow it.
    for (const std::string& file : {oemFile + ".REK", ansiFile}) {
        TBufFileStream* stream = TBufFileStream::Init(ShortStr(file), FileModeRead);
        ASSERT_TRUE(stream);
        ShortStr header;
        ASSERT_TRUE(stream->ReadShort(header));
        // The title is in the OEM code page in both files, even where the texts are ANSI, so one
        // expected value serves both.
        std::string expected = Utf8ToAnsi("Ледвик 3.2 Реквизиты\r\n");
        CharToOemBuffA(expected.data(), expected.data(), DWORD(expected.size()));
        EXPECT_EQ(header.View(), expected);
        EXPECT_EQ(stream->ReadWord(), file == ansiFile ? 0 : 1);
        // Read past only to reach the record count that follows.
        stream->ReadWord();
        EXPECT_EQ(stream->ReadWord(), 2);
        TNamedTextEntry first;
        ASSERT_TRUE(ReadNamedText(*stream, first, file != ansiFile));
        // Either record may come first; the point is that a Cyrillic name survives the conversion
        // chosen by the flag.
        EXPECT_TRUE(first.Name.View() == name || first.Name.View() == "INN");
        CloseStream(stream);

        // A record the file lacks: the count of 2 after the import shows that the old contents
        // were replaced, not merged.
        ASSERT_TRUE(SetRequisite("EXTRA", "x", ""));
        ASSERT_TRUE(ImportRequisitesFile(file, true));
        EXPECT_EQ(requisites->GetRecordCount(), 2u);
        EXPECT_EQ(HeapStrView(FindStoredValue(name, kStoreRequisites)->Text), value);
    }
    // A requisites file is no definitions file: the title differs.
    EXPECT_FALSE(ImportDefinitionsFile(ansiFile, true));
    // The same mismatch through the lower-level call, which answers with a code instead of a bool.
    EXPECT_EQ(ImportNamedTexts(*definitions, ansiFile, true, false), 1);
    // A file that is not there.
    EXPECT_FALSE(ImportRequisitesFile(folder + "\\NONE.REK", true));

    // An empty table exports a count of 0; importing that empties the target.
    ASSERT_TRUE(ExportDefinitionsFile(folder + "\\EMPTY"));
    // Gives the table something to lose, so that the count of 0 below comes from the import.
    ASSERT_TRUE(SetDefinition("D", "", ValueBuffer(), TypeNone));
    EXPECT_EQ(ImportNamedTexts(*definitions, folder + "\\EMPTY.OPR", true, false), 3);
    EXPECT_EQ(definitions->GetRecordCount(), 0u);
}

TEST_F(ChartRequisites, OlderFilesAndDamagedFiles)
{
    // The older form: "3.0" header, no flags, texts in 866; a record of
    // kind 1 has no comment.
    const std::string file = folder + "\\OLD.REK";
    TBufFileStream* stream = TBufFileStream::Init(ShortStr(file), FileModeCreate);
    ASSERT_TRUE(stream);
    std::string oldHeader = Utf8ToAnsi("Ледвик 3.0 Реквизиты\r\n");
    CharToOemBuffA(oldHeader.data(), oldHeader.data(), DWORD(oldHeader.size()));
    stream->WriteShort(ShortStr(oldHeader));
    // The count follows the title directly; the newer form has two words in between.
    stream->WriteWord(2);
    WriteNamedText(*stream, TNamedTextEntry{ShortStr(Utf8ToAnsi("БАНК")), ShortStr("x"), 1, ShortStr()}, true);
    WriteNamedText(*stream, TNamedTextEntry{ShortStr("BIK"), ShortStr("044525225"), 6, ShortStr(Utf8ToAnsi("код"))}, true);
    CloseStream(stream);
    ASSERT_TRUE(ImportRequisitesFile(file, true));
    // The file holds БАНК first, so this order comes from the table and not from the file.
    EXPECT_EQ(Names(kStoreRequisites), "BIK;" + Utf8ToAnsi("БАНК") + ";");  // in name order
    std::vector<std::string> comments;
    ListStoredTexts(kStoreRequisites, 1, comments);
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0], Utf8ToAnsi("код"));
    EXPECT_EQ(comments[1], "");

    // Mutated copies of a valid file: a clear answer, never a crash; the
    // table keeps its records when the header does not match.
    ASSERT_TRUE(ExportRequisitesFile(folder + "\\GOOD"));
    std::string good;
    {
        TBufFileStream* in = TBufFileStream::Init(ShortStr(folder + "\\GOOD.REK"), FileModeRead);
        ASSERT_TRUE(in);
        good.resize(in->Size());
        // The length is passed as 16 bits, which is ample for a file of two short records.
        in->Read(good.data(), static_cast<std::uint16_t>(good.size()));
        CloseStream(in);
    }
    db_test::BoxAnswers.clear();
    // A fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 60; ++round) {
        std::string bad = good;
        seed = seed * 1103515245 + 12345;
        // Always below the size, so a cut drops at least one byte and may leave an empty file.
        const std::size_t at = (seed >> 8) % bad.size();
        // Rounds 0, 3, 6 and so on up to 57 cut the file, 20 in all; the other 40 overwrite one
        // byte, which may happen to get its old value.
        if (round % 3 == 0)
            bad.resize(at);
        else
            bad[at] = static_cast<char>(seed >> 16);
        const std::string path = folder + "\\BAD.REK";
        TBufFileStream* out = TBufFileStream::Init(ShortStr(path), FileModeCreate);
        ASSERT_TRUE(out);
        out->Write(bad.data(), static_cast<std::uint16_t>(bad.size()));
        CloseStream(out);
        const int answer = ImportNamedTexts(*requisites, path, true, false);
        EXPECT_GE(answer, 0);
        EXPECT_LE(answer, 3);
        // The table is not refilled between rounds, so each import meets what the last one left;
        // two is the most that the table or the file held at the start.
        EXPECT_LE(requisites->GetRecordCount(), 2u);
    }
}

// An import without a file name looks for the default file in the program
// folders; one that cannot open its file queues a notice for after the
// start-up, unless it is quiet.
std::string g_defaultFolder;
// Global because the services are plain function pointers, which cannot carry a test's own state.
std::vector<std::uint16_t> g_notices;
// The extension arrives without its dot, which is added here: "REK" gives LV.REK in the test's
// folder.
void FindInTestFolder(const ShortStr& extension, ShortStr& out)
{
    out = ShortStr(g_defaultFolder + "\\LV." + std::string(extension.View()));
}
void QueueNotice(std::uint16_t textId) { g_notices.push_back(textId); }

TEST_F(ChartRequisites, DefaultFileAndMissingFileNotices)
{
    g_defaultFolder = folder;
    g_notices.clear();
    NamedTextFileServices = {&FindInTestFolder, &QueueNotice};
    ASSERT_TRUE(SetRequisite("INN", "7701", ""));
    ASSERT_TRUE(ExportRequisitesFile(folder + "\\LV"));
    // Not in the exported file, so the import has to bring the count from 2 back to 1.
    ASSERT_TRUE(SetRequisite("EXTRA", "x", ""));

    db_test::BoxAnswers.push_back(IDYES);  // emptying the table is asked first
    EXPECT_TRUE(ImportRequisitesFile("", false));
    EXPECT_EQ(db_test::Boxes.size(), 1u);
    EXPECT_EQ(requisites->GetRecordCount(), 1u);
    EXPECT_TRUE(g_notices.empty());

    // Only LV.REK was exported, so the default definitions file is missing.
    EXPECT_FALSE(ImportDefinitionsFile("", false));
    EXPECT_FALSE(ImportRequisitesFile(folder + "\\NONE", false));
    EXPECT_FALSE(ImportRequisitesFile(folder + "\\NONE", true));
    // Three failures but two notices: 14718 for the definitions, 14719 for the requisites, and
    // none for the quiet call.
    EXPECT_EQ(g_notices, (std::vector<std::uint16_t>{14718, 14719}));
    // A file that cannot be opened leaves the records alone; the table is not emptied first.
    EXPECT_EQ(requisites->GetRecordCount(), 1u);
    // TearDown does not reset these hooks, so the test clears them itself.
    NamedTextFileServices = {};
}
